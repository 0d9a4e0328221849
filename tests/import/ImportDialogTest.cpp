/*
 * Drives the Import dialog on its own, without the main window. Each test writes a file into a
 * temporary folder, installs an execHook that plays the modal run, and calls ExecuteImport with
 * the start line, separator and quote it passes by reference. Inside the hook the test reads the
 * preview grid through Cell(column, row), where column 0 holds the line number and row 0 the
 * headings, and changes the controls as a user would. After OK the values written back are handed
 * to LoadListFile, so the import reads the file the way the preview showed it; after Cancel or a
 * failed read they must be left untouched.
 */
#include "import/UImport.h"

#include "lists/AccessListModel.h"
#include "storage/ListFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sends a real press and release pair through the event system instead of calling a slot, so the
// list view's own selection handling runs. The release carries NoButton as its button state
// because no button is held once it is released.
void clickAt(QWidget* w, QPoint at)
{
    const QPointF local(at);
    const QPointF global(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// A click on line `row` (from 0) of the list box, the way the user makes it.
void clickLine(TFormImport& form, int row)
{
    const QRect r = form.LB1->visualRect(form.LB1->model()->index(row, 0));
    // An invalid rectangle means the row has no place in the view, for example when the dialog is
    // not shown. Clicking at its centre would then hit nothing, so the test stops here instead.
    ASSERT_TRUE(r.isValid());
    clickAt(form.LB1->viewport(), r.center());
}

class ImportDialog : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Collects column c of preview rows 1 to rows. The default of 30 is the grid's row count, so
    // it reads the whole preview, and rows past the end of the file come back as empty strings.
    QStringList column(int c, int rows = 30) const
    {
        QStringList out;
        for (int r = 1; r <= rows; ++r)
            out << form.Cell(c, r);
        return out;
    }

    QTemporaryDir dir;
    TFormImport form;
    int firstLine = 1;
    QChar delimiter = u';';
    QChar quote = u'"';
    int shown = 0;
};

}  // namespace

// Checks the fixed layout before any file is loaded. SetSecondColumnHeading switches the second
// heading: true gives the Wiegand name, false gives the validity name.
TEST_F(ImportDialog, OpensWithItsDesign)
{
    EXPECT_EQ(form.windowTitle(), "Import");
    EXPECT_EQ(form.PanelTitle->text(), "Example ...");
    EXPECT_EQ(form.lblRow1->text(), "Start import at line:");
    EXPECT_EQ(form.lblDelim->text(), "Field separator:");
    EXPECT_EQ(form.lblQuote->text(), "Quote character:");
    EXPECT_EQ(form.EditRow1->minimum(), 1);
    EXPECT_EQ(form.EditRow1->maximum(), 999999);
    EXPECT_EQ(form.EditRow1->value(), 1);
    EXPECT_EQ(form.EditDelim->count(), 4);
    EXPECT_EQ(form.EditDelim->currentIndex(), 0);
    EXPECT_EQ(form.EditDelim->itemText(2), "  <tab>");
    EXPECT_EQ(form.EditDelim->maxVisibleItems(), 10);
    EXPECT_EQ(form.EditQuote->currentIndex(), 0);
    EXPECT_FALSE(form.EditDelim->isEditable());
    EXPECT_EQ(form.Cell(0, 0), QString());
    EXPECT_EQ(form.Cell(1, 0), "number plate");
    EXPECT_EQ(form.Cell(2, 0), "wiegand id-number");
    EXPECT_EQ(form.SG1->rowCount(), 30);
    EXPECT_EQ(form.SG1->columnCount(), 3);
    EXPECT_EQ(form.SG1->columnWidth(0), 30);
    EXPECT_EQ(form.SG1->rowHeight(5), 16);
    EXPECT_FALSE(form.SG1->isEnabled());
    EXPECT_TRUE(form.btnOK->isDefault());
    form.SetSecondColumnHeading(false);
    EXPECT_EQ(form.Cell(2, 0), "validity");
    form.SetSecondColumnHeading(true);
    EXPECT_EQ(form.Cell(2, 0), "wiegand id-number");
}

TEST_F(ImportDialog, ResizeSharesTheMainPanel)
{
    form.show();
    form.resize(800, 600);
    // processEvents lets the resize reach the layout before the heights are read.
    QApplication::processEvents();
    const int h = form.PanelMain->height();
    // The list box and the grid split the panel height with 10 pixels between them: a panel 500
    // high gives each 245. The two data columns share the grid width left after the 30-pixel
    // number column and 8 more pixels.
    EXPECT_EQ(form.LB1->height(), (h - 10) / 2);
    EXPECT_EQ(form.SG1->height(), (h - 10) / 2);
    EXPECT_EQ(form.LB1->y(), 0);
    EXPECT_EQ(form.SG1->geometry().bottom(), h - 1);
    const int col = (form.SG1->width() - 30 - 8) / 2;
    EXPECT_EQ(form.SG1->columnWidth(1), col);
    EXPECT_EQ(form.SG1->columnWidth(2), col);
    form.hide();
}

