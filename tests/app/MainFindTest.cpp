// The find box, the counts in the tab captions, bulk commands under a filter, "Check lists".
#include "MainWindowFixture.h"

#include "app/CheckListsDialog.h"
#include "lists/ListFilterModel.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Returns every tab caption in tab order, so the counts of all four lists can be compared at once.
QStringList tabCaptions(QTabWidget* tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

// A period that has already ended; "Delete ended periods" removes entries that carry it.
const QString kEnded = QStringLiteral("20200101-20200102;00:00-23:59(1111111)");

}  // namespace

TEST_F(MainWindowTest, TabCaptionsCarryTheCountsAndWhatTheFilterShows)
{
    // The white list file is written with 250,000 entries before the window opens, so it is loaded
    // from disk. Its caption shows the count with a thousands separator.
    writeList(".lst_white", AccessListModel::Kind::Plate, 250000);
    TFormMain& w = open();
    addHost(QStringLiteral("10.0.0.1"));
    addHost(QStringLiteral("10.0.0.2"));
    list(0).append(QStringLiteral("AB-123"), QStringLiteral("5"));
    // "ab 123" on the black list and "AB-123" on the Wiegand list both match "AB123" further down,
    // so the find ignores case, spaces and hyphens.
    list(2).append(QStringLiteral("ab 123"), QString());
    list(2).append(QStringLiteral("ZZ1"), QString());
    EXPECT_EQ(tabCaptions(w.PlateLists->PageControlPlateList),
        (QStringList{"Wiegand match list (1)", "White list (250,000)", "Black list (2)", "Ignore list (0)"}));
    EXPECT_EQ(w.PanelRight->PageControlHostList->tabText(0), QStringLiteral("ANPR KOVA device list (2)"));
    // With no filter set, the count label in the status bar is hidden.
    EXPECT_FALSE(w.StatusBar1->lblFilterCount->isVisibleTo(&w));

    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    // One find text filters all four lists, and each caption turns into "shown of total".
    w.PlateLists->edtFind->setText(QStringLiteral("p12345"));  // P12345 and P123450..P123459 on the white list
    EXPECT_EQ(tabCaptions(w.PlateLists->PageControlPlateList),
        (QStringList{"Wiegand match list (0 of 1)", "White list (11 of 250,000)", "Black list (0 of 2)",
            "Ignore list (0 of 0)"}));
    // The label reports the counts of the current page, the white list.
    EXPECT_EQ(w.StatusBar1->lblFilterCount->text(), QStringLiteral("11 of 250,000 entries shown"));
    EXPECT_TRUE(w.StatusBar1->lblFilterCount->isVisibleTo(&w));
    // The view sits on a filtered model, so its row count is the 11 shown rows.
    EXPECT_EQ(w.viewOf(&list(1))->model()->rowCount(), 11);

    w.PlateLists->edtFind->setText(QStringLiteral("AB123"));
    EXPECT_EQ(tabCaptions(w.PlateLists->PageControlPlateList),
        (QStringList{"Wiegand match list (1 of 1)", "White list (0 of 250,000)", "Black list (1 of 2)",
            "Ignore list (0 of 0)"}));
    // Esc clears the filter and gives the focus back to the list.
    w.show();
    w.activateWindow();
    w.PlateLists->edtFind->setFocus();
    // Pending events are processed, so the focus has settled in the find box before the key is
    // sent.
    QApplication::processEvents();
    QTest::keyClick(w.PlateLists->edtFind, Qt::Key_Escape);
    EXPECT_TRUE(w.PlateLists->edtFind->text().isEmpty());
    // Esc hands the focus to the list of the current page, here the white list.
    EXPECT_TRUE(w.PlateLists->WhiteList1->hasFocus());
    EXPECT_EQ(tabCaptions(w.PlateLists->PageControlPlateList),
        (QStringList{"Wiegand match list (1)", "White list (250,000)", "Black list (2)", "Ignore list (0)"}));
    EXPECT_FALSE(w.StatusBar1->lblFilterCount->isVisibleTo(&w));
}

