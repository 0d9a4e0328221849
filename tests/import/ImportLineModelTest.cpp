/*
 * Checks that ImportLineModel, which feeds the dialog's list box, cuts text into the same lines as
 * SplitTextLines: for empty text, a trailing break, and mixed CRLF, LF and lone CR endings.
 */
#include "import/ImportLineModel.h"

#include "storage/TextFile.h"

#include <gtest/gtest.h>

// The list box must number lines exactly as the import counts them.
TEST(ImportLineModel, CutsLinesAsEveryListFileIsRead)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("one"),
        QStringLiteral("one\r\n"),
        QStringLiteral("one\r\ntwo\nthree\rfour"),
        QStringLiteral("\r\n\r\nafter two empty\n\n"),
        QStringLiteral("lone cr\r\rend\r"),
        QStringLiteral("\n"),
        QStringLiteral("a\n\rb"),
    };
    ImportLineModel model;
    for (const QString& text : texts) {
        model.setText(text);
        const QStringList expected = SplitTextLines(text);
        ASSERT_EQ(model.lineCount(), expected.size()) << text.toStdString();
        ASSERT_EQ(model.rowCount(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(model.line(i).toString(), expected[i]);
            EXPECT_EQ(model.data(model.index(int(i), 0)).toString(), expected[i]);
        }
    }
    // Rows out of range give an empty line instead of failing, and the model answers only for
    // display, not for the edit role.
    EXPECT_TRUE(model.line(-1).isEmpty());
    EXPECT_TRUE(model.line(99).isEmpty());
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::EditRole).isValid());
}