TEST_F(ImportDialog, HeadingLineIsSkippedByClickingLineTwo)
{
    const QString path = writeFile("heading.txt", "Plate;Number\r\nAB123;111\r\nCD456;222\r\n");
    form.execHook = [&](TFormImport& f) {
        ++shown;
        EXPECT_EQ(f.PanelTitle->text(), "Example from file: " + path + " :");
        EXPECT_EQ(f.LineCount(), 3);
        EXPECT_EQ(f.Cell(1, 1), "Plate");
        f.show();
        QApplication::processEvents();
        clickLine(f, 1);
        EXPECT_EQ(f.EditRow1->value(), 2);
        // The preview starts at line 2.
        EXPECT_EQ(f.Cell(0, 1), "2");
        EXPECT_EQ(f.Cell(1, 1), "AB123");
        EXPECT_EQ(f.Cell(2, 1), "111");
        EXPECT_EQ(f.Cell(0, 2), "3");
        EXPECT_EQ(f.Cell(0, 3), QString());
        f.hide();
        return int(QDialog::Accepted);
    };
    // On OK, ExecuteImport writes the start line chosen by the click back into firstLine.
    ASSERT_TRUE(ExecuteImport(form, path, firstLine, delimiter, quote));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(firstLine, 2);

    AccessListModel list(AccessListModel::Kind::Wiegand);
    ASSERT_TRUE(LoadListFile(list, path, firstLine, delimiter, quote).ok);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.entry(0).first, "AB123");
    EXPECT_EQ(list.entry(1).second, "222");
}

