/*
 * Drives the main window through the shared fixture and checks the rules it keeps for its
 * commands. It covers which menu actions and buttons a refresh enables for the devices and the
 * plate lists, and what Delete and a focus loss do in those lists. It also covers how the plate
 * editor page follows the list page, the menu captions and shortcuts, and the question New asks.
 * Each TEST_F opens a fresh form, fills the host and list models directly, then refreshes, sends
 * an event or triggers an action and reads the state back. The last test builds MainActions with
 * no window and feeds it CommandState values, so each action's rule is checked on its own.
 */
#include "MainWindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

namespace {
// Sends a bare key release, with no press before it, straight to the widget through sendEvent. The
// widget's handler runs before the call returns, so the tests can read the result on the next
// line, and no focus or shown window is needed.
void keyRelease(QWidget* w, int key)
{
    QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
}  // namespace

// Devices are present but none is selected. A refresh then selects all three and empties the host
// and user name fields. With 3 selected, Send is on, while Receive and Open in browser stay off,
// as they do for any selection of more than one device in MainActionsTest.
TEST_F(MainWindowTest, ThreeDevicesWithoutSelectionAreAllSelectedByARefresh)
{
    // open() builds a fresh TFormMain through the fixture and returns it. The fixture also keeps
    // it in form, which some tests use directly.
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"));
    addHost(QStringLiteral("cam2"));
    addHost(QStringLiteral("cam3"));
    hosts().deselectAll();
    w.PanelRight->EditHost->setText(QStringLiteral("x"));
    w.PanelRight->EditUsername->setText(QStringLiteral("y"));
    // The typed x and y must be gone after this call, so the refresh also resets the device editor
    // fields, not only the selection.
    w.DoUpdateUI();
    EXPECT_EQ(hosts().selectedCount(), 3);
    EXPECT_TRUE(w.PanelRight->EditHost->text().isEmpty());
    EXPECT_TRUE(w.PanelRight->EditUsername->text().isEmpty());
    EXPECT_TRUE(w.Actions->mnuSend->isEnabled());
    EXPECT_TRUE(w.PanelCenter->btnSend->isEnabled());
    EXPECT_FALSE(w.Actions->mnuReceive->isEnabled());
    EXPECT_FALSE(w.PanelCenter->btnReceive->isEnabled());
    EXPECT_FALSE(w.Actions->mnuHostBrowse->isEnabled());
    EXPECT_FALSE(w.Actions->mnuHostBrowse->isEnabled());
    // The view shows what the model holds.
    EXPECT_EQ(w.PanelRight->HostList1->selectionModel()->selectedRows().size(), 3);
}

// With an empty form, every device command and both transfer buttons are off, but Select all stays
// on even with nothing to select.
TEST_F(MainWindowTest, WithoutDevicesTheDeviceCommandsAreDisabled)
{
    TFormMain& w = open();
    w.UpdateUI();
    for (QAction* a : {w.Actions->mnuSend, w.Actions->mnuReceive, w.Actions->mnuHostBrowse, w.Actions->mnuHostBrowse,
             w.Actions->mnuHostDeleteSelection, w.Actions->mnuHostDeleteSelection, w.Actions->mnuHostClear,
             w.Actions->mnuHostClear})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(w.PanelCenter->btnSend->isEnabled());
    EXPECT_FALSE(w.PanelCenter->btnReceive->isEnabled());
    EXPECT_TRUE(w.Actions->Selectall1->isEnabled());
    EXPECT_TRUE(w.Actions->Selectall1->isEnabled());
}

// One selected row of three is deleted: cam2 at row 1 goes and the rows close up, so cam3 moves to
// row 1. Both remaining rows end up selected. A single selected device goes without a confirm,
// unlike the three-device case in MainDeleteQuestionsTest.
TEST_F(MainWindowTest, DeleteInTheDeviceListRemovesTheSelectedAndSelectsTheRest)
{
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"));
    addHost(QStringLiteral("cam2"));
    addHost(QStringLiteral("cam3"));
    hosts().deselectAll();
    hosts().setSelected(1, true);
    // The delete fires from the release alone; no key press is sent before it.
    keyRelease(w.PanelRight->HostList1, Qt::Key_Delete);
    ASSERT_EQ(hosts().count(), 2);
    EXPECT_EQ(hosts().cell(0, 0), QStringLiteral("cam1"));
    EXPECT_EQ(hosts().cell(1, 0), QStringLiteral("cam3"));
    EXPECT_EQ(hosts().selectedCount(), 2);
    EXPECT_TRUE(prompts.shown.empty());  // no question asked
}

// The editor tab widget shows only the tab that matches the list page. Page 0 shows tab 0
// (tsEditPlateWieg) and page 1 shows tab 1 (tsEditPlateList), and GetActiveList follows the page,
// so page 1 gives list(1).
TEST_F(MainWindowTest, TheEditorPageFollowsTheListPage)
{
    TFormMain& w = open();
    ASSERT_EQ(w.PlateLists->PageControlPlateList->currentIndex(), 0);
    EXPECT_TRUE(w.PageControlEditPlate->isTabVisible(0));
    EXPECT_FALSE(w.PageControlEditPlate->isTabVisible(1));
    EXPECT_EQ(w.PageControlEditPlate->currentWidget(), w.PageControlEditPlate->tsEditPlateWieg);

    // No refresh call follows this line, so changing the page alone must switch the editor tab,
    // both here and on the way back to page 0.
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    EXPECT_FALSE(w.PageControlEditPlate->isTabVisible(0));
    EXPECT_TRUE(w.PageControlEditPlate->isTabVisible(1));
    EXPECT_EQ(w.PageControlEditPlate->currentWidget(), w.PageControlEditPlate->tsEditPlateList);
    EXPECT_EQ(w.GetActiveList(), &list(1));

    w.PlateLists->PageControlPlateList->setCurrentIndex(0);
    EXPECT_EQ(w.PageControlEditPlate->currentWidget(), w.PageControlEditPlate->tsEditPlateWieg);
}

// On page 1 with no entries, all six plate commands are off while File > New stays on. Adding one
// unselected entry and refreshing turns on the commands that act on the whole list, but Delete
// selected still needs a selected row.
TEST_F(MainWindowTest, AnEmptyListDisablesTheSixPlateCommandsInBothMenus)
{
    TFormMain& w = open();
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    for (QAction* a :
        {w.Actions->mnuPlateDeleteSelection, w.Actions->mnuPlateDeleteDuplicates, w.Actions->mnuPlateClearList,
            w.Actions->mnuPlateRemoveSpaces, w.Actions->mnuPlateInsertSpaces, w.Actions->mnuPlateUppercase,
            w.Actions->mnuPlateDeleteSelection, w.Actions->mnuPlateDeleteDuplicates, w.Actions->mnuPlateClearList,
            w.Actions->mnuPlateRemoveSpaces, w.Actions->mnuPlateInsertSpaces, w.Actions->mnuPlateUppercase})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(w.Actions->mnuFileNew->isEnabled());

    // One entry enables the list commands; "Delete selected" needs a selected one.
    form->Plates->AddOrUpdatePlate(&list(1), QStringLiteral("AB12"), QString(), false);
    w.DoUpdateUI();
    EXPECT_TRUE(w.Actions->mnuPlateDeleteDuplicates->isEnabled());
    EXPECT_TRUE(w.Actions->mnuPlateUppercase->isEnabled());
    EXPECT_FALSE(w.Actions->mnuPlateDeleteSelection->isEnabled());
}

TEST_F(MainWindowTest, LeavingAListClearsItsSelectionAndKeepsTheLowerRowInTheEditor)
{
    TFormMain& w = open();
    // list(n) is the fixture's access list model for list page n; GetActiveList returning &list(1)
    // on page 1 ties the two together.
    AccessListModel& plates = list(0);
    plates.append(QStringLiteral("AA11"), QStringLiteral("1"));
    plates.append(QStringLiteral("BB22"), QStringLiteral("2"));
    plates.append(QStringLiteral("CC33"), QStringLiteral("3"));
    // Selected through the view, as clicks would.
    w.PlateLists->PlateList1->selectionModel()->select(
        plates.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.PlateLists->PlateList1->selectionModel()->select(
        plates.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The rows were selected through the view, yet the model's own selectedCount sees both, so the
    // model and the view share one selection.
    ASSERT_EQ(plates.selectedCount(), 2);
    w.PageControlEditPlate->EditPlate->setText(QStringLiteral("AA11"));
    // UpdateUI runs here so Delete selected starts enabled. The later check that it turns off then
    // shows that the focus-out handling refreshes the commands by itself.
    w.UpdateUI();
    ASSERT_TRUE(w.Actions->mnuPlateDeleteSelection->isEnabled());

    // A tab-reason focus loss counts as leaving the list. It clears the selection in both the
    // model and the view and disables Delete selected. It also loads the editor with the lower
    // selected row: row 2, CC33 with number 3, replaces the AA11 typed earlier.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w.PlateLists->PlateList1, &out);
    EXPECT_EQ(plates.selectedCount(), 0);
    EXPECT_TRUE(w.PlateLists->PlateList1->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(w.Actions->mnuPlateDeleteSelection->isEnabled());
    EXPECT_EQ(w.PageControlEditPlate->EditPlate->text(), QStringLiteral("CC33"));
    EXPECT_EQ(w.PageControlEditPlate->EditNumber->text(), QStringLiteral("3"));
}

// A focus loss with PopupFocusReason, as when a popup menu opens, keeps the selection, so the
// popup's commands can still act on the selected row.
TEST_F(MainWindowTest, OpeningAPopupMenuIsNotLeavingTheList)
{
    TFormMain& w = open();
    list(0).append(QStringLiteral("AA11"), QStringLiteral("1"));
    list(0).setSelected(0, true);
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(w.PlateLists->PlateList1, &out);
    EXPECT_EQ(list(0).selectedCount(), 1);
}

// A Delete release on the plate list removes the selected row 0, leaving BB22, whose plate text
// sits in column 1. The same event refreshes the commands, so Delete selected turns off with no
// call in between. Backspace with a row selected leaves the count at 1.
TEST_F(MainWindowTest, DeleteInAnAccessListDeletesItsSelectedRows)
{
    TFormMain& w = open();
    AccessListModel& plates = list(0);
    plates.append(QStringLiteral("AA11"), QStringLiteral("1"));
    plates.append(QStringLiteral("BB22"), QStringLiteral("2"));
    plates.setSelected(0, true);
    w.UpdateUI();
    keyRelease(w.PlateLists->PlateList1, Qt::Key_Delete);
    ASSERT_EQ(plates.count(), 1);
    EXPECT_EQ(plates.cell(0, 1), QStringLiteral("BB22"));
    EXPECT_FALSE(w.Actions->mnuPlateDeleteSelection->isEnabled());
    // Other keys do nothing there.
    plates.setSelected(0, true);
    keyRelease(w.PlateLists->PlateList1, Qt::Key_Backspace);
    EXPECT_EQ(plates.count(), 1);
}

TEST_F(MainWindowTest, MenusCarryTheirCaptionsInOrder)
{
    TFormMain& w = open();
    // Reads a menu's items in order, writing each separator as "-". The lists are compared whole,
    // so adding, removing or moving any item fails the test.
    auto captions = [](QMenu* m) {
        QStringList out;
        for (QAction* a : m->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    EXPECT_EQ(
        captions(w.Menus->mnuFile), (QStringList{"New", "-", "Open", "Save as ...", "-", "Import", "-", "E&xit"}));
    EXPECT_EQ(captions(w.Menus->mnuHost),
        (QStringList{"Open in browser", "-", "Select all", "Select failed devices", "-", "Delete selected",
            "Delete all", "-", "Groups…"}));
    // The host popup lists Delete all before Delete selected, the reverse of the order in the menu
    // bar's host menu above.
    EXPECT_EQ(captions(w.Menus->PopupMenu2),
        (QStringList{
            "Open in browser", "-", "Select all", "Select failed devices", "-", "Delete all", "Delete selected"}));
    EXPECT_EQ(captions(w.Menus->mnuHelp), (QStringList{"Transfer log", "Change history", "About ..."}));
    EXPECT_EQ(captions(w.Menus->PopupMenu1),
        (QStringList{"Delete selected", "Delete duplicates", "Delete all", "-", "Remove spaces", "Insert spaces", "-",
            "To upper case", "-", "History…"}));
    // The shortcuts are checked on the actions themselves; the popups show these same actions, as
    // EachPopupItemIsTheMenuBarsOwnAction checks.
    EXPECT_EQ(w.Actions->mnuFileOpen->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(w.Actions->mnuFileSave->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(w.Actions->Selectall1->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
}

// New empties only the active list. Page 1 is active and lists 0 and 1 hold one entry each. A No
// asks once and keeps list 1's entry, and a Yes empties list 1 while list 0 keeps its entry. The
// question names the White list and its count, written as "1 entry".
TEST_F(MainWindowTest, NewAnsweredNoKeepsTheListAndYesEmptiesOnlyTheActiveOne)
{
    TFormMain& w = open();
    list(0).append(QStringLiteral("AA11"), QStringLiteral("1"));
    list(1).append(QStringLiteral("BB22"), QString());
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    // prompts records each question in shown and gives answer as the reply, here No.
    prompts.answer = false;
    w.Actions->mnuFileNew->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text,
        QStringLiteral("Clear list ?\n\nThe White list holds 1 entry; all of them are deleted.\n\nEdit > Undo brings "
                       "them back until the program is closed; after that, this cannot be undone."));
    EXPECT_EQ(list(1).count(), 1);
    prompts.answer = true;
    w.Actions->mnuFileNew->trigger();
    EXPECT_EQ(list(1).count(), 0);
    EXPECT_EQ(list(0).count(), 1);
    // No refresh is called after the Yes, yet Clear list must be off for the now empty active
    // list, so New refreshes the commands itself.
    EXPECT_FALSE(w.Actions->mnuPlateClearList->isEnabled());
}

// Appending to the model alone leaves Clear list off. Only opening the File menu turns it on, and
// the list still holds its entry afterwards, so the menu runs a refresh and nothing else.
TEST_F(MainWindowTest, OpeningTheFileMenuOnlyRefreshes)
{
    TFormMain& w = open();
    list(0).append(QStringLiteral("AA11"), QStringLiteral("1"));
    ASSERT_FALSE(w.Actions->mnuPlateClearList->isEnabled());
    // aboutToShow is emitted directly, so the menu never opens and no event loop has to run.
    emit w.Menus->mnuFile->aboutToShow();
    EXPECT_TRUE(w.Actions->mnuPlateClearList->isEnabled());
    EXPECT_EQ(list(0).count(), 1);

    // Ctrl+N is the File menu's shortcut: a refresh, not "New".
    list(0).append(QStringLiteral("BB22"), QStringLiteral("2"));
    list(0).setSelected(1, true);
    // The window is shown and activated, the field focused and the events processed, because a
    // shortcut only fires in the active window with the focus inside it.
    w.show();
    w.activateWindow();
    w.PageControlEditPlate->EditPlate->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(w.Actions->mnuPlateDeleteSelection->isEnabled());
    QTest::keyClick(w.PageControlEditPlate->EditPlate, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(w.Actions->mnuPlateDeleteSelection->isEnabled());
    EXPECT_EQ(list(0).count(), 2);
    EXPECT_TRUE(prompts.shown.empty());
}

// Return on the focused btnHostAdd adds one device and no plate, even though the plate fields hold
// text too. So Return presses the focused button rather than the plate editor's.
TEST_F(MainWindowTest, EnterOnAButtonPressesThatButton)
{
    TFormMain& w = open();
    w.show();
    w.activateWindow();
    w.PageControlEditPlate->EditPlate->setText(QStringLiteral("AB12"));
    w.PageControlEditPlate->EditNumber->setText(QStringLiteral("5"));
    w.PanelRight->EditHost->setText(QStringLiteral("cam1"));
    w.PanelRight->EditUsername->setText(QStringLiteral("admin"));
    w.PanelRight->EditPassword->setText(QStringLiteral("pw"));
    w.PanelRight->btnHostAdd->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(w.PanelRight->btnHostAdd->hasFocus());
    QTest::keyClick(w.PanelRight->btnHostAdd, Qt::Key_Return);
    EXPECT_EQ(hosts().count(), 1);
    EXPECT_EQ(list(0).count(), 0);

    // In a plate field, Enter presses the shown plate editor's button.
    QTest::keyClick(w.PageControlEditPlate->EditNumber, Qt::Key_Return);
    EXPECT_EQ(list(0).count(), 1);
}

TEST_F(MainWindowTest, EachPopupItemIsTheMenuBarsOwnAction)
{
    TFormMain& w = open();
    // One action per command: the popup shows the very action of the menu bar, so its text,
    // shortcut and enabled state cannot differ from the menu item's.
    const std::pair<QMenu*, QMenu*> pairs[]
        = {{w.Menus->PopupMenu1, w.Menus->mnuPlate}, {w.Menus->PopupMenu2, w.Menus->mnuHost}};
    // Every item of each popup, separators aside, must be found among its menu bar menu's actions
    // as the same pointer. Each popup needs at least five items, so an empty popup cannot pass.
    for (const auto& [popup, menu] : pairs) {
        int items = 0;
        for (QAction* a : popup->actions()) {
            if (a->isSeparator())
                continue;
            ++items;
            EXPECT_TRUE(menu->actions().contains(a)) << a->objectName().toStdString();
        }
        EXPECT_GE(items, 5);
    }
    // Item 2 of the host popup, after Open in browser and a separator, is Select all, so it
    // carries the menu's Ctrl+A.
    EXPECT_EQ(w.Menus->PopupMenu2->actions().at(2)->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
}

// Checks MainActions::update with no window: each case sets a CommandState and names actions that
// must be on and actions that must be off. All cases share one MainActions, so each update must
// also turn off what an earlier case turned on, and SCOPED_TRACE names the failing case.
TEST(MainActionsTest, EachActionIsEnabledByItsRuleAlone)
{
    MainActions a(nullptr);
    struct Case {
        const char* what;
        CommandState state;
        std::vector<QAction*> enabled;
        std::vector<QAction*> disabled;
    };
    CommandState none;
    CommandState twoHosts;
    // Three hosts, two selected. oneHost copies this and drops the selection to 1, so the two
    // cases differ only in the selected count, which decides Receive and Open in browser.
    twoHosts.hosts = 3;
    twoHosts.selectedHosts = 2;
    CommandState oneHost = twoHosts;
    oneHost.selectedHosts = 1;
    CommandState plates;
    plates.plates = 4;
    CommandState selectedPlate = plates;
    selectedPlate.selectedPlates = 1;
    // failed keeps two selected and adds one failed host: Select failed devices turns on, while
    // Receive stays off for the two selected.
    CommandState failed = twoHosts;
    failed.failedHosts = 1;
    CommandState steps;
    // Only the undo side and holderGone are set, so Undo and mnuFileTakeOver turn on while Redo
    // stays off.
    steps.canUndo = true;
    steps.holderGone = true;
    const Case cases[] = {
        {"nothing", none, {a.mnuFileNew, a.mnuFileOpen, a.Selectall1, a.mnuPlateSelectAll, a.mnuAbout},
            {a.mnuSend, a.mnuReceive, a.mnuPreviewSend, a.mnuCompareCameras, a.mnuRestoreCamera, a.mnuHostBrowse,
                a.mnuHostClear, a.mnuHostSelectFailed, a.mnuPlateClearList, a.mnuPlateDeleteSelection, a.mnuUndo,
                a.mnuRedo, a.mnuFileTakeOver}},
        {"two of three devices selected", twoHosts,
            {a.mnuSend, a.mnuPreviewSend, a.mnuCompareCameras, a.mnuRestoreCamera, a.mnuHostDeleteSelection,
                a.mnuHostClear},
            {a.mnuReceive, a.mnuHostBrowse, a.mnuHostSelectFailed}},
        {"one device selected", oneHost, {a.mnuReceive, a.mnuHostBrowse, a.mnuSend}, {a.mnuHostSelectFailed}},
        {"a failed device", failed, {a.mnuHostSelectFailed}, {a.mnuReceive}},
        {"entries, none selected", plates,
            {a.mnuPlateDeleteDuplicates, a.mnuPlateClearList, a.mnuPlateRemoveSpaces, a.mnuPlateInsertSpaces,
                a.mnuPlateUppercase},
            {a.mnuPlateDeleteSelection}},
        {"an entry selected", selectedPlate, {a.mnuPlateDeleteSelection}, {}},
        {"a step to undo, the holder gone", steps, {a.mnuUndo, a.mnuFileTakeOver}, {a.mnuRedo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a.update(c.state);
        for (QAction* action : c.enabled)
            EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        for (QAction* action : c.disabled)
            EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    }
}
