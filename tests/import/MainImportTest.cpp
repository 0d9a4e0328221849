// The window's Import command: the dialog it opens, what it does on OK and on Cancel.
#include "MainImportFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// Switches the plate-list tabs to the given page, then calls UpdateUI so that the window state
// follows the new page before Import runs. Import targets the list on the current page.
void showPage(TFormMain& w, int page)
{
    w.PlateLists->PageControlPlateList->setCurrentIndex(page);
    w.UpdateUI();
}

}  // namespace

TEST_F(MainImport, AcceptedImportReplacesTheListAndKeepsTheSeparator)
{
    TFormMain& w = openWithDialog();
    showPage(w, 1);
    // The list already holds one entry, so Import asks before it writes anything. The count of 3
    // afterwards shows that the old entry was replaced, not added to.
    list(1).append(QStringLiteral("OLD1"), QString());
    // The file has a heading line, a row with an empty second field, a row with only one field,
    // and a quoted field that holds a comma. Every line ends in CRLF.
    const QString path = writeFile(
        "white.txt", "Plate,Validity\r\nAB1,\r\nCD2\r\n\"EF,3\",20240101-20241231;00:00-23:59(1111111)\r\n");
    w.Files->openFileHook = [&] { return path; };
    // Stands in for the modal run. It checks the dialog as first shown, changes it as a user
    // would, and its return value decides between OK and Cancel.
    dialog.execHook = [&](TFormImport& f) {
        ++shown;
        // Row 0 of the grid holds the target list's own column headings, not the file's. On the
        // white list, column 2 is headed validity.
        EXPECT_EQ(f.Cell(2, 0), "validity");
        EXPECT_EQ(f.EditRow1->value(), 1);
        // Index 0 is the first delimiter offered. Switching to index 1 makes ',' the separator,
        // which the options check below confirms.
        EXPECT_EQ(f.EditDelim->currentIndex(), 0);
        f.EditDelim->setCurrentIndex(1);
        f.EditRow1->setValue(2);
        EXPECT_EQ(f.Cell(1, 3), "EF,3");
        return int(QDialog::Accepted);
    };
    w.Actions->mnuFileImport->trigger();
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(list(1).count(), 3);
    EXPECT_EQ(list(1).entry(0).first, "AB1");
    EXPECT_EQ(list(1).entry(1).first, "CD2");
    EXPECT_EQ(list(1).entry(1).second, QString());
    EXPECT_EQ(list(1).entry(2).first, "EF,3");
    EXPECT_EQ(list(1).entry(2).second, "20240101-20241231;00:00-23:59(1111111)");
    EXPECT_EQ(list(0).count(), 0);  // the other lists are untouched
    // Accepting stores the dialog's delimiter and quote character in the workspace options. The
    // saves below then use them.
    EXPECT_EQ(w.workspace().options().delimiter, QChar(u','));
    EXPECT_EQ(w.workspace().options().quoteChar, QChar(u'"'));
    // The list held an entry: asked (Replace answered), then told what was taken.
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].text,
        QStringLiteral("Replace the 1 entry of the white list, or add to it? [Replace|Add|Cancel]"));
    EXPECT_EQ(prompts.shown[1].text, QStringLiteral("Imported into the white list: 3 lines taken, 0 skipped."));

    // "Save as ..." now writes "," between the fields, and so do the files at exit.
    const QString saved = home.filePath("saved.txt");
    w.Files->saveFileHook = [&] { return saved; };
    w.Files->mnuFileSaveClick();
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each line gets the ',' separator, even when its second field is empty. The field that
    // contains the separator is quoted again.
    EXPECT_EQ(f.readAll(), QByteArray("AB1,\r\nCD2,\r\n\"EF,3\",20240101-20241231;00:00-23:59(1111111)\r\n"));
    // FormDestroy writes the lists into the state folder. The white list's state file uses the
    // same separator and quoting as the saved file.
    w.FormDestroy();
    QFile state(stateFolder() + "KOVA_List.lst_white");
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    EXPECT_EQ(state.readAll(), QByteArray("AB1,\r\nCD2,\r\n\"EF,3\",20240101-20241231;00:00-23:59(1111111)\r\n"));
}