TEST_F(MainWindowTest, CtrlFFocusesTheFindBox)
{
    TFormMain& w = open();
    w.show();
    w.activateWindow();
    w.PageControlEditPlate->EditPlate->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(w.PageControlEditPlate->EditPlate->hasFocus());
    QTest::keyClick(w.PageControlEditPlate->EditPlate, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(w.PlateLists->edtFind->hasFocus());
}

TEST_F(MainWindowTest, SelectAllAndDeleteSelectedActOnlyOnShownRows)
{
    TFormMain& w = open();
    AccessListModel& white = list(1);
    for (const char* p : {"AB1", "CD1", "AB2", "CD2"})
        white.append(QString::fromLatin1(p), QString());
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    // CD1 is selected in the model before the filter hides it, so no shown row is selected and the
    // delete command is disabled.
    white.setSelected(1, true);  // CD1, hidden by the filter below
    w.PlateLists->edtFind->setText(QStringLiteral("ab"));
    w.UpdateUI();
    EXPECT_FALSE(w.Actions->mnuPlateDeleteSelection->isEnabled());  // the selected row is not shown

    // Select all selects only the shown rows 0 and 2, and it drops the hidden selection of CD1.
    w.Actions->mnuPlateSelectAll->trigger();
    EXPECT_EQ(white.selectedRows(), (std::vector<int>{0, 2}));
    // The view shows the selection too.
    EXPECT_EQ(w.PlateLists->WhiteList1->selectionModel()->selectedRows().size(), 2);

    // Row 3 is selected directly in the model while the filter hides it.
    white.setSelected(3, true);  // hidden, and selected behind the filter's back
    // The delete removes only the shown selected rows, AB1 and AB2. CD2 stays even though it is
    // selected.
    w.Actions->mnuPlateDeleteSelection->trigger();
    QStringList left;
    for (int r = 0; r < white.count(); ++r)
        left << white.cell(r, 1);
    EXPECT_EQ(left, (QStringList{"CD1", "CD2"}));
    // The one question is the delete's, naming the shown rows only: nothing about hidden entries.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(prompts.shown[0].text.startsWith(QStringLiteral("Delete 2 entries of the White list: AB1, AB2?")))
        << prompts.shown[0].text.toStdString();
}

TEST_F(MainWindowTest, WholeListCommandsAskBeforeTouchingHiddenEntries)
{
    TFormMain& w = open();
    AccessListModel& white = list(1);
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    // Three white entries, all with an ended period: two that "ab" shows, one it hides, a
    // duplicate pair, spaces and lower case. Every command in the table therefore has something to
    // change.
    const auto reset = [&] {
        white.clearList();
        for (const char* p : {"ab 1x", "cd 1", "ab 1x"})
            white.append(QString::fromLatin1(p), kEnded);
    };
    struct Case {
        QAction* command;
        const char* name;
    };
    // Each whole-list command is paired with the name its confirmation starts with.
    const Case cases[] = {
        {w.Actions->mnuPlateDeleteDuplicates, "Delete duplicates"},
        {w.Actions->mnuPlateClearList, "Delete all"},
        {w.Actions->mnuPlateRemoveSpaces, "Remove spaces"},
        {w.Actions->mnuPlateInsertSpaces, "Insert spaces"},
        {w.Actions->mnuPlateUppercase, "To upper case"},
        {w.Actions->mnuPlateDeleteEnded, "Delete ended periods"},
    };
    for (const Case& c : cases) {
        reset();
        w.PlateLists->edtFind->setText(QStringLiteral("ab"));
        w.UpdateUI();
        prompts.shown.clear();
        // The first answer is No, so the list must come out unchanged.
        prompts.answer = false;
        c.command->trigger();
        ASSERT_EQ(prompts.shown.size(), 1u) << c.name;
        EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("confirm"));
        // The confirmation names the filter text and how many entries it hides: 1 of 3.
        EXPECT_TRUE(prompts.shown[0].text.startsWith(QString::fromLatin1(c.name)
            + QStringLiteral(": the find filter \"ab\" hides 1 of the 3 entries of the white list")))
            << prompts.shown[0].text.toStdString();
        QStringList plates;
        for (int r = 0; r < white.count(); ++r)
            plates << white.cell(r, 1);
        EXPECT_EQ(plates, (QStringList{"ab 1x", "cd 1", "ab 1x"})) << c.name;

        // Yes acts on the whole list, the hidden entry included.
        prompts.answer = true;
        // Answered Yes, the command runs on all three entries, so the list must differ from
        // before.
        c.command->trigger();
        QStringList after;
        for (int r = 0; r < white.count(); ++r)
            after << white.cell(r, 1);
        EXPECT_NE(after, plates) << c.name;
        if (QString::fromLatin1(c.name) == QLatin1String("Remove spaces")) {
            // Remove spaces also reaches the hidden "cd 1", which becomes "cd1".
            EXPECT_EQ(after, (QStringList{"ab1x", "cd1", "ab1x"}));
        }
    }

    // Without a filter nothing extra is asked.
    w.PlateLists->edtFind->clear();
    reset();
    w.UpdateUI();
    prompts.shown.clear();
    // With the filter cleared, Remove spaces asks nothing and changes the list at once.
    w.Actions->mnuPlateRemoveSpaces->trigger();
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(white.cell(1, 1), QStringLiteral("cd1"));
}

