// Camera groups in the window: "Lists for" shows a group's own lists and every list command works
// on them (edit, save, undo, find), the device editor's group field, the device list's group
// column, and Devices > "Groups…" (rename, delete with undo).
#include "MainWindowFixture.h"
#include "app/CheckListsDialog.h"
#include "app/GroupsDialog.h"
#include "app/ListSetChooser.h"
#include "app/ListViewBinder.h"
#include "lists/ListFilterModel.h"
#include "storage/AutoSaver.h"
#include "storage/GroupFolders.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>

namespace {

// Upper bound in milliseconds for each qWaitFor below. qWaitFor returns as soon as its condition
// holds, so this only limits how long a failing wait takes.
constexpr int kDeadlineMs = 30000;

// A file that cannot be opened reads as empty. A wait on a file that is not written yet then keeps
// polling, and a shared file that was never written passes the "does not contain" check.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects column 1 of every row in row order; the tests compare it with the plates they appended,
// so an empty list gives an empty QStringList.
QStringList plates(const AccessListModel& list)
{
    QStringList p;
    for (int row = 0; row < list.count(); ++row)
        p.append(list.cell(row, 1));
    return p;
}

// The combo's texts in display order. The tests expect "All cameras" at index 0, followed by the
// group names.
QStringList chooserItems(const TFormMain& w)
{
    QStringList items;
    const QComboBox* box = w.PlateLists->ListsFor->cbListsFor;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

// Fixture whose lists are reached through the workspace by group name and page, alongside the
// shared lists of MainWindowTest.
class GroupsWindowTest : public MainWindowTest
{
protected:
    // A window with groups "Staff" (device cam-s) and "Visitors" (cam-v), and cam-x in none.
    TFormMain& openWithGroups()
    {
        // addGroup and setDeviceGroup return an error text that is empty on success, hence the
        // isEmpty checks on each call.
        TFormMain& w = open();
        WindowWorkspace& ws = w.workspace();
        EXPECT_TRUE(ws.addGroup(QStringLiteral("Staff")).isEmpty());
        EXPECT_TRUE(ws.addGroup(QStringLiteral("Visitors")).isEmpty());
        addHost(QStringLiteral("cam-s"));
        addHost(QStringLiteral("cam-v"));
        addHost(QStringLiteral("cam-x"));
        EXPECT_TRUE(ws.setDeviceGroup(QStringLiteral("cam-s"), QStringLiteral("Staff")).isEmpty());
        EXPECT_TRUE(ws.setDeviceGroup(QStringLiteral("cam-v"), QStringLiteral("Visitors")).isEmpty());
        // The groups and device groups were set straight in the workspace, so the window's group
        // widgets are refreshed before any test reads the chooser.
        w.Groups->refreshGroups();
        return w;
    }

    // Adds a plate to the list page on display through the plate editor, as the operator does.
    void addPlate(TFormMain& w, int page, const QString& plate)
    {
        // The page is switched first because btnAdd2Click adds to the page on display. Going
        // through the editor also makes the add an undo step, unlike a direct append on the model.
        w.PlateLists->PageControlPlateList->setCurrentIndex(page);
        w.PageControlEditPlate->EditPlate2->setText(plate);
        w.Plates->btnAdd2Click();
    }

    // Reads through the fixture's form rather than a passed window; the tests call it only for
    // existing groups and pages 0 to 3.
    AccessListModel& groupList(const QString& group, int page) { return *form->workspace().list(group, page); }
};

}  // namespace

TEST_F(GroupsWindowTest, TheChooserOffersAllCamerasThenEachGroup)
{
    TFormMain& w = openWithGroups();
    // The groups follow the "All cameras" entry in the order the workspace lists them, here
    // alphabetical.
    EXPECT_EQ(chooserItems(w), (QStringList{"All cameras", "Staff", "Visitors"}));
    EXPECT_EQ(w.PlateLists->ListsFor->lblListsFor->text(), QStringLiteral("Lists for"));
    // Above the find box and the pages.
    w.PlateLists->layout()->activate();
    EXPECT_LT(w.PlateLists->ListsFor->geometry().bottom(), w.PlateLists->edtFind->geometry().top());
    // An empty chosen group stands for "All cameras", the shared lists.
    EXPECT_TRUE(w.PlateLists->ListsFor->chosenGroup().isEmpty());
}

TEST_F(GroupsWindowTest, ChoosingAGroupShowsItsListsAndAnEditGoesToItsFile)
{
    TFormMain& w = openWithGroups();
    ASSERT_NE(w.Saving->autoSaver(), nullptr);
    // A 10 ms delay lets the autosave write happen well inside kDeadlineMs.
    w.Saving->autoSaver()->setDelay(10);
    WindowWorkspace& ws = w.workspace();
    ws.whiteList().append(QStringLiteral("SHARED1"), QString());
    groupList(QStringLiteral("Staff"), 1).append(QStringLiteral("STAFF1"), QString());

    // Setting the index goes through the combo's own change handling, as a click would, rather
    // than through choose().
    w.PlateLists->ListsFor->cbListsFor->setCurrentIndex(1);  // "Staff", as a click chooses it
    ASSERT_EQ(ws.shownGroup(), QStringLiteral("Staff"));
    // The views show the group's own models: nothing was copied into the shared ones.
    for (int page = 0; page < 4; ++page) {
        // For every page, the binder, the filter's source and GetListByPage must all name the
        // group's model object. Matching pointers show the views were switched, not filled with
        // copies.
        EXPECT_EQ(w.PlateLists->binder(page)->model(), &groupList(QStringLiteral("Staff"), page)) << page;
        EXPECT_EQ(w.PlateLists->filter(page)->source(), &groupList(QStringLiteral("Staff"), page)) << page;
        EXPECT_EQ(w.GetListByPage(page), &groupList(QStringLiteral("Staff"), page)) << page;
    }
    // Only STAFF1 is in the group's white list, so the tab counts 1. SHARED1 in the shared list is
    // not counted.
    EXPECT_EQ(w.PlateLists->PageControlPlateList->tabText(1), QStringLiteral("White list (1)"));

    addPlate(w, 1, QStringLiteral("STAFF2"));
    EXPECT_EQ(plates(groupList(QStringLiteral("Staff"), 1)), (QStringList{"STAFF1", "STAFF2"}));
    EXPECT_EQ(plates(ws.whiteList()), QStringList{"SHARED1"});
    EXPECT_EQ(plates(groupList(QStringLiteral("Visitors"), 1)), QStringList{});
    EXPECT_EQ(w.PlateLists->PageControlPlateList->tabText(1), QStringLiteral("White list (2)"));

    // Saved as it happens, to the group's own file, not to the shared one.
    const QString groupFile = ws.groupListFileName(QStringLiteral("Staff"), 1);
    // The group's file is polled until the new plate shows up in it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(groupFile).contains("STAFF2"); }, kDeadlineMs))
        << groupFile.toStdString();
    // Waiting until nothing is pending keeps the check on the shared file from racing a later
    // write.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.Saving->autoSaver()->hasPending(); }, kDeadlineMs));
    EXPECT_FALSE(readFile(ws.lstFileNameByPage(1)).contains("STAFF2"));

    // Back to the shared lists: the pages show them again, the group keeps its entries.
    ASSERT_TRUE(w.PlateLists->ListsFor->choose(QString()));
    EXPECT_EQ(w.GetListByPage(1), &ws.whiteList());
    EXPECT_EQ(w.PlateLists->binder(1)->model(), &ws.whiteList());
    EXPECT_EQ(w.PlateLists->PageControlPlateList->tabText(1), QStringLiteral("White list (1)"));
}

TEST_F(GroupsWindowTest, UndoInAGroupUndoesThereAndShowsIt)
{
    TFormMain& w = openWithGroups();
    WindowWorkspace& ws = w.workspace();
    ws.whiteList().append(QStringLiteral("SHARED1"), QString());
    // SHARED1 was appended directly and is no undo step, but SHARED2 goes through the editor and
    // is. The undo stack then holds the shared add below the group add.
    addPlate(w, 1, QStringLiteral("SHARED2"));
    ASSERT_TRUE(w.Groups->chooseListSet(QStringLiteral("Visitors")));
    addPlate(w, 1, QStringLiteral("VISIT1"));
    ASSERT_EQ(plates(groupList(QStringLiteral("Visitors"), 1)), QStringList{"VISIT1"});
    // The step names the group's list.
    EXPECT_EQ(w.Actions->mnuUndo->text(), QStringLiteral("Undo Add or update in White list of group Visitors"));

    // The newest step is the VISIT1 add, so undo empties the group's list and leaves both shared
    // plates.
    w.Actions->mnuUndo->trigger();
    EXPECT_EQ(plates(groupList(QStringLiteral("Visitors"), 1)), QStringList{});
    EXPECT_EQ(plates(ws.whiteList()), (QStringList{"SHARED1", "SHARED2"}));

    // A redo made while the shared lists are shown changes the group, and shows it.
    ASSERT_TRUE(w.Groups->chooseListSet(QString()));
    // The redo is made while the shared lists are shown. The expectations that follow require the
    // window to switch back to Visitors so the change is visible.
    w.Actions->mnuRedo->trigger();
    EXPECT_EQ(plates(groupList(QStringLiteral("Visitors"), 1)), QStringList{"VISIT1"});
    EXPECT_EQ(plates(ws.whiteList()), (QStringList{"SHARED1", "SHARED2"}));
    EXPECT_EQ(ws.shownGroup(), QStringLiteral("Visitors"));
    EXPECT_EQ(w.PlateLists->ListsFor->chosenGroup(), QStringLiteral("Visitors"));
    EXPECT_EQ(w.PlateLists->binder(1)->model(), &groupList(QStringLiteral("Visitors"), 1));

    // The older step on the shared list undoes there, and the pages go back to them.
    w.Actions->mnuUndo->trigger();
    w.Actions->mnuUndo->trigger();
    EXPECT_EQ(plates(ws.whiteList()), QStringList{"SHARED1"});
    EXPECT_EQ(ws.shownGroup(), QString());
}

TEST_F(GroupsWindowTest, FindFindsWithinTheChosenSet)
{
    TFormMain& w = openWithGroups();
    WindowWorkspace& ws = w.workspace();
    ws.whiteList().append(QStringLiteral("ABC100"), QString());
    ws.whiteList().append(QStringLiteral("XYZ100"), QString());
    groupList(QStringLiteral("Staff"), 1).append(QStringLiteral("ABC200"), QString());
    groupList(QStringLiteral("Staff"), 1).append(QStringLiteral("ABC300"), QString());
    groupList(QStringLiteral("Staff"), 1).append(QStringLiteral("QQQ300"), QString());
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    w.PlateLists->edtFind->setText(QStringLiteral("ABC"));
    // The shared white list holds ABC100 and XYZ100, so "ABC" shows one row before the group is
    // chosen.
    ASSERT_EQ(w.PlateLists->filter(1)->shownCount(), 1);

    // The find box keeps its text; the group's list is searched, not the shared one.
    ASSERT_TRUE(w.Groups->chooseListSet(QStringLiteral("Staff")));
    const ListFilterModel* f = w.PlateLists->filter(1);
    ASSERT_EQ(f->source(), &groupList(QStringLiteral("Staff"), 1));
    // Staff's white list has three entries and two match "ABC": ABC200 and ABC300, kept in source
    // order. The tab then reads "2 of 3".
    ASSERT_EQ(f->shownCount(), 2);
    EXPECT_EQ(f->data(f->index(0, 1)).toString(), QStringLiteral("ABC200"));
    EXPECT_EQ(f->data(f->index(1, 1)).toString(), QStringLiteral("ABC300"));
    EXPECT_EQ(w.PlateLists->PageControlPlateList->tabText(1), QStringLiteral("White list (2 of 3)"));
    EXPECT_EQ(w.PlateLists->view(1)->model()->rowCount(), 2);

    // Select all selects the group's shown entries only.
    w.Actions->mnuPlateSelectAll->trigger();
    EXPECT_EQ(groupList(QStringLiteral("Staff"), 1).selectedCount(), 2);
    EXPECT_EQ(ws.whiteList().selectedCount(), 0);

    w.PlateLists->edtFind->setText(QStringLiteral("XYZ"));
    // XYZ100 lives only in the shared list, so in the group the filter shows 0 of its 3 entries.
    EXPECT_EQ(f->shownCount(), 0);
    EXPECT_EQ(w.PlateLists->PageControlPlateList->tabText(1), QStringLiteral("White list (0 of 3)"));
}

TEST_F(GroupsWindowTest, TheDeviceEditorsGroupFieldMakesAGroupAndSetsTheDevicesGroup)
{
    TFormMain& w = openWithGroups();
    WindowWorkspace& ws = w.workspace();
    QComboBox* group = w.PanelRight->EditGroup;
    // The existing groups are offered.
    QStringList offered;
    for (int i = 0; i < group->count(); ++i)
        offered.append(group->itemText(i));
    // The empty first item means no group; the existing groups follow it.
    EXPECT_EQ(offered, (QStringList{"", "Staff", "Visitors"}));

    w.PanelRight->EditHost->setText(QStringLiteral("cam-new"));
    w.PanelRight->EditUsername->setText(QStringLiteral("admin"));
    w.PanelRight->EditPassword->setText(QStringLiteral("pw"));
    // A name that is not offered yet is typed into the field. Adding the device creates the group
    // Delivery and puts cam-new in it.
    group->setCurrentText(QStringLiteral("Delivery"));
    w.PanelRight->btnHostAdd->click();
    EXPECT_EQ(ws.groupNames(), (QStringList{"Delivery", "Staff", "Visitors"}));
    EXPECT_EQ(ws.deviceGroup(QStringLiteral("cam-new")), QStringLiteral("Delivery"));
    EXPECT_EQ(chooserItems(w), (QStringList{"All cameras", "Delivery", "Staff", "Visitors"}));
    // After a successful add the group field is cleared, like the rest of the device editor.
    EXPECT_TRUE(group->currentText().isEmpty());

    // The device list's group column shows each device's group.
    const int row = hosts().findItem(QStringLiteral("cam-new"), 0);
    ASSERT_GE(row, 0);
    EXPECT_EQ(hosts().headerData(ShownListModel::kGroupColumn, Qt::Horizontal).toString(), QStringLiteral("group"));
    EXPECT_EQ(hosts().data(hosts().index(row, ShownListModel::kGroupColumn)).toString(), QStringLiteral("Delivery"));
    const int x = hosts().findItem(QStringLiteral("cam-x"), 0);
    // A device in no group shows an empty group column.
    EXPECT_EQ(hosts().data(hosts().index(x, ShownListModel::kGroupColumn)).toString(), QString());

    // Choosing the device shows its group; another existing group moves it there.
    hosts().deselectAll();
    // Selecting exactly this device loads its group into the editor's group field.
    hosts().setSelected(row, true);
    EXPECT_EQ(group->currentText(), QStringLiteral("Delivery"));
    w.PanelRight->EditPassword->setText(QStringLiteral("pw"));
    // "staff" matches the existing Staff ignoring case. The device gets the stored spelling, and
    // no fourth group is made.
    group->setCurrentText(QStringLiteral("staff"));  // the group as spelled is found ignoring case
    w.PanelRight->btnHostAdd->click();
    EXPECT_EQ(ws.deviceGroup(QStringLiteral("cam-new")), QStringLiteral("Staff"));
    EXPECT_EQ(ws.groupNames(), (QStringList{"Delivery", "Staff", "Visitors"}));

    // Undo takes it back to the new group, and once more takes the device and that group away.
    w.Actions->mnuUndo->trigger();
    EXPECT_EQ(ws.deviceGroup(QStringLiteral("cam-new")), QStringLiteral("Delivery"));
    w.Actions->mnuUndo->trigger();
    EXPECT_LT(hosts().findItem(QStringLiteral("cam-new"), 0), 0);
    EXPECT_EQ(ws.groupNames(), (QStringList{"Staff", "Visitors"}));
    EXPECT_EQ(chooserItems(w), (QStringList{"All cameras", "Staff", "Visitors"}));
}

TEST_F(GroupsWindowTest, AGroupNameNotAllowedIsRefusedBeforeTheDeviceIsAdded)
{
    TFormMain& w = openWithGroups();
    // One name holds a tab and the other the C1 control U+0085. The test expects both to be
    // refused before anything is added.
    const QString names[] = {QStringLiteral("Gate\tB"), QStringLiteral("Gate") + QChar(0x85) + u'B'};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        w.PanelRight->EditHost->setText(QStringLiteral("cam-bad"));
        w.PanelRight->EditUsername->setText(QStringLiteral("admin"));
        w.PanelRight->EditPassword->setText(QStringLiteral("pw"));
        w.PanelRight->EditGroup->setCurrentText(name);
        w.PanelRight->btnHostAdd->click();
        EXPECT_LT(hosts().findItem(QStringLiteral("cam-bad"), 0), 0);
        EXPECT_EQ(w.workspace().groupNames(), (QStringList{"Staff", "Visitors"}));
        // The status bar must show exactly GroupNameProblem for the name. The next check keeps
        // this from passing on two empty strings.
        EXPECT_EQ(w.StatusBar1->currentMessage(), GroupNameProblem(name));
        EXPECT_FALSE(w.StatusBar1->currentMessage().isEmpty());
        // What was typed stays, to be put right.
        EXPECT_EQ(w.PanelRight->EditHost->text(), QStringLiteral("cam-bad"));
    }
}

