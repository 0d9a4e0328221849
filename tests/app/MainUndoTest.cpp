// Undo and redo in the window: menu texts, keys, and the save state in the status bar.
#include "MainWindowFixture.h"
#include "lists/AccessListModel.h"
#include "storage/AutoSaver.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QUndoStack>

namespace {

// The adds and the clear are three separate steps, so the text of each menu item follows the step
// it would undo or redo. Three undos go back to the empty list, and two redos stop just before the
// clear.
TEST_F(MainWindowTest, UndoAndRedoNameTheStepAndRestoreTheRows)
{
    TFormMain& w = open();
    ASSERT_NE(w.Actions->mnuUndo, nullptr);
    // A fresh window has nothing on its stack, so Undo starts disabled.
    EXPECT_FALSE(w.Actions->mnuUndo->isEnabled());
    EXPECT_EQ(w.Actions->mnuUndo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_TRUE(w.Actions->mnuRedo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Y"))));
    EXPECT_TRUE(w.Actions->mnuRedo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))));

    w.Plates->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("7"), true);
    // The same plate again updates its row rather than adding one, yet it is its own step: after
    // the clear is undone there is one row, and a second undo turns its cell back from 8 to 7.
    w.Plates->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("8"), true);
    EXPECT_EQ(w.Actions->mnuUndo->text(), QStringLiteral("Undo Add or update in Wiegand match list"));
    // The clear is checked on list(0), so page 0 is made current and the window refreshed before
    // it runs.
    w.PlateLists->PageControlPlateList->setCurrentIndex(0);
    w.UpdateUI();
    w.Plates->mnuPlateClearListClick();
    EXPECT_EQ(list(0).count(), 0);
    EXPECT_EQ(w.Actions->mnuUndo->text(), QStringLiteral("Undo Delete all in Wiegand match list"));

    w.Actions->mnuUndo->trigger();
    ASSERT_EQ(list(0).count(), 1);
    EXPECT_EQ(list(0).cell(0, 2), QStringLiteral("8"));
    w.Actions->mnuUndo->trigger();
    EXPECT_EQ(list(0).cell(0, 2), QStringLiteral("7"));
    w.Actions->mnuUndo->trigger();
    EXPECT_EQ(list(0).count(), 0);
    // The first redo adds AB12 with 7, the second updates it to 8, and the clear is left as the
    // next step to redo.
    w.Actions->mnuRedo->trigger();
    w.Actions->mnuRedo->trigger();
    EXPECT_EQ(list(0).cell(0, 2), QStringLiteral("8"));
    EXPECT_EQ(w.Actions->mnuRedo->text(), QStringLiteral("Redo Delete all in Wiegand match list"));
}

// A change starts a delayed save, and when it ends the status label is updated and the list file
// is on disk.
TEST_F(MainWindowTest, ChangesAreSavedSoonAndTheStatusBarSaysSo)
{
    TFormMain& w = open();
    ASSERT_NE(w.Saving->autoSaver(), nullptr);
    ASSERT_NE(w.StatusBar1->lblSaveState, nullptr);
    // A short delay makes the save follow the change quickly. The spy is made before the change,
    // so the finished signal cannot come before anything listens.
    w.Saving->autoSaver()->setDelay(10);
    QSignalSpy finished(w.Saving->autoSaver(), &AutoSaver::saveFinished);
    w.Plates->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("7"), false);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(w.StatusBar1->lblSaveState->text().startsWith(QStringLiteral("All changes saved at ")))
        << w.StatusBar1->lblSaveState->text().toStdString();
    QFile f(stateFolder() + QStringLiteral("KOVA_List.lst"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One row: the plate and its Wiegand number separated by ';', ended by CRLF.
    EXPECT_EQ(f.readAll(), QByteArray("AB12;7\r\n"));
}

}  // namespace
