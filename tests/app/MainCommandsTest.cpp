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
void keyRelease(QWidget* w, int key)
{
    QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
}  // namespace

TEST_F(MainWindowTest, ThreeDevicesWithoutSelectionAreAllSelectedByARefresh)
{
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"));
    addHost(QStringLiteral("cam2"));
    addHost(QStringLiteral("cam3"));
    hosts().deselectAll();
    w.EditHost->setText(QStringLiteral("x"));
    w.EditUsername->setText(QStringLiteral("y"));
    w.DoUpdateUI();
    EXPECT_EQ(hosts().selectedCount(), 3);
    EXPECT_TRUE(w.EditHost->text().isEmpty());
    EXPECT_TRUE(w.EditUsername->text().isEmpty());
    EXPECT_TRUE(w.mnuSend->isEnabled());
    EXPECT_TRUE(w.btnSend->isEnabled());
    EXPECT_FALSE(w.mnuReceive->isEnabled());
    EXPECT_FALSE(w.btnReceive->isEnabled());
    EXPECT_FALSE(w.mnuHostBrowse->isEnabled());
    EXPECT_FALSE(w.popHostBrowse->isEnabled());
    // The view shows what the model holds.
    EXPECT_EQ(w.HostList1->selectionModel()->selectedRows().size(), 3);
}

TEST_F(MainWindowTest, WithoutDevicesTheDeviceCommandsAreDisabled)
{
    TFormMain& w = open();
    w.UpdateUI();
    for (QAction* a : {w.mnuSend, w.mnuReceive, w.mnuHostBrowse, w.popHostBrowse, w.mnuHostDeleteSelection,
             w.popHostDeleteSelection, w.mnuHostClear, w.popHostClear})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(w.btnSend->isEnabled());
    EXPECT_FALSE(w.btnReceive->isEnabled());
    EXPECT_TRUE(w.Selectall1->isEnabled());
    EXPECT_TRUE(w.popHostSelectAll->isEnabled());
}

TEST_F(MainWindowTest, DeleteInTheDeviceListRemovesTheSelectedAndSelectsTheRest)
{
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"));
    addHost(QStringLiteral("cam2"));
    addHost(QStringLiteral("cam3"));
    hosts().deselectAll();
    hosts().setSelected(1, true);
    keyRelease(w.HostList1, Qt::Key_Delete);
    ASSERT_EQ(hosts().count(), 2);
    EXPECT_EQ(hosts().cell(0, 0), QStringLiteral("cam1"));
    EXPECT_EQ(hosts().cell(1, 0), QStringLiteral("cam3"));
    EXPECT_EQ(hosts().selectedCount(), 2);
    EXPECT_TRUE(prompts.shown.empty());  // no question asked
}

TEST_F(MainWindowTest, TheEditorPageFollowsTheListPage)
{
    TFormMain& w = open();
    ASSERT_EQ(w.PageControlPlateList->currentIndex(), 0);
    EXPECT_TRUE(w.PageControlEditPlate->isTabVisible(0));
    EXPECT_FALSE(w.PageControlEditPlate->isTabVisible(1));
    EXPECT_EQ(w.PageControlEditPlate->currentWidget(), w.tsEditPlateWieg);

    w.PageControlPlateList->setCurrentIndex(1);
    EXPECT_FALSE(w.PageControlEditPlate->isTabVisible(0));
    EXPECT_TRUE(w.PageControlEditPlate->isTabVisible(1));
    EXPECT_EQ(w.PageControlEditPlate->currentWidget(), w.tsEditPlateList);
    EXPECT_EQ(w.GetActiveList(), &list(1));

    w.PageControlPlateList->setCurrentIndex(0);
    EXPECT_EQ(w.PageControlEditPlate->currentWidget(), w.tsEditPlateWieg);
}