TEST_F(GroupsWindowTest, TheGroupsDialogRenamesAndItsDevicesFollow)
{
    TFormMain& w = openWithGroups();
    WindowWorkspace& ws = w.workspace();
    groupList(QStringLiteral("Staff"), 1).append(QStringLiteral("STAFF1"), QString());
    ASSERT_TRUE(w.Groups->chooseListSet(QStringLiteral("Staff")));
    AccessListModel* staffWhite = &groupList(QStringLiteral("Staff"), 1);
    bool shown = false;
    // The hook runs against the open dialog. The shown flag proves it ran, because a hook that is
    // never called would pass every check inside it.
    w.Groups->groupsDialogHook = [&](GroupsDialog& d) {
        shown = true;
        ASSERT_EQ(d.lstGroups->topLevelItemCount(), 2);
        const QTreeWidgetItem* staff = d.lstGroups->topLevelItem(0);
        EXPECT_EQ(staff->text(0), QStringLiteral("Staff"));
        // Staff holds one device (cam-s) and one entry (STAFF1).
        EXPECT_EQ(staff->text(1), QStringLiteral("1"));  // devices
        EXPECT_EQ(staff->text(2), QStringLiteral("1"));  // entries
        ASSERT_TRUE(d.choose(QStringLiteral("Staff")));
        d.EditGroupName->setText(QStringLiteral("Crew"));
        d.btnGroupRename->click();
        EXPECT_EQ(d.lstGroups->topLevelItem(0)->text(0), QStringLiteral("Crew"));
        // After the rename the dialog keeps the renamed group chosen under its new name.
        EXPECT_EQ(d.chosenGroup(), QStringLiteral("Crew"));
    };
    w.Actions->mnuHostGroups->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(ws.groupNames(), (QStringList{"Crew", "Visitors"}));
    EXPECT_EQ(ws.deviceGroup(QStringLiteral("cam-s")), QStringLiteral("Crew"));
    // The same lists under the new name, still shown.
    EXPECT_EQ(&groupList(QStringLiteral("Crew"), 1), staffWhite);
    EXPECT_EQ(ws.shownGroup(), QStringLiteral("Crew"));
    EXPECT_EQ(w.PlateLists->ListsFor->cbListsFor->currentText(), QStringLiteral("Crew"));
    EXPECT_EQ(chooserItems(w), (QStringList{"All cameras", "Crew", "Visitors"}));
    const int s = hosts().findItem(QStringLiteral("cam-s"), 0);
    EXPECT_EQ(hosts().data(hosts().index(s, ShownListModel::kGroupColumn)).toString(), QStringLiteral("Crew"));

    // A single undo reverts the whole rename: the group name, the device's group and the shown
    // group.
    w.Actions->mnuUndo->trigger();
    EXPECT_EQ(ws.groupNames(), (QStringList{"Staff", "Visitors"}));
    EXPECT_EQ(ws.deviceGroup(QStringLiteral("cam-s")), QStringLiteral("Staff"));
    EXPECT_EQ(ws.shownGroup(), QStringLiteral("Staff"));
}

