/*
 * Drives the plate editor, the plate lists and their menu actions through the main window the
 * fixture's open() builds, checking the models behind the lists with list(n) and hosts(). Rows are
 * added or updated from the editor's fields with the add buttons or Enter; invalid numbers, plates
 * and periods are refused with the text left in place. Selecting a row reads it back into the
 * editor, and each list keeps its own "always" and period state. Sorting goes through an undoable
 * path, and prompts.shown collects the messages the window shows, while file hooks stand in for
 * the file dialogs. The last tests check field length limits and where typed dates and times land
 * after a click.
 */
#include "MainWindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTreeView>

namespace {
// The stored validity text of the period the white list test sets with its pickers; the selection
// test reads it back into those same dates and times.
const QString kPeriod = QStringLiteral("20231220-20231221;00:00-23:59(1111111)");
}

TEST_F(MainWindowTest, PlatesAreUpperCasedWhenAskedAndKeptUntrimmed)
{
    struct Case {
        const char* typed;
        bool uppercase;
        const char* stored;
    };
    // Uppercasing happens only when the box is checked and keeps inner and outer spaces; "äb12"
    // becoming "ÄB12" shows it is not limited to ASCII letters, which is why the texts are read
    // with fromUtf8.
    const Case cases[] = {
        {"ab 12", true, "AB 12"},
        {"ab 12", false, "ab 12"},
        {" ab12 ", true, " AB12 "},
        {"äb12", true, "ÄB12"},
    };
    TFormMain& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from an empty list, so the stored plate is always row 0; column 1 holds
        // the plate.
        list(0).clearList();
        w.PageControlEditPlate->chkUppercase->setChecked(c.uppercase);
        w.PageControlEditPlate->EditPlate->setText(QString::fromUtf8(c.typed));
        w.PageControlEditPlate->EditNumber->setText(QStringLiteral("5"));
        w.PageControlEditPlate->btnAdd->click();
        ASSERT_EQ(list(0).count(), 1);
        EXPECT_EQ(list(0).cell(0, 1), QString::fromUtf8(c.stored));
    }
}

TEST_F(MainWindowTest, WiegandEditorAddsThenUpdatesTheSamePlate)
{
    TFormMain& w = open();
    AccessListModel& plates = list(0);
    // Sets both fields and calls the add handler directly, as the button would.
    auto add = [&](const char* plate, const char* number) {
        w.PageControlEditPlate->EditPlate->setText(QString::fromLatin1(plate));
        w.PageControlEditPlate->EditNumber->setText(QString::fromLatin1(number));
        w.Plates->btnAddClick();
    };
    add("XY99", "1");
    add("AB12", "5");
    ASSERT_EQ(plates.count(), 2);
    // The same plate with the same number adds nothing; the same plate with a new number updates
    // that row in place.
    add("AB12", "5");
    EXPECT_EQ(plates.count(), 2);
    add("AB12", "7");
    ASSERT_EQ(plates.count(), 2);
    // Row 1's number becomes 7 while column 0 keeps its row number 2; the row is selected and both
    // fields are emptied.
    EXPECT_EQ(plates.cell(1, 2), QStringLiteral("7"));
    EXPECT_EQ(plates.cell(1, 0), QStringLiteral("2"));
    EXPECT_TRUE(plates.isSelected(1));
    EXPECT_TRUE(w.PageControlEditPlate->EditPlate->text().isEmpty());
    EXPECT_TRUE(w.PageControlEditPlate->EditNumber->text().isEmpty());
}