TEST_F(MainWindowTest, AnEmptyListDisablesTheSixPlateCommandsInBothMenus)
{
    TFormMain& w = open();
    w.PageControlPlateList->setCurrentIndex(1);
    for (QAction* a :
        {w.mnuPlateDeleteSelection, w.mnuPlateDeleteDuplicates, w.mnuPlateClearList, w.mnuPlateRemoveSpaces,
            w.mnuPlateInsertSpaces, w.mnuPlateUppercase, w.popPlateDeleteSelection, w.popPlateDeleteDuplicates,
            w.popPlateClearList, w.popPlateRemoveSpaces, w.popPlateInsertSpaces, w.popPlateUppercase})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(w.mnuFileNew->isEnabled());

    // One entry enables the list commands; "Delete selected" needs a selected one.
    form->AddOrUpdatePlate(&list(1), QStringLiteral("AB12"), QString(), false);
    w.DoUpdateUI();
    EXPECT_TRUE(w.mnuPlateDeleteDuplicates->isEnabled());
    EXPECT_TRUE(w.popPlateUppercase->isEnabled());
    EXPECT_FALSE(w.mnuPlateDeleteSelection->isEnabled());
}

TEST_F(MainWindowTest, LeavingAListClearsItsSelectionAndKeepsTheLowerRowInTheEditor)
{
    TFormMain& w = open();
    AccessListModel& plates = list(0);
    plates.append(QStringLiteral("AA11"), QStringLiteral("1"));
    plates.append(QStringLiteral("BB22"), QStringLiteral("2"));
    plates.append(QStringLiteral("CC33"), QStringLiteral("3"));
    // Selected through the view, as clicks would.
    w.PlateList1->selectionModel()->select(plates.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.PlateList1->selectionModel()->select(plates.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(plates.selectedCount(), 2);
    w.EditPlate->setText(QStringLiteral("AA11"));
    w.UpdateUI();
    ASSERT_TRUE(w.mnuPlateDeleteSelection->isEnabled());

    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w.PlateList1, &out);
    EXPECT_EQ(plates.selectedCount(), 0);
    EXPECT_TRUE(w.PlateList1->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(w.mnuPlateDeleteSelection->isEnabled());
    EXPECT_EQ(w.EditPlate->text(), QStringLiteral("CC33"));
    EXPECT_EQ(w.EditNumber->text(), QStringLiteral("3"));
}

TEST_F(MainWindowTest, OpeningAPopupMenuIsNotLeavingTheList)
{
    TFormMain& w = open();
    list(0).append(QStringLiteral("AA11"), QStringLiteral("1"));
    list(0).setSelected(0, true);
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(w.PlateList1, &out);
    EXPECT_EQ(list(0).selectedCount(), 1);
}

TEST_F(MainWindowTest, DeleteInAnAccessListDeletesItsSelectedRows)
{
    TFormMain& w = open();
    AccessListModel& plates = list(0);
    plates.append(QStringLiteral("AA11"), QStringLiteral("1"));
    plates.append(QStringLiteral("BB22"), QStringLiteral("2"));
    plates.setSelected(0, true);
    w.UpdateUI();
    keyRelease(w.PlateList1, Qt::Key_Delete);
    ASSERT_EQ(plates.count(), 1);
    EXPECT_EQ(plates.cell(0, 1), QStringLiteral("BB22"));
    EXPECT_FALSE(w.mnuPlateDeleteSelection->isEnabled());
    // Other keys do nothing there.
    plates.setSelected(0, true);
    keyRelease(w.PlateList1, Qt::Key_Backspace);
    EXPECT_EQ(plates.count(), 1);
}

TEST_F(MainWindowTest, MenusCarryTheirCaptionsInOrder)
{
    TFormMain& w = open();
    auto captions = [](QMenu* m) {
        QStringList out;
        for (QAction* a : m->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    EXPECT_EQ(captions(w.mnuFile), (QStringList{"New", "-", "Open", "Save as ...", "-", "Import", "-", "E&xit"}));
    EXPECT_EQ(captions(w.mnuHost),
        (QStringList{
            "Open in browser", "-", "Select all", "Select failed devices", "-", "Delete selected", "Delete all"}));
    EXPECT_EQ(captions(w.PopupMenu2),
        (QStringList{
            "Open in browser", "-", "Select all", "Select failed devices", "-", "Delete all", "Delete selected"}));
    EXPECT_EQ(captions(w.mnuHelp), (QStringList{"Transfer log", "About ..."}));
    EXPECT_EQ(captions(w.PopupMenu1),
        (QStringList{"Delete selected", "Delete duplicates", "Delete all", "-", "Remove spaces", "Insert spaces", "-",
            "To upper case"}));
    EXPECT_EQ(w.mnuFileOpen->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(w.mnuFileSave->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(w.Selectall1->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
}

TEST_F(MainWindowTest, NewAnsweredNoKeepsTheListAndYesEmptiesOnlyTheActiveOne)
{
    TFormMain& w = open();
    list(0).append(QStringLiteral("AA11"), QStringLiteral("1"));
    list(1).append(QStringLiteral("BB22"), QString());
    w.PageControlPlateList->setCurrentIndex(1);
    prompts.answer = false;
    w.mnuFileNew->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Clear list ?"));
    EXPECT_EQ(list(1).count(), 1);
    prompts.answer = true;
    w.mnuFileNew->trigger();
    EXPECT_EQ(list(1).count(), 0);
    EXPECT_EQ(list(0).count(), 1);
    EXPECT_FALSE(w.mnuPlateClearList->isEnabled());
}

TEST_F(MainWindowTest, OpeningTheFileMenuOnlyRefreshes)
{
    TFormMain& w = open();
    list(0).append(QStringLiteral("AA11"), QStringLiteral("1"));
    ASSERT_FALSE(w.mnuPlateClearList->isEnabled());
    emit w.mnuFile->aboutToShow();
    EXPECT_TRUE(w.mnuPlateClearList->isEnabled());
    EXPECT_EQ(list(0).count(), 1);

    // Ctrl+N is the File menu's shortcut: a refresh, not "New".
    list(0).append(QStringLiteral("BB22"), QStringLiteral("2"));
    list(0).setSelected(1, true);
    w.show();
    w.activateWindow();
    w.EditPlate->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(w.mnuPlateDeleteSelection->isEnabled());
    QTest::keyClick(w.EditPlate, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(w.mnuPlateDeleteSelection->isEnabled());
    EXPECT_EQ(list(0).count(), 2);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(MainWindowTest, CtrlASelectsAllDevicesEvenFromAnEdit)
{
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"));
    addHost(QStringLiteral("cam2"));
    hosts().deselectAll();
    hosts().setSelected(0, true);
    w.show();
    w.activateWindow();
    w.EditPlate->setFocus();
    w.EditPlate->setText(QStringLiteral("AB12"));
    QApplication::processEvents();
    ASSERT_TRUE(w.EditPlate->hasFocus());
    QTest::keyClick(w.EditPlate, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(hosts().selectedCount(), 2);
    EXPECT_FALSE(w.EditPlate->hasSelectedText());
}

TEST_F(MainWindowTest, EnterOnAButtonPressesThatButton)
{
    TFormMain& w = open();
    w.show();
    w.activateWindow();
    w.EditPlate->setText(QStringLiteral("AB12"));
    w.EditNumber->setText(QStringLiteral("5"));
    w.EditHost->setText(QStringLiteral("cam1"));
    w.EditUsername->setText(QStringLiteral("admin"));
    w.EditPassword->setText(QStringLiteral("pw"));
    w.btnHostAdd->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(w.btnHostAdd->hasFocus());
    QTest::keyClick(w.btnHostAdd, Qt::Key_Return);
    EXPECT_EQ(hosts().count(), 1);
    EXPECT_EQ(list(0).count(), 0);

    // Anywhere else, Enter presses the shown plate editor's button.
    QTest::keyClick(w.EditHost, Qt::Key_Return);
    EXPECT_EQ(list(0).count(), 1);
}