TEST_F(MainWindowTest, AddingAnEntryTheFilterHidesSaysSo)
{
    TFormMain& w = open();
    // The filter is set before the add, so the new entry lands hidden on the Wiegand list, which
    // is the current page.
    w.PlateLists->edtFind->setText(QStringLiteral("XY"));
    w.PageControlEditPlate->EditPlate->setText(QStringLiteral("AB12"));
    w.PageControlEditPlate->EditNumber->setText(QStringLiteral("77"));
    w.PageControlEditPlate->btnAdd->click();
    EXPECT_EQ(list(0).count(), 1);
    // The add succeeds, and the status bar tells the operator that the filter hides the new entry.
    EXPECT_EQ(
        w.StatusBar1->currentMessage(), QStringLiteral("AB12 is in the list, but the find filter \"XY\" hides it"));
    EXPECT_EQ(w.PlateLists->PageControlPlateList->tabText(0), QStringLiteral("Wiegand match list (0 of 1)"));

    w.StatusBar1->clearMessage();
    // "XY12" matches the filter, so no message appears and the caption shows 1 of 2.
    w.PageControlEditPlate->EditPlate->setText(QStringLiteral("XY12"));
    w.PageControlEditPlate->EditNumber->setText(QStringLiteral("78"));
    w.PageControlEditPlate->btnAdd->click();
    EXPECT_TRUE(w.StatusBar1->currentMessage().isEmpty());
    EXPECT_EQ(w.PlateLists->PageControlPlateList->tabText(0), QStringLiteral("Wiegand match list (1 of 2)"));
}

TEST_F(MainWindowTest, CheckListsShowsFindingsAndSelectsTheirEntries)
{
    TFormMain& w = open();
    // With every list empty, Check lists shows a single prompt saying it found nothing.
    w.Actions->mnuPlateCheckLists->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Check lists found nothing to report."));

    list(1).append(QStringLiteral("OK1"), QString());
    // "AB-1" on the white list and "AB1" on the black list count as the same plate, which gives
    // the "On white and black list" finding.
    list(1).append(QStringLiteral("AB-1"), QString());
    list(2).append(QStringLiteral("AB1"), QString());
    // The ignore entry with an ended period gives another finding.
    list(3).append(QStringLiteral("OLD"), kEnded);
    w.PlateLists->edtFind->setText(QStringLiteral("OK"));  // hides the entries the findings name
    int lines = -1;
    w.ListChecks->checkListsHook = [&](CheckListsDialog& dialog) {
        lines = dialog.lstFindings->topLevelItemCount();
        EXPECT_EQ(dialog.lstFindings->topLevelItem(0)->text(0), QStringLiteral("On white and black list"));
        EXPECT_EQ(dialog.lstFindings->topLevelItem(0)->text(2), QStringLiteral("White list"));
        // Column 3 reads "2" for the entry that selectedRows reports below as index 1.
        EXPECT_EQ(dialog.lstFindings->topLevelItem(0)->text(3), QStringLiteral("2"));
        // Activating the line switches to the white page, clears the find text so the entry shows,
        // selects the entry and loads it into the editor.
        dialog.activateLine(0);
    };
    w.Actions->mnuPlateCheckLists->trigger();
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(w.PlateLists->PageControlPlateList->currentIndex(), 1);
    EXPECT_TRUE(w.PlateLists->edtFind->text().isEmpty());
    EXPECT_EQ(list(1).selectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(w.PageControlEditPlate->EditPlate2->text(), QStringLiteral("AB-1"));

    // Delete ended periods on the ignore list.
    w.PlateLists->PageControlPlateList->setCurrentIndex(3);
    prompts.shown.clear();
    // With no filter there is no confirmation. The one prompt reports how many entries were
    // deleted.
    w.Actions->mnuPlateDeleteEnded->trigger();
    EXPECT_EQ(list(3).count(), 0);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Deleted 1 entries whose period has ended"));
}

TEST_F(MainWindowTest, AClickOnAFilteredRowShowsThatEntryInTheEditor)
{
    TFormMain& w = open();
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    AccessListModel& white = list(1);
    for (const char* p : {"AA11", "BB22", "AB33", "CC44"})
        white.append(QString::fromLatin1(p), QString());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The find ignores case, so "a" shows AA11 and AB33.
    w.PlateLists->edtFind->setText(QStringLiteral("a"));  // shows AA11 and AB33
    ASSERT_EQ(w.PlateLists->WhiteList1->model()->rowCount(), 2);
    // The index comes from the view's filtered model; the selection must map back to the list
    // model's row.
    QTest::mouseClick(w.PlateLists->WhiteList1->viewport(), Qt::LeftButton, Qt::NoModifier,
        w.PlateLists->WhiteList1->visualRect(w.PlateLists->WhiteList1->model()->index(1, 0)).center());
    // The second shown row is the list's third entry.
    EXPECT_EQ(white.selectedRows(), std::vector<int>{2});
    EXPECT_EQ(w.PageControlEditPlate->EditPlate2->text(), QStringLiteral("AB33"));
}