TEST_F(MainImport, AcceptedQuoteCharacterReadsTheFileAndIsKept)
{
    TFormMain& w = openWithDialog();
    showPage(w, 1);
    // Both fields are wrapped in apostrophes and contain ';'. With no matching quote character,
    // the line splits at every ';'.
    const QString path = writeFile("quoted.txt", "'AB;1';'20240101-20241231;00:00-23:59(1111111)'\r\n");
    w.Files->openFileHook = [&] { return path; };
    dialog.execHook = [&](TFormImport& f) {
        // With the default quote character the apostrophe is plain text, so the first field ends
        // at the first ';' and keeps the leading apostrophe.
        EXPECT_EQ(f.Cell(1, 1), "'AB");
        // Index 1 selects the apostrophe, as the options check below shows. The grid is parsed
        // again at once.
        f.EditQuote->setCurrentIndex(1);
        EXPECT_EQ(f.Cell(1, 1), "AB;1");
        return int(QDialog::Accepted);
    };
    w.Files->mnuFileImportClick();
    ASSERT_EQ(list(1).count(), 1);
    EXPECT_EQ(list(1).entry(0).first, "AB;1");
    EXPECT_EQ(list(1).entry(0).second, "20240101-20241231;00:00-23:59(1111111)");
    EXPECT_EQ(w.workspace().options().delimiter, QChar(u';'));
    EXPECT_EQ(w.workspace().options().quoteChar, QChar(u'\''));

    // The state files are written with it, and the next start reads them with it.
    ASSERT_TRUE(w.close());
    form.reset();
    QFile state(stateFolder() + "KOVA_List.lst_white");
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    EXPECT_EQ(state.readAll(), QByteArray("'AB;1';'20240101-20241231;00:00-23:59(1111111)'\r\n"));
    // The new window must read the white list with the stored quote character. Otherwise the ';'
    // inside 'AB;1' would split the plate.
    TFormMain& again = open();
    EXPECT_EQ(again.workspace().options().quoteChar, QChar(u'\''));
    ASSERT_EQ(list(1).count(), 1);
    EXPECT_EQ(list(1).entry(0).first, "AB;1");
}

TEST_F(MainImport, CancelledImportChangesNothing)
{
    TFormMain& w = openWithDialog();
    list(0).append(QStringLiteral("KEEP1"), QStringLiteral("12"));
    const QString path = writeFile("plates.txt", "AB1,11\r\n");
    w.Files->openFileHook = [&] { return path; };
    dialog.execHook = [&](TFormImport& f) {
        ++shown;
        // No page was chosen, so the target is list 0. Its column 2 heading is wiegand id-number.
        EXPECT_EQ(f.Cell(2, 0), "wiegand id-number");
        f.EditDelim->setCurrentIndex(1);
        f.EditQuote->setCurrentIndex(1);
        // Rejecting discards the delimiter and quote chosen in the dialog. The options keep ';'
        // and '"'.
        return int(QDialog::Rejected);
    };
    w.Files->mnuFileImportClick();
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(list(0).count(), 1);
    EXPECT_EQ(list(0).entry(0).first, "KEEP1");
    EXPECT_EQ(w.workspace().options().delimiter, QChar(u';'));
    EXPECT_EQ(w.workspace().options().quoteChar, QChar(u'"'));
}

TEST_F(MainImport, CancelledFileChoiceOpensNoDialog)
{
    TFormMain& w = openWithDialog();
    // An empty path is how a cancelled file choice looks. Import returns before the dialog is
    // shown.
    w.Files->openFileHook = [] { return QString(); };
    dialog.execHook = [&](TFormImport&) {
        ++shown;
        return int(QDialog::Accepted);
    };
    w.Files->mnuFileImportClick();
    EXPECT_EQ(shown, 0);
}

TEST_F(MainImport, StartLineIsKeptFromTheLastImport)
{
    TFormMain& w = openWithDialog();
    const QString path = writeFile("wieg.txt", "Plate;Number\r\nAB1;11\r\nCD2;22\r\n");
    w.Files->openFileHook = [&] { return path; };
    dialog.execHook = [&](TFormImport& f) {
        f.EditRow1->setValue(2);
        return int(QDialog::Accepted);
    };
    w.Files->mnuFileImportClick();
    ASSERT_EQ(list(0).count(), 2);
    // A file with a heading comes again and again: the line chosen last is offered.
    int offered = 0;
    dialog.execHook = [&](TFormImport& f) {
        // Records the start line the dialog offers, then cancels so that nothing is imported.
        offered = f.EditRow1->value();
        return int(QDialog::Rejected);
    };
    w.Files->mnuFileImportClick();
    EXPECT_EQ(offered, 2);
    // A cancelled dialog keeps the line of the last import, not the one shown then.
    dialog.execHook = [&](TFormImport& f) {
        // This value is shown but not accepted, so it must not become the stored start line.
        f.EditRow1->setValue(3);
        return int(QDialog::Rejected);
    };
    w.Files->mnuFileImportClick();
    dialog.execHook = [&](TFormImport& f) {
        offered = f.EditRow1->value();
        return int(QDialog::Rejected);
    };
    w.Files->mnuFileImportClick();
    EXPECT_EQ(offered, 2);

    // Kept across a restart with the window's other options.
    form->FormDestroy();
    form.reset();
    TFormMain& again = openWithDialog();
    again.Files->openFileHook = [&] { return path; };
    offered = 0;
    dialog.execHook = [&](TFormImport& f) {
        offered = f.EditRow1->value();
        return int(QDialog::Rejected);
    };
    again.Files->mnuFileImportClick();
    EXPECT_EQ(offered, 2);
}