TEST_F(MainWindowTest, RejectedEntriesAddNothingAndKeepTheText)
{
    TFormMain& w = open();
    w.PageControlEditPlate->EditPlate->setText(QStringLiteral("AB12"));
    // "12a" is not a number, so nothing is added and both fields keep their text for the operator
    // to correct.
    w.PageControlEditPlate->EditNumber->setText(QStringLiteral("12a"));
    w.Plates->btnAddClick();
    EXPECT_EQ(list(0).count(), 0);
    EXPECT_EQ(w.PageControlEditPlate->EditPlate->text(), QStringLiteral("AB12"));
    EXPECT_EQ(w.PageControlEditPlate->EditNumber->text(), QStringLiteral("12a"));

    // A plate of only dashes is refused the same way.
    w.PageControlEditPlate->EditPlate->setText(QStringLiteral("--"));
    w.PageControlEditPlate->EditNumber->setText(QStringLiteral("5"));
    w.Plates->btnAddClick();
    EXPECT_EQ(list(0).count(), 0);
    EXPECT_EQ(w.PageControlEditPlate->EditPlate->text(), QStringLiteral("--"));
}

TEST_F(MainWindowTest, WhiteListEditorStoresAlwaysOrAPeriodAndUpdates)
{
    TFormMain& w = open();
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    AccessListModel& white = list(1);

    // With "always" checked, column 2 is stored empty while data() shows it as "always".
    w.PageControlEditPlate->chkAlways->setChecked(true);
    w.PageControlEditPlate->EditPlate2->setText(QStringLiteral("AB12"));
    w.Plates->btnAdd2Click();
    ASSERT_EQ(white.count(), 1);
    EXPECT_TRUE(white.cell(0, 2).isEmpty());
    EXPECT_EQ(white.data(white.index(0, 2)).toString(), QStringLiteral("always"));
    EXPECT_TRUE(w.PageControlEditPlate->EditPlate2->text().isEmpty());

    w.PageControlEditPlate->chkAlways->setChecked(false);
    w.PageControlEditPlate->PanelDateTime->EditDate1->setDate(QDate(2023, 12, 20));
    w.PageControlEditPlate->PanelDateTime->EditDate2->setDate(QDate(2023, 12, 21));
    w.PageControlEditPlate->PanelDateTime->EditTime1->setTime(QTime(0, 0));
    // The end time is set with seconds, yet the stored text and its display have minutes only.
    w.PageControlEditPlate->PanelDateTime->EditTime2->setTime(QTime(23, 59, 59));
    w.PageControlEditPlate->EditPlate2->setText(QStringLiteral("AB12"));
    w.Plates->btnAdd2Click();
    // The second add of AB12 updates the existing row, so the count stays 1 and its validity
    // becomes the period.
    ASSERT_EQ(white.count(), 1);
    EXPECT_EQ(white.cell(0, 2), kPeriod);
    EXPECT_EQ(
        white.data(white.index(0, 2)).toString(), QStringLiteral("2023-12-20 \u2013 2023-12-21, 00:00\u201323:59"));
    // Selecting the updated row put its values into the editor; the plate edit is emptied after.
    EXPECT_TRUE(w.PageControlEditPlate->EditPlate2->text().isEmpty());

    w.PageControlEditPlate->chkAlways->setChecked(false);
    w.PageControlEditPlate->EditPlate2->setText(QStringLiteral("CD34"));
    // A new plate appends a second row to the white list, and the black list stays empty because
    // page 1 is the active one.
    w.Plates->btnAdd2Click();
    EXPECT_EQ(white.count(), 2);
    EXPECT_EQ(list(2).count(), 0);
}