TEST_F(GroupsWindowTest, DeletingAGroupWithEntriesAsksAndUndoBringsItBack)
{
    TFormMain& w = openWithGroups();
    WindowWorkspace& ws = w.workspace();
    groupList(QStringLiteral("Staff"), 0).append(QStringLiteral("W1"), QStringLiteral("11"));
    groupList(QStringLiteral("Staff"), 1).append(QStringLiteral("STAFF1"), QString());
    groupList(QStringLiteral("Staff"), 1).append(QStringLiteral("STAFF2"), QString());
    ASSERT_TRUE(w.Groups->chooseListSet(QStringLiteral("Staff")));
    // A step on the group's list before the delete: it must still undo after the group is back.
    addPlate(w, 1, QStringLiteral("STAFF3"));
    AccessListModel* staffWhite = &groupList(QStringLiteral("Staff"), 1);

    // Answered No: nothing happens.
    prompts.answer = false;
    EXPECT_FALSE(w.Groups->deleteGroup(QStringLiteral("Staff")));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("confirm"));
    const QString question = prompts.shown[0].text;
    EXPECT_TRUE(question.contains(QStringLiteral("\"Staff\""))) << question.toStdString();
    // Four entries are counted across the group's pages: W1 on page 0, and STAFF1, STAFF2 and
    // STAFF3 on page 1.
    EXPECT_TRUE(question.contains(QStringLiteral("4 entries"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("1 device"))) << question.toStdString();
    EXPECT_EQ(ws.groupNames(), (QStringList{"Staff", "Visitors"}));

    prompts.answer = true;
    // The delete is now done through the dialog's button with the question answered Yes.
    w.Groups->groupsDialogHook = [&](GroupsDialog& d) {
        ASSERT_TRUE(d.choose(QStringLiteral("Staff")));
        d.btnGroupDelete->click();
        ASSERT_EQ(d.lstGroups->topLevelItemCount(), 1);
        EXPECT_EQ(d.lstGroups->topLevelItem(0)->text(0), QStringLiteral("Visitors"));
    };
    w.Actions->mnuHostGroups->trigger();
    EXPECT_EQ(ws.groupNames(), QStringList{"Visitors"});
    EXPECT_TRUE(ws.deviceGroup(QStringLiteral("cam-s")).isEmpty());
    // The pages went back to the shared lists.
    EXPECT_TRUE(ws.shownGroup().isEmpty());
    EXPECT_EQ(w.PlateLists->binder(1)->model(), &ws.whiteList());
    EXPECT_EQ(chooserItems(w), (QStringList{"All cameras", "Visitors"}));
    EXPECT_EQ(w.Actions->mnuUndo->text(), QStringLiteral("Undo Delete group Staff"));

    w.Actions->mnuUndo->trigger();
    EXPECT_EQ(ws.groupNames(), (QStringList{"Staff", "Visitors"}));
    EXPECT_EQ(ws.deviceGroup(QStringLiteral("cam-s")), QStringLiteral("Staff"));
    // The restored group gets back the same list object, so the undo step from before the delete
    // still targets it.
    EXPECT_EQ(&groupList(QStringLiteral("Staff"), 1), staffWhite);
    EXPECT_EQ(plates(groupList(QStringLiteral("Staff"), 1)), (QStringList{"STAFF1", "STAFF2", "STAFF3"}));
    EXPECT_EQ(plates(groupList(QStringLiteral("Staff"), 0)), QStringList{"W1"});
    EXPECT_EQ(ws.shownGroup(), QStringLiteral("Staff"));
    // The older step still works on the group's list.
    w.Actions->mnuUndo->trigger();
    EXPECT_EQ(plates(groupList(QStringLiteral("Staff"), 1)), (QStringList{"STAFF1", "STAFF2"}));
}