TEST_F(ImportDialog, TabSeparatedFile)
{
    // The second line has two tabs in a row, yet 222 still lands in column 2: tabs split fields
    // the way blanks do, so a run of them leaves no empty field.
    const QString path = writeFile("tabs.txt", "AB123\t111\nCD456\t\t222\nEF789\n");
    form.execHook = [&](TFormImport& f) {
        // With ";" the tabs already split the lines.
        EXPECT_EQ(column(1, 4), QStringList({"AB123", "CD456", "EF789", ""}));
        EXPECT_EQ(column(2, 4), QStringList({"111", "222", "", ""}));
        // The separator box is ordered ';', comma, tab, space, so index 2 is tab.
        f.EditDelim->setCurrentIndex(2);  // the user picks tab
        EXPECT_EQ(column(0, 4), QStringList({"1", "2", "3", ""}));
        EXPECT_EQ(column(1, 4), QStringList({"AB123", "CD456", "EF789", ""}));
        EXPECT_EQ(column(2, 4), QStringList({"111", "222", "", ""}));
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(ExecuteImport(form, path, firstLine, delimiter, quote));
    EXPECT_EQ(delimiter, QChar(u'\t'));
    EXPECT_EQ(quote, QChar(u'"'));
    EXPECT_EQ(firstLine, 1);

    // A plate list takes a line that has only a plate, but a Wiegand list needs the number, so the
    // same file gives 3 entries here and 2 below.
    AccessListModel white(AccessListModel::Kind::Plate);
    ASSERT_TRUE(LoadListFile(white, path, firstLine, delimiter, quote).ok);
    ASSERT_EQ(white.count(), 3);
    EXPECT_EQ(white.entry(1).second, "222");
    EXPECT_EQ(white.entry(2).second, QString());  // only a plate: always valid
    AccessListModel wiegand(AccessListModel::Kind::Wiegand);
    ASSERT_TRUE(LoadListFile(wiegand, path, firstLine, delimiter, quote).ok);
    EXPECT_EQ(wiegand.count(), 2);  // the line without a number is skipped
}

TEST_F(ImportDialog, CancelKeepsEverything)
{
    // With ';' as the separator, the commas do not split these lines, so each line stays whole in
    // the first column; the second run checks exactly that.
    const QString path = writeFile("cancel.txt", "A1,1\nB2,2\nC3,3\n");
    firstLine = 1;
    form.execHook = [&](TFormImport& f) {
        f.EditDelim->setCurrentIndex(1);
        f.EditQuote->setCurrentIndex(1);
        f.EditRow1->setValue(3);
        EXPECT_EQ(f.Cell(1, 1), "C3");
        EXPECT_EQ(f.Cell(2, 1), "3");
        return int(QDialog::Rejected);
    };
    // Cancel returns false and leaves all three settings at the values that were passed in.
    EXPECT_FALSE(ExecuteImport(form, path, firstLine, delimiter, quote));
    EXPECT_EQ(firstLine, 1);
    EXPECT_EQ(delimiter, QChar(u';'));
    EXPECT_EQ(quote, QChar(u'"'));

    // The next import opens with the window's values again, not the cancelled choices.
    form.execHook = [&](TFormImport& f) {
        EXPECT_EQ(f.EditDelim->currentIndex(), 0);
        EXPECT_EQ(f.EditQuote->currentIndex(), 0);
        EXPECT_EQ(f.EditRow1->value(), 1);
        EXPECT_EQ(f.Cell(1, 1), "A1,1");
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(ExecuteImport(form, path, firstLine, delimiter, quote));
}

TEST_F(ImportDialog, CancelButtonAndOkButtonGiveTheirResults)
{
    const QString path = writeFile("buttons.txt", "A1;1\n");
    // The hooks click the real buttons and return the dialog's result, so each button's own accept
    // or reject path is exercised. Index 1 of the separator box is the comma.
    form.execHook = [](TFormImport& f) {
        f.show();
        f.btnCancel->click();
        return f.result();
    };
    EXPECT_FALSE(ExecuteImport(form, path, firstLine, delimiter, quote));
    form.execHook = [](TFormImport& f) {
        f.show();
        f.EditDelim->setCurrentIndex(1);
        f.btnOK->click();
        return f.result();
    };
    EXPECT_TRUE(ExecuteImport(form, path, firstLine, delimiter, quote));
    EXPECT_EQ(delimiter, QChar(u','));
}

TEST_F(ImportDialog, SeparatorOutsideTheChoices)
{
    const QString path = writeFile("pipe.txt", "AB1|22\n");
    delimiter = u'|';
    form.execHook = [&](TFormImport& f) {
        // A separator the box does not offer leaves it with no selection (-1) instead of picking
        // one of its entries.
        EXPECT_EQ(f.EditDelim->currentIndex(), -1);
        // Previewed with the separator the window has now, which OK keeps.
        EXPECT_EQ(f.Cell(1, 1), "AB1");
        EXPECT_EQ(f.Cell(2, 1), "22");
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(ExecuteImport(form, path, firstLine, delimiter, quote));
    EXPECT_EQ(delimiter, QChar(u'|'));
}

TEST_F(ImportDialog, FirstLineBeyondTheFile)
{
    const QString path = writeFile("short.txt", "AB1;22\nCD2;33\n");
    form.execHook = [&](TFormImport& f) {
        f.EditRow1->setValue(7);
        EXPECT_EQ(column(0), QStringList(30, QString()));
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(ExecuteImport(form, path, firstLine, delimiter, quote));
    EXPECT_EQ(firstLine, 7);
    AccessListModel list(AccessListModel::Kind::Plate);
    list.append("OLD1", QString());
    ASSERT_TRUE(LoadListFile(list, path, firstLine, delimiter, quote).ok);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(ImportDialog, UnreadableFileIsNotShown)
{
    // A file that cannot be read makes ExecuteImport fail before the hook ever runs. It fills the
    // optional error text, which names the file when the file is missing, and leaves firstLine at
    // 4.
    form.execHook = [&](TFormImport&) {
        ++shown;
        return int(QDialog::Accepted);
    };
    QString error;
    firstLine = 4;
    EXPECT_FALSE(ExecuteImport(form, dir.filePath("missing.txt"), firstLine, delimiter, quote, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.contains("missing.txt"));
    // A folder stands for a file that exists but cannot be read.
    error.clear();
    EXPECT_FALSE(ExecuteImport(form, dir.path(), firstLine, delimiter, quote, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(firstLine, 4);
}

TEST_F(ImportDialog, QuotedPlateAndUtf8Mark)
{
    // The file starts with the UTF-8 byte order mark, which must not reach the first field. The
    // quoted first field holds the separator, the quoted second field a validity period with its
    // own ';', and both stay whole.
    const QString path
        = writeFile("bom.txt", "\xEF\xBB\xBF\"\xC3\x96Z;1\";\"20240101-20241231;00:00-23:59(1111111)\"\n");
    form.execHook = [&](TFormImport& f) {
        EXPECT_EQ(f.Cell(1, 1), QString::fromUtf8("\xC3\x96Z;1"));
        EXPECT_EQ(f.Cell(2, 1), "20240101-20241231;00:00-23:59(1111111)");
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(ExecuteImport(form, path, firstLine, delimiter, quote));
}
