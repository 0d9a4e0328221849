// Reaching the menus from the keyboard keeps the selection of the list the focus came from.
#include "MainWindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeView>

namespace {

// Polls for up to 2000 ms until some popup is active, then returns it as a QMenu; the result is
// null when nothing opened in time or the popup is not a QMenu, which the caller asserts against.
QMenu* waitForPopup()
{
    QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Closes whichever popup is active until none is left, so stacked popups all go; processEvents
// then lets the closing take effect before the next key is sent.
void closePopups()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QApplication::processEvents();
}

}  // namespace

// The "&" marks the letter Alt opens each menu with; the Alt+F and Alt+P cases in the next test
// depend on "&File" and "&Plates".
TEST_F(MainWindowTest, MenuTitlesCarryMnemonics)
{
    TFormMain& w = open();
    EXPECT_EQ(w.Menus->mnuFile->title(), QStringLiteral("&File"));
    EXPECT_EQ(w.Menus->mnuTransfer->title(), QStringLiteral("&Transfer"));
    EXPECT_EQ(w.Menus->mnuPlate->title(), QStringLiteral("&Plates"));
    EXPECT_EQ(w.Menus->mnuHost->title(), QStringLiteral("&Devices"));
    EXPECT_EQ(w.Menus->mnuEdit->title(), QStringLiteral("&Edit"));
    EXPECT_EQ(w.Menus->mnuHelp->title(), QStringLiteral("&Help"));
}

TEST_F(MainWindowTest, ReachingTheMenusFromTheKeyboardKeepsTheListSelection)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    // F10 and Alt+F are expected to open the File menu and Alt+P the Plates menu, as the menu
    // check after the key press asserts.
    const Case cases[] = {
        {"F10", Qt::Key_F10, Qt::NoModifier},
        {"Alt+F", Qt::Key_F, Qt::AltModifier},
        {"Alt+P", Qt::Key_P, Qt::AltModifier},
    };
    TFormMain& w = open();
    AccessListModel& plates = list(0);
    plates.append(QStringLiteral("AA11"), QStringLiteral("1"));
    plates.append(QStringLiteral("BB22"), QStringLiteral("2"));
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test platform leaves a closed menu as the active window.
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.PlateLists->PlateList1->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(w.PlateLists->PlateList1->hasFocus());
        // Both rows are selected and UpdateUI runs before the key, so the delete-selection action
        // starts enabled; it must still be enabled once the menu is open.
        plates.selectAll();
        w.UpdateUI();

        // The key goes to the list itself, so the focus leaves the list for the menu, which is the
        // moment its selection must survive.
        QTest::keyClick(w.PlateLists->PlateList1, Qt::Key(c.key), c.modifiers);
        QMenu* menu = waitForPopup();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu, c.key == Qt::Key_P ? w.Menus->mnuPlate : w.Menus->mnuFile);
        EXPECT_EQ(plates.selectedCount(), 2);
        EXPECT_TRUE(w.Actions->mnuPlateDeleteSelection->isEnabled());
        // Escape goes back to the menu bar, a second one back to the list.
        QTest::keyClick(menu, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(plates.selectedCount(), 2);
        // Any popup still open is closed first, so the second Escape reaches the menu bar rather
        // than a leftover menu.
        closePopups();
        QTest::keyClick(w.Menus->MainMenu1, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(plates.selectedCount(), 2);
        // The view's selection model is checked as well as the model's own count; both must still
        // hold the two rows.
        EXPECT_EQ(w.PlateLists->PlateList1->selectionModel()->selectedRows().size(), 2);
    }
}

TEST_F(MainWindowTest, TheMenuBarTakingTheFocusIsNotLeavingTheList)
{
    // What Alt does where the style lets it: the menu bar takes the focus for the keyboard.
    TFormMain& w = open();
    list(0).append(QStringLiteral("AA11"), QStringLiteral("1"));
    list(0).setSelected(0, true);
    // A synthetic focus-out carrying MenuBarFocusReason stands in for the style giving the menu
    // bar the focus; the single selected row must stay selected.
    QFocusEvent out(QEvent::FocusOut, Qt::MenuBarFocusReason);
    QCoreApplication::sendEvent(w.PlateLists->PlateList1, &out);
    EXPECT_EQ(list(0).selectedCount(), 1);
}