TEST_F(GroupsWindowTest, AnEmptyGroupIsDeletedWithoutAQuestion)
{
    TFormMain& w = openWithGroups();
    // Visitors still holds cam-v but has no entries, and it is deleted without any prompt.
    EXPECT_TRUE(w.Groups->deleteGroup(QStringLiteral("Visitors")));
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(w.workspace().groupNames(), QStringList{"Staff"});
}

TEST_F(GroupsWindowTest, CheckListsReportsWhatAGroupsCamerasSeeOnBothListsOnceMerged)
{
    TFormMain& w = openWithGroups();
    WindowWorkspace& ws = w.workspace();
    ws.whiteList().append(QStringLiteral("FRIEND1"), QString());
    ws.blackList().append(QStringLiteral("ENEMY1"), QString());
    // Staff: the shared white FRIEND1 is on its black list; its white ENEMY-1 on the shared black.
    groupList(QStringLiteral("Staff"), 2).append(QStringLiteral("friend1"), QString());
    groupList(QStringLiteral("Staff"), 1).append(QStringLiteral("OTHER"), QString());
    groupList(QStringLiteral("Staff"), 1).append(QStringLiteral("ENEMY-1"), QString());
    // Visitors: nothing crosses.
    groupList(QStringLiteral("Visitors"), 1).append(QStringLiteral("GUEST1"), QString());

    std::vector<QStringList> lines;
    w.ListChecks->checkListsHook = [&](CheckListsDialog& dialog) {
        int enemy = -1;
        const int count = dialog.lstFindings->topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            const QTreeWidgetItem* item = dialog.lstFindings->topLevelItem(i);
            // Rows for the device list are skipped, so only list findings are collected.
            if (item->text(2) == QStringLiteral("Device list"))
                continue;  // the devices' own findings (plain http)
            lines.push_back({item->text(0), item->text(1), item->text(2), item->text(3)});
            if (item->text(1) == QStringLiteral("ENEMY-1"))
                enemy = i;
        }
        // The summary count includes the skipped device findings, since it uses the full item
        // count.
        EXPECT_EQ(dialog.lblSummary->text(),
            QStringLiteral("%1 findings. Double-click a line to select its entries.").arg(count));
        // Activating the ENEMY-1 line should switch to the set that holds it and select the entry
        // there.
        dialog.activateLine(enemy);
    };
    w.Actions->mnuPlateCheckLists->trigger();
    ASSERT_EQ(lines.size(), 2u);
    // The last column matches each entry's 1-based position in its list. FRIEND1 is the first
    // shared white entry; ENEMY-1 is the second entry of Staff's white list, after OTHER.
    EXPECT_EQ(lines[0], (QStringList{"On white and black list once merged", "FRIEND1", "White list", "1"}));
    EXPECT_EQ(
        lines[1], (QStringList{"On white and black list once merged", "ENEMY-1", "White list of group Staff", "2"}));
    // The line's entry is shown selected in the set that holds it.
    EXPECT_EQ(ws.shownGroup(), QStringLiteral("Staff"));
    EXPECT_EQ(w.PlateLists->PageControlPlateList->currentIndex(), 1);
    // Selected rows are 0-based: ENEMY-1 is row 1 in Staff's white list.
    EXPECT_EQ(groupList(QStringLiteral("Staff"), 1).selectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(ws.whiteList().selectedCount(), 0);
}