TEST_F(MainImport, PlatesOnlyFileLeavesTheWiegandListEmpty)
{
    TFormMain& w = openWithDialog();
    list(0).append(QStringLiteral("OLD1"), QStringLiteral("1"));
    const QString path = writeFile("only.txt", "AB1\r\nCD2\r\n");
    w.Files->openFileHook = [&] { return path; };
    // No line has a second field, so list 0 takes none of them. OLD1 does not survive either, and
    // the list ends empty.
    dialog.execHook = [](TFormImport&) { return int(QDialog::Accepted); };
    w.Files->mnuFileImportClick();
    EXPECT_EQ(list(0).count(), 0);

    // The same file on page 3 is taken whole: two entries, each with an empty second field.
    showPage(w, 3);
    w.Files->mnuFileImportClick();
    ASSERT_EQ(list(3).count(), 2);
    EXPECT_EQ(list(3).entry(0).second, QString());
}

TEST_F(MainImport, UnreadableFileIsReportedAndTheListKept)
{
    TFormMain& w = openWithDialog();
    list(0).append(QStringLiteral("KEEP1"), QStringLiteral("12"));
    w.Files->openFileHook = [&] { return home.path(); };  // a folder: there, but not readable as a file
    dialog.execHook = [&](TFormImport&) {
        ++shown;
        return int(QDialog::Accepted);
    };
    w.Files->mnuFileImportClick();
    // The error is reported before any dialog is built. It is the only prompt, and list 0 keeps
    // its entry.
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "error");
    EXPECT_EQ(list(0).count(), 1);
}

TEST_F(MainImport, WindowWithoutAHandedInDialogMakesItsOwn)
{
    // open hands the window no dialog, so Import has to create its own.
    TFormMain& w = open();
    const QString path = writeFile("x.txt", "AB1;11\r\n");
    w.Files->openFileHook = [&] { return path; };
    // The dialog is made on first use; find it and answer it as the user would.
    QMetaObject::invokeMethod(
        &w,
        [&w] {
            auto* d = w.findChild<TFormImport*>();
            // Guards against the call running while no dialog exists yet.
            if (d)
                d->reject();
        },
        Qt::QueuedConnection);
    w.Files->mnuFileImportClick();
    // The dialog the window made stays as its child after use.
    EXPECT_NE(w.findChild<TFormImport*>(), nullptr);
    EXPECT_EQ(list(0).count(), 0);
}

TEST_F(MainImport, BlanksInsideFieldsAreKeptWhenTheBoxIsUnchecked)
{
    TFormMain& w = openWithDialog();
    showPage(w, 0);
    const QString path = writeFile("sheet.csv", "LMN 456,0099887\r\nAB 12 ,  42\r\n");
    w.Files->openFileHook = [&] { return path; };
    // The box starts checked, so a blank splits fields as it does in the list files.
    ASSERT_TRUE(dialog.chkBlanks->isChecked());
    EXPECT_EQ(dialog.chkBlanks->text(), "Blanks separate fields");
    dialog.execHook = [&](TFormImport& f) {
        f.EditDelim->setCurrentIndex(1);
        // Checked: the list file rule, the plate ends at the blank.
        EXPECT_EQ(f.Cell(1, 1), "LMN");
        EXPECT_EQ(f.Cell(2, 1), "456");
        // Unchecked, only the delimiter splits. Blanks around a field are trimmed, inner ones
        // stay, and leading zeros stay as text. So "AB 12 " becomes "AB 12" and "  42" becomes
        // "42".
        f.chkBlanks->setChecked(false);
        EXPECT_EQ(f.Cell(1, 1), "LMN 456");
        EXPECT_EQ(f.Cell(2, 1), "0099887");
        EXPECT_EQ(f.Cell(1, 2), "AB 12");
        EXPECT_EQ(f.Cell(2, 2), "42");
        return int(QDialog::Accepted);
    };
    w.Actions->mnuFileImport->trigger();
    ASSERT_EQ(list(0).count(), 2);
    EXPECT_EQ(list(0).entry(0).first, "LMN 456");
    EXPECT_EQ(list(0).entry(0).second, "0099887");
    EXPECT_EQ(list(0).entry(1).first, "AB 12");
    EXPECT_EQ(list(0).entry(1).second, "42");
}
