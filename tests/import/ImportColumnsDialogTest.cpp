// The Import dialog's column choices: an export with more columns than a list file, picked by
// column, previewed with the taken columns marked, and imported through the window.
#include "MainImportFixture.h"

#include "app/ListEdits.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// "John Smith" holds a blank: read as a list file it would be two columns and shift the rest.
const QByteArray kStaffExport = "name;department;plate;card;valid until\r\n"
                                "John Smith;Sales;AB123;100001;2026-12-31\r\n"
                                "Jane Doe;IT;CD456;100002;\r\n"
                                "Bob Ray;Ops;;100003;\r\n"
                                "\"Lee; Ann\";HR;EF789;100004;x\r\n";

bool marked(const TFormImport& f, int column)
{
    return f.SG1->item(0, column)->background().style() != Qt::NoBrush
        && f.SG1->horizontalHeaderItem(column)->font().bold();
}

}  // namespace

TEST_F(MainImport, PlateAndSecondColumnArePickedFromAnExport)
{
    TFormMain& w = openWithDialog();
    list(0).append(QStringLiteral("OLD1"), QStringLiteral("1"));
    const QString path = writeFile("staff.csv", kStaffExport);
    w.Files->openFileHook = [&] { return path; };
    dialog.execHook = [&](TFormImport& f) {
        ++shown;
        EXPECT_EQ(f.lblPlateColumn->text(), "Plate column:");
        EXPECT_EQ(f.lblSecondColumn->text(), "Wiegand id-number column:");
        EXPECT_EQ(f.EditPlateColumn->value(), 1);
        EXPECT_EQ(f.EditSecondColumn->value(), 2);
        f.EditRow1->setValue(2);
        f.EditPlateColumn->setValue(3);
        f.EditSecondColumn->setValue(4);
        EXPECT_EQ(f.Cell(3, 1), "AB123");
        EXPECT_EQ(f.Cell(4, 1), "100001");
        return int(QDialog::Accepted);
    };
    w.Actions->mnuFileImport->trigger();
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(list(0).count(), 3);  // Bob Ray's line has no plate
    EXPECT_EQ(list(0).entry(0).first, "AB123");
    EXPECT_EQ(list(0).entry(0).second, "100001");
    EXPECT_EQ(list(0).entry(1).first, "CD456");
    EXPECT_EQ(list(0).entry(1).second, "100002");
    EXPECT_EQ(list(0).entry(2).first, "EF789");
    EXPECT_EQ(list(0).entry(2).second, "100004");
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].kind, "choose");  // Replace, the first answer
    EXPECT_TRUE(prompts.shown[1].text.startsWith(
        QLatin1String("Imported into the Wiegand match list: 3 lines taken, 1 skipped.\n\nSkipped: 1 no plate.")))
        << prompts.shown[1].text.toStdString();

    // One step: undo brings the former list back.
    ASSERT_TRUE(w.edits().undo());
    ASSERT_EQ(list(0).count(), 1);
    EXPECT_EQ(list(0).entry(0).first, "OLD1");

    // The next import starts from columns 1 and 2 again: a list file reads as always.
    const QString plain = writeFile("plain.txt", "XY1;11\r\n");
    w.Files->openFileHook = [&] { return plain; };
    dialog.execHook = [&](TFormImport& f) {
        EXPECT_EQ(f.EditPlateColumn->value(), 1);
        EXPECT_EQ(f.EditSecondColumn->value(), 2);
        // The start line is kept from the export; this file has no heading.
        EXPECT_EQ(f.EditRow1->value(), 2);
        f.EditRow1->setValue(1);
        return int(QDialog::Accepted);
    };
    w.Actions->mnuFileImport->trigger();
    ASSERT_EQ(list(0).count(), 1);
    EXPECT_EQ(list(0).entry(0).first, "XY1");
    EXPECT_EQ(list(0).entry(0).second, "11");
}

TEST_F(MainImport, PreviewShowsEveryColumnAndMarksTheTakenOnes)
{
    TFormMain& w = openWithDialog();
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    w.UpdateUI();
    const QString path = writeFile("staff.csv", kStaffExport);
    w.Files->openFileHook = [&] { return path; };
    dialog.execHook = [&](TFormImport& f) {
        ++shown;
        // Columns 1 and 2: the list file's form, with the headings it always had; its blanks
        // split "valid until" and "John Smith".
        EXPECT_EQ(f.SG1->columnCount(), 1 + 6);
        EXPECT_EQ(f.Cell(1, 0), "number plate");
        EXPECT_EQ(f.Cell(2, 0), "validity");
        EXPECT_EQ(f.Cell(3, 0), "column 3");
        EXPECT_TRUE(marked(f, 1));
        EXPECT_TRUE(marked(f, 2));
        EXPECT_FALSE(marked(f, 3));
        EXPECT_TRUE(f.chkBlanks->isEnabled());

        f.EditPlateColumn->setValue(3);
        f.EditSecondColumn->setValue(5);
        EXPECT_EQ(f.SG1->columnCount(), 1 + 5);
        const QStringList headings = {"column 1", "column 2", "column 3: plate", "column 4", "column 5: validity"};
        for (int c = 1; c <= 5; ++c) {
            EXPECT_EQ(f.Cell(c, 0), headings[c - 1]) << c;
            EXPECT_EQ(marked(f, c), c == 3 || c == 5) << c;
        }
        // Every field of the chosen lines, blanks and quoted separators inside their column.
        f.EditRow1->setValue(2);
        EXPECT_EQ(f.Cell(0, 1), "2");
        const QStringList line2 = {"John Smith", "Sales", "AB123", "100001", "2026-12-31"};
        for (int c = 1; c <= 5; ++c)
            EXPECT_EQ(f.Cell(c, 1), line2[c - 1]) << c;
        EXPECT_EQ(f.Cell(1, 4), "Lee; Ann");
        EXPECT_EQ(f.Cell(3, 4), "EF789");
        // Picked by column, blanks never split: the box does not apply.
        EXPECT_FALSE(f.chkBlanks->isEnabled());
        EXPECT_TRUE(f.btnOK->isEnabled());
        EXPECT_TRUE(f.lblColumnsNote->text().isEmpty());

        // The same column twice cannot be taken.
        f.EditSecondColumn->setValue(3);
        EXPECT_FALSE(f.btnOK->isEnabled());
        EXPECT_EQ(f.lblColumnsNote->text(), "The plate and the second column must differ.");
        // A column the lines do not have is still shown, marked, and named.
        f.EditSecondColumn->setValue(7);
        EXPECT_TRUE(f.btnOK->isEnabled());
        EXPECT_EQ(f.SG1->columnCount(), 1 + 7);
        EXPECT_EQ(f.Cell(7, 0), "column 7: validity");
        EXPECT_TRUE(marked(f, 7));
        EXPECT_EQ(f.lblColumnsNote->text(), "No line shown has column 7.");
        return int(QDialog::Rejected);
    };
    w.Actions->mnuFileImport->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(list(1).count(), 0);
}