TEST_F(GroupsWindowTest, CheckListsChecksTheChosenSet)
{
    TFormMain& w = openWithGroups();
    WindowWorkspace& ws = w.workspace();
    // The shared white list has DUP1 twice and Visitors page 3 has TWICE twice. With Visitors
    // chosen, only TWICE may be reported.
    ws.whiteList().append(QStringLiteral("DUP1"), QString());
    ws.whiteList().append(QStringLiteral("DUP1"), QString());
    groupList(QStringLiteral("Visitors"), 3).append(QStringLiteral("TWICE"), QString());
    groupList(QStringLiteral("Visitors"), 3).append(QStringLiteral("TWICE"), QString());
    ASSERT_TRUE(w.Groups->chooseListSet(QStringLiteral("Visitors")));
    QStringList plates;
    w.ListChecks->checkListsHook = [&](CheckListsDialog& dialog) {
        for (int i = 0; i < dialog.lstFindings->topLevelItemCount(); ++i)
            if (dialog.lstFindings->topLevelItem(i)->text(2) != QStringLiteral("Device list"))
                plates.append(dialog.lstFindings->topLevelItem(i)->text(1));
    };
    w.Actions->mnuPlateCheckLists->trigger();
    EXPECT_EQ(plates, QStringList{"TWICE"});
}