TEST_F(MainWindowTest, APeriodEndingBeforeItStartsIsRefusedWithTheReason)
{
    TFormMain& w = open();
    // Page 2 is made current and the UI refreshed, so the add button works on list 2.
    w.PlateLists->PageControlPlateList->setCurrentIndex(2);
    w.UpdateUI();
    PeriodPanel& d = *w.PageControlEditPlate->PanelDateTime;
    const struct {
        QDate start, end;
        QTime from, to;
        const char* message;  // empty: stored
    } cases[] = {
        {QDate(2024, 3, 10), QDate(2024, 3, 1), QTime(8, 0), QTime(17, 0),
            "The period ends (2024-03-01) before it starts (2024-03-10): choose an end date on or after the start "
            "date"},
        {QDate(2024, 3, 10), QDate(2024, 3, 10), QTime(18, 30), QTime(6, 5),
            "The period ends at 06:05 before it starts at 18:30 on the same day: choose a later end time"},
        // A daily window across midnight over several days, and one day from 08:00 to 08:00, are kept.
        {QDate(2024, 3, 1), QDate(2024, 3, 10), QTime(18, 30), QTime(6, 5), ""},
        {QDate(2024, 3, 1), QDate(2024, 3, 1), QTime(8, 0), QTime(8, 0), ""},
    };
    int stored = 0;
    for (const auto& c : cases) {
        w.PageControlEditPlate->chkAlways->setChecked(false);
        d.EditDate1->setDate(c.start);
        d.EditDate2->setDate(c.end);
        d.EditTime1->setTime(c.from);
        d.EditTime2->setTime(c.to);
        // The plate name only has to differ between stored rows: refused cases add nothing, so the
        // first three cases all use "AB1" (0 + 10 * 0 + 1), and after the third is stored the
        // fourth gets "AB12" (1 + 10 * 1 + 1).
        const QString plate = QStringLiteral("AB%1").arg(stored + 10 * list(2).count() + 1);
        w.PageControlEditPlate->EditPlate2->setText(plate);
        w.Plates->btnAdd2Click();
        // A case with a message must be refused with that reason in the status bar; an empty one
        // must be stored.
        if (*c.message) {
            EXPECT_EQ(w.StatusBar1->currentMessage(), QString::fromLatin1(c.message));
            EXPECT_EQ(list(2).count(), stored);
            // The plate stays for the operator to mend the period.
            EXPECT_EQ(w.PageControlEditPlate->EditPlate2->text(), plate);
        } else {
            // Only an end date before the start date, or an end time before the start time on one
            // single day, is refused; 18:30 to 06:05 over several days and 08:00 to 08:00 on one
            // day are both stored.
            EXPECT_EQ(list(2).count(), ++stored) << c.start.toString().toStdString();
        }
    }
    // Refusals are reported in the status bar only, with no message box.
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(MainWindowTest, AlwaysEnabledAndThePeriodBelongToEachList)
{
    TFormMain& w = open();
    PlateEditor& e = *w.PageControlEditPlate;
    // Switches the list page and refreshes, so the editor takes on the state kept for that list.
    const auto show = [&w](int page) {
        w.PlateLists->PageControlPlateList->setCurrentIndex(page);
        w.UpdateUI();
    };
    show(1);
    e.chkAlways->setChecked(false);
    // The white list gets a period with a start date of 2026-01-01; the black list, shown next,
    // still has "always" checked.
    e.PanelDateTime->EditDate1->setDate(QDate(2026, 1, 1));
    show(2);
    // The black list was not given a period: its entries are added valid always.
    EXPECT_TRUE(e.chkAlways->isChecked());
    e.EditPlate2->setText(QStringLiteral("BL1"));
    w.Plates->btnAdd2Click();
    ASSERT_EQ(list(2).count(), 1);
    // The black list entry is stored with an empty validity, meaning always.
    EXPECT_TRUE(list(2).cell(0, 2).isEmpty());
    show(0);
    show(1);
    // Coming back to the white list restores its unchecked box and its date, while pages 3 and 2
    // keep "always" checked.
    EXPECT_FALSE(e.chkAlways->isChecked());
    EXPECT_EQ(e.PanelDateTime->EditDate1->date(), QDate(2026, 1, 1));
    show(3);
    EXPECT_TRUE(e.chkAlways->isChecked());
    show(2);
    EXPECT_TRUE(e.chkAlways->isChecked());
}

TEST_F(MainWindowTest, SelectingARowReadsItBackIntoTheEditor)
{
    TFormMain& w = open();
    w.show();
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    AccessListModel& white = list(1);
    white.append(QStringLiteral("AB12"), kPeriod);
    white.append(QStringLiteral("CD34"), QString());
    // "garbage" is text that no period parses from.
    white.append(QStringLiteral("EF56"), QStringLiteral("garbage"));
    w.PageControlEditPlate->chkAlways->setChecked(true);

    w.PlateLists->WhiteList1->selectionModel()->select(
        white.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(w.PageControlEditPlate->EditPlate2->text(), QStringLiteral("AB12"));
    // Reading kPeriod back unchecks "always", shows the period panel and sets all four pickers
    // from it.
    EXPECT_FALSE(w.PageControlEditPlate->chkAlways->isChecked());
    EXPECT_TRUE(w.PageControlEditPlate->PanelDateTime->isVisible());
    EXPECT_EQ(w.PageControlEditPlate->PanelDateTime->EditDate1->date(), QDate(2023, 12, 20));
    EXPECT_EQ(w.PageControlEditPlate->PanelDateTime->EditDate2->date(), QDate(2023, 12, 21));
    EXPECT_EQ(w.PageControlEditPlate->PanelDateTime->EditTime1->time(), QTime(0, 0));
    EXPECT_EQ(w.PageControlEditPlate->PanelDateTime->EditTime2->time(), QTime(23, 59));

    // An empty validity checks "always enabled", hides the period and leaves the pickers.
    w.PlateLists->WhiteList1->selectionModel()->select(
        white.index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(w.PageControlEditPlate->EditPlate2->text(), QStringLiteral("CD34"));
    EXPECT_TRUE(w.PageControlEditPlate->chkAlways->isChecked());
    // An empty validity hides the panel but leaves the pickers on the previous row's values.
    EXPECT_FALSE(w.PageControlEditPlate->PanelDateTime->isVisible());
    EXPECT_EQ(w.PageControlEditPlate->PanelDateTime->EditDate1->date(), QDate(2023, 12, 20));
    EXPECT_EQ(w.PageControlEditPlate->PanelDateTime->EditTime2->time(), QTime(23, 59));

    // Text that is no period leaves the pickers as they were.
    w.PlateLists->WhiteList1->selectionModel()->select(
        white.index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Text that is no period unchecks "always" and leaves the pickers as they were, with exactly
    // one row selected.
    EXPECT_FALSE(w.PageControlEditPlate->chkAlways->isChecked());
    EXPECT_EQ(w.PageControlEditPlate->PanelDateTime->EditDate2->date(), QDate(2023, 12, 21));
    EXPECT_EQ(white.selectedCount(), 1);
}

TEST_F(MainWindowTest, DeleteDuplicatesKeepsTheFirstOfEachPlate)
{
    TFormMain& w = open();
    AccessListModel& plates = list(0);
    // Duplicates are matched with letter case: only the second "AB12" goes, and "ab12" stays.
    for (const char* p : {"AB12", "CD34", "AB12", "ab12"})
        plates.append(QString::fromLatin1(p), QStringLiteral("1"));
    w.UpdateUI();
    w.Actions->mnuPlateDeleteDuplicates->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("information"));
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Deleted 1 plates"));
    ASSERT_EQ(plates.count(), 3);
    EXPECT_EQ(plates.cell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(plates.cell(1, 0), QStringLiteral("2"));
    // Row numbers are not renumbered after the delete: the rows keep 1, 2 and 4.
    EXPECT_EQ(plates.cell(2, 0), QStringLiteral("4"));
    EXPECT_EQ(plates.cell(2, 1), QStringLiteral("ab12"));

    // A second run finds nothing and says so, and the override cursor has been restored, so no
    // busy cursor is left behind.
    w.Actions->mnuPlateDeleteDuplicates->trigger();
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text, QStringLiteral("No duplicates found"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, BulkCommandsChangeOnlyTheActiveList)
{
    TFormMain& w = open();
    list(0).append(QStringLiteral("ab12cd"), QStringLiteral("1"));
    list(1).append(QStringLiteral("ab 12"), QString());
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    // With page 1 active, inserting spaces and uppercasing turn "ab 12" into "AB 12"; removing
    // spaces then gives "AB12", and list 0 is untouched.
    w.Actions->mnuPlateInsertSpaces->trigger();
    w.Actions->mnuPlateUppercase->trigger();
    EXPECT_EQ(list(1).cell(0, 1), QStringLiteral("AB 12"));
    w.Actions->mnuPlateRemoveSpaces->trigger();
    EXPECT_EQ(list(1).cell(0, 1), QStringLiteral("AB12"));
    EXPECT_EQ(list(0).cell(0, 1), QStringLiteral("ab12cd"));
    w.PlateLists->PageControlPlateList->setCurrentIndex(0);
    w.Actions->mnuPlateInsertSpaces->trigger();
    // On list 0, inserting spaces turns "ab12cd" into "ab 12 cd".
    EXPECT_EQ(list(0).cell(0, 1), QStringLiteral("ab 12 cd"));
}

TEST_F(MainWindowTest, FirstClickOnTheRowNumberColumnSortsDescending)
{
    TFormMain& w = open();
    AccessListModel& plates = list(0);
    for (const char* p : {"BB", "aa", "CC"})
        plates.append(QString::fromLatin1(p), QStringLiteral("1"));
    // The first click on the row number column sorts descending (3 first, 1 last), and a second
    // click turns it ascending.
    emit w.PlateLists->PlateList1->header()->sectionClicked(0);
    EXPECT_EQ(plates.cell(0, 0), QStringLiteral("3"));
    EXPECT_EQ(plates.cell(2, 0), QStringLiteral("1"));
    emit w.PlateLists->PlateList1->header()->sectionClicked(0);
    EXPECT_EQ(plates.cell(0, 0), QStringLiteral("1"));
    // A new column sorts ascending; letter case of a to z does not count.
    emit w.PlateLists->PlateList1->header()->sectionClicked(1);
    EXPECT_EQ(plates.cell(0, 1), QStringLiteral("aa"));
    EXPECT_EQ(plates.cell(2, 1), QStringLiteral("CC"));
}

// The window sorts through its undoable path, not the model's own click: that path must also
// start another column ascending, whatever the last sort was.
TEST_F(MainWindowTest, AnotherColumnAfterADescendingSortSortsAscendingAndUndoes)
{
    TFormMain& w = open();
    AccessListModel& plates = list(0);
    // The numbers 2, 10 and 3 show a numeric sort of column 2: B (2), A (3), C (10), where a text
    // sort would put "10" first.
    for (const auto& [plate, number] : {std::pair{"B", "2"}, {"C", "10"}, {"A", "3"}})
        plates.append(QString::fromLatin1(plate), QString::fromLatin1(number));
    auto plateColumn = [&] {
        QStringList out;
        for (int r = 0; r < plates.count(); ++r)
            out << plates.cell(r, 1);
        return out;
    };
    // Two clicks on the plate column sort it ascending and then descending, giving C, B, A.
    emit w.PlateLists->PlateList1->header()->sectionClicked(1);
    emit w.PlateLists->PlateList1->header()->sectionClicked(1);
    ASSERT_FALSE(plates.sortAscending());
    ASSERT_EQ(plateColumn(), (QStringList{"C", "B", "A"}));

    emit w.PlateLists->PlateList1->header()->sectionClicked(2);
    EXPECT_EQ(plates.sortColumn(), 2);
    EXPECT_TRUE(plates.sortAscending());
    EXPECT_EQ(plateColumn(), (QStringList{"B", "A", "C"}));  // 2, 3, 10
    EXPECT_EQ(w.Actions->mnuUndo->text(), QStringLiteral("Undo Sort Wiegand match list"));

    // From descending row numbers to the plates.
    emit w.PlateLists->PlateList1->header()->sectionClicked(0);
    emit w.PlateLists->PlateList1->header()->sectionClicked(0);
    ASSERT_EQ(plates.sortColumn(), 0);
    ASSERT_FALSE(plates.sortAscending());
    ASSERT_EQ(plateColumn(), (QStringList{"A", "C", "B"}));
    emit w.PlateLists->PlateList1->header()->sectionClicked(1);
    EXPECT_TRUE(plates.sortAscending());
    EXPECT_EQ(plateColumn(), (QStringList{"A", "B", "C"}));

    // Undo takes each sort back with the order and the sort state it replaced.
    w.Actions->mnuUndo->trigger();
    EXPECT_EQ(plates.sortColumn(), 0);
    EXPECT_FALSE(plates.sortAscending());
    EXPECT_EQ(plateColumn(), (QStringList{"A", "C", "B"}));
    w.Actions->mnuUndo->trigger();
    w.Actions->mnuUndo->trigger();
    EXPECT_EQ(plates.sortColumn(), 2);
    EXPECT_TRUE(plates.sortAscending());
    EXPECT_EQ(plateColumn(), (QStringList{"B", "A", "C"}));
    w.Actions->mnuUndo->trigger();
    EXPECT_EQ(plates.sortColumn(), 1);
    EXPECT_FALSE(plates.sortAscending());
    EXPECT_EQ(plateColumn(), (QStringList{"C", "B", "A"}));
}

TEST_F(MainWindowTest, SortingKeepsTheSelectionOnItsRows)
{
    TFormMain& w = open();
    AccessListModel& plates = list(0);
    for (const char* p : {"BB", "AA", "CC"})
        plates.append(QString::fromLatin1(p), QStringLiteral("1"));
    // BB starts at row 0 and is selected; sorting by plate moves it to row 1, and both the model
    // and the view's selection model must follow it there.
    plates.setSelected(0, true);  // BB
    emit w.PlateLists->PlateList1->header()->sectionClicked(1);
    ASSERT_EQ(plates.cell(1, 1), QStringLiteral("BB"));
    EXPECT_TRUE(plates.isSelected(1));
    const QModelIndexList rows = w.PlateLists->PlateList1->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row(), 1);
}

TEST_F(MainWindowTest, EnterInAnEditPressesTheShownAddButton)
{
    TFormMain& w = open();
    w.PageControlEditPlate->EditPlate->setText(QStringLiteral("AB12"));
    w.PageControlEditPlate->EditNumber->setText(QStringLiteral("5"));
    // Return in the number field on the Wiegand page adds the row, as the add button would.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w.PageControlEditPlate->EditNumber, &enter);
    ASSERT_EQ(list(0).count(), 1);

    // The keypad's Enter on the list page's editor presses its button.
    w.PlateLists->PageControlPlateList->setCurrentIndex(3);
    w.PageControlEditPlate->chkAlways->setChecked(true);
    w.PageControlEditPlate->EditPlate2->setText(QStringLiteral("CD34"));
    // On page 3 the keypad's Enter adds to list 3 only; no device is added.
    QKeyEvent enter2(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::sendEvent(w.PageControlEditPlate->EditPlate2, &enter2);
    EXPECT_EQ(list(3).count(), 1);
    EXPECT_EQ(hosts().count(), 0);
}

TEST_F(MainWindowTest, SaveAsAndOpenUseTheChosenFile)
{
    TFormMain& w = open();
    list(0).append(QStringLiteral("AB12"), QStringLiteral("5"));
    list(0).append(QStringLiteral("CD34"), QStringLiteral("6"));
    w.UpdateUI();
    const QString path = home.path() + QStringLiteral("/out.txt");
    // The hook returns the path in place of the save dialog, and the save reports the file with an
    // information message.
    w.Files->saveFileHook = [&] { return path; };
    w.Actions->mnuFileSave->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("information"));
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("File saved ") + path);

    w.PlateLists->PageControlPlateList->setCurrentIndex(2);
    // Opening the saved file while page 2 is active loads both rows into list 2, and the refresh
    // that follows enables clearing the list.
    w.Files->openFileHook = [&] { return path; };
    w.Actions->mnuFileOpen->trigger();
    ASSERT_EQ(list(2).count(), 2);
    EXPECT_EQ(list(2).cell(1, 1), QStringLiteral("CD34"));
    EXPECT_TRUE(w.Actions->mnuPlateClearList->isEnabled());

    // Cancelled dialogs do nothing.
    w.Files->openFileHook = [] { return QString(); };
    w.Actions->mnuFileOpen->trigger();
    EXPECT_EQ(list(2).count(), 2);
    EXPECT_EQ(prompts.shown.size(), 1u);
}

TEST_F(MainWindowTest, ClickingAnotherRowLeavesTheEditorWithTheNewRow)
{
    TFormMain& w = open();
    AccessListModel& plates = list(0);
    for (int i = 0; i < 5; ++i)
        plates.append(QStringLiteral("P%1").arg(i), QStringLiteral("%1").arg(i + 1));
    // Selects the whole row, replacing any earlier selection, as a plain click does.
    auto click = [&](int row) {
        w.PlateLists->PlateList1->selectionModel()->select(
            plates.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    click(3);
    click(1);
    // After clicks on rows 3 and then 1, only row 1 is selected, and the editor shows its plate P1
    // and number 2.
    EXPECT_EQ(plates.selectedRows(), std::vector<int>{1});
    EXPECT_EQ(w.PageControlEditPlate->EditPlate->text(), QStringLiteral("P1"));
    EXPECT_EQ(w.PageControlEditPlate->EditNumber->text(), QStringLiteral("2"));

    // A range (Shift+click) selects every row in it; the editor shows its last row.
    w.PlateLists->PlateList1->selectionModel()->select(QItemSelection(plates.index(1, 0), plates.index(4, 2)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(plates.selectedCount(), 4);
    EXPECT_EQ(w.PageControlEditPlate->EditPlate->text(), QStringLiteral("P4"));
}

namespace {

TEST_F(MainWindowTest, AFieldThatCutsATextSaysSo)
{
    TFormMain& w = open();
    PlateEditor& e = *w.PageControlEditPlate;
    // Typed, pasted or set: the field keeps ten characters and says what it cut.
    e.EditPlate2->setText(QStringLiteral("ABCDEFGHIJKL"));
    EXPECT_EQ(e.EditPlate2->text(), QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(w.StatusBar1->currentMessage(),
        QStringLiteral("The plate field takes 10 characters: \"ABCDEFGHIJKL\" was cut to \"ABCDEFGHIJ\""));

    w.StatusBar1->clearMessage();
    e.EditNumber->setFocus();
    // Typing fifteen digits leaves fourteen in the number field, with the same kind of message.
    QTest::keyClicks(e.EditNumber, QStringLiteral("123456789012345"));
    EXPECT_EQ(e.EditNumber->text(), QStringLiteral("12345678901234"));
    EXPECT_EQ(w.StatusBar1->currentMessage(),
        QStringLiteral("The Wiegand id-number field takes 14 characters: \"123456789012345\" was cut to "
                       "\"12345678901234\""));

    // A row whose plate is longer than the field: the editor cannot show it whole and says so.
    w.StatusBar1->clearMessage();
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    w.UpdateUI();
    list(1).append(QStringLiteral("LONGPLATE-0042"), QString());
    // Selecting a fourteen-character plate puts only its first ten characters in the field and
    // reports the cut.
    w.Plates->OnSelectPlate(&list(1), 0, true);
    EXPECT_EQ(e.EditPlate2->text(), QStringLiteral("LONGPLATE-"));
    EXPECT_TRUE(w.StatusBar1->currentMessage().contains(QLatin1String("\"LONGPLATE-0042\" was cut")))
        << w.StatusBar1->currentMessage().toStdString();

    // Ten characters fit without a word.
    w.StatusBar1->clearMessage();
    // Exactly ten characters produce no message.
    e.EditPlate2->setText(QStringLiteral("ABCDEFGHIJ"));
    EXPECT_TRUE(w.StatusBar1->currentMessage().isEmpty());
}

// The white list's period editor, shown for a period (not "always").
PeriodPanel& showPeriodEditor(TFormMain& w)
{
    // The window is shown so clicks land on laid-out fields; UpdateUI runs again after "always" is
    // unchecked so the period panel appears.
    w.show();
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    w.UpdateUI();
    PlateEditor& e = *w.PageControlEditPlate;
    e.chkAlways->setChecked(false);
    w.UpdateUI();
    return *e.PanelDateTime;
}

TEST_F(MainWindowTest, DatesAreTypedWhereverTheClickLanded)
{
    TFormMain& w = open();
    PeriodPanel& d = showPeriodEditor(w);
    d.EditDate1->setDate(QDate(2024, 1, 1));
    d.EditTime2->setTime(QTime(0, 0));
    // A click at the field's right end puts the caret behind the day; the whole date is typed.
    QTest::mouseClick(d.EditDate1, Qt::LeftButton, {}, QPoint(d.EditDate1->width() - 30, d.EditDate1->height() / 2));
    EXPECT_EQ(d.EditDate1->currentSectionIndex(), 0);
    QTest::keyClicks(d.EditDate1, QStringLiteral("2026-03-05"));
    EXPECT_EQ(d.EditDate1->date(), QDate(2026, 3, 5));
    // The end date must behave the same way after a click at its right end.
    QTest::mouseClick(d.EditDate2, Qt::LeftButton, {}, QPoint(d.EditDate2->width() - 30, d.EditDate2->height() / 2));
    EXPECT_EQ(d.EditDate2->currentSectionIndex(), 0);
    w.hide();
}

TEST_F(MainWindowTest, TimesAreTypedWhereverTheClickLanded)
{
    TFormMain& w = open();
    PeriodPanel& d = showPeriodEditor(w);
    d.EditTime1->setTime(QTime(0, 0));
    d.EditTime2->setTime(QTime(0, 0));
    // Clicks where an operator's land: behind the minutes, past the text, between the parts; on
    // the field and in its text. The whole time is typed each time, with and without the ":".
    struct Case {
        const char* name;
        QTimeEdit* edit;
        int x;  // from the right end when negative
        bool inText;
        const char* typed;
        QTime time;
    };
    const Case cases[] = {
        {"start, behind the minutes", d.EditTime1, -30, false, "17:30", QTime(17, 30)},
        {"end, past the text", d.EditTime2, -25, false, "08:05", QTime(8, 5)},
        {"start, in the text, near the minutes", d.EditTime1, 28, true, "0945", QTime(9, 45)},
        {"end, in the text, at the colon", d.EditTime2, 18, true, "23:59", QTime(23, 59)},
        {"start, in the text, past the text", d.EditTime1, -20, true, "6:15", QTime(6, 15)},
    };
    const auto play = [](const Case& c, const char* when) {
        QWidget* target = c.edit;
        if (c.inText)
            target = c.edit->findChild<QLineEdit*>();
        ASSERT_NE(target, nullptr) << c.name;
        // A negative x is measured from the right: -30 on a target 120 pixels wide clicks at 90.
        const int x = c.x < 0 ? target->width() + c.x : c.x;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(x, target->height() / 2));
        EXPECT_EQ(c.edit->currentSectionIndex(), 0) << when << ", " << c.name;
        QTest::keyClicks(c.edit, QLatin1String(c.typed));
        EXPECT_EQ(c.edit->time(), c.time) << when << ", " << c.name << ": " << c.edit->time().toString().toStdString();
    };
    // A click that does not bring the focus (the window not active yet): the keys still type the time.
    for (const Case& c : cases)
        play(c, "window not active");

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const Case& c : cases) {
        // Both times go back to 00:00 so each case starts from the same values.
        d.EditTime1->setTime(QTime(0, 0));
        d.EditTime2->setTime(QTime(0, 0));
        // The focus comes from another field, as from the plate.
        w.PageControlEditPlate->EditPlate2->setFocus();
        play(c, "focus from the plate");
        // A second click into the field that has the focus: typed over again from its first part.
        ASSERT_TRUE(c.edit->hasFocus()) << c.name;
        // The time is reset before the second click, so the result shows the new typing and not
        // what was left from the first.
        c.edit->setTime(QTime(0, 0));
        play(c, "focus already there");
    }
    w.hide();
}

}  // namespace