TEST_F(GroupsWindowTest, AGroupMadeInTheWindowIsThereAgainAfterARestart)
{
    {
        // The first window makes the group through the device editor and adds an entry to the
        // group's page 2. Closing and resetting the form ends that window before a new one is
        // opened.
        TFormMain& w = open();
        w.PanelRight->EditHost->setText(QStringLiteral("cam-gate"));
        w.PanelRight->EditUsername->setText(QStringLiteral("admin"));
        w.PanelRight->EditPassword->setText(QStringLiteral("pw"));
        w.PanelRight->EditGroup->setCurrentText(QStringLiteral("Gate"));
        w.PanelRight->btnHostAdd->click();
        ASSERT_TRUE(w.Groups->chooseListSet(QStringLiteral("Gate")));
        addPlate(w, 2, QStringLiteral("BLOCKED1"));
        w.close();
        form.reset();
    }
    // The reopened window must rebuild the group, the device's group and the group's lists from
    // what was saved.
    TFormMain& w = open();
    EXPECT_EQ(chooserItems(w), (QStringList{"All cameras", "Gate"}));
    EXPECT_EQ(w.workspace().deviceGroup(QStringLiteral("cam-gate")), QStringLiteral("Gate"));
    ASSERT_TRUE(w.Groups->chooseListSet(QStringLiteral("Gate")));
    // With Gate chosen, page 2 holds the entry, while the shared black list stays empty.
    EXPECT_EQ(plates(list(2)), QStringList{"BLOCKED1"});
    EXPECT_EQ(plates(w.workspace().blackList()), QStringList{});
}
