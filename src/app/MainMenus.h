#pragma once
// The menu bar and the two popup menus, declared once in the order the operator sees them; each
// item is one of the window's actions (MainActions), so a command and its popup twin are one.

#include <QObject>

class MainActions;
class QMainWindow;
class QMenu;
class QMenuBar;
class QShortcut;

class MainMenus : public QObject
{
    Q_OBJECT
public:
    // offerTakeOver: the File menu ends with "Take over the state folder" (a window that could not
    // take the state folder at start-up).
    MainMenus(QMainWindow* window, const MainActions& actions, bool offerTakeOver);

    QMenuBar* MainMenu1 = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuTransfer = nullptr;
    QMenu* mnuPlate = nullptr;
    QMenu* mnuHost = nullptr;
    QMenu* mnuOptions = nullptr;
    QMenu* mnuHelp = nullptr;
    // The access lists' popup and the device list's.
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    // Ctrl+N, the File menu's own key: it only refreshes the command states.
    QShortcut* FileMenuShortcut = nullptr;
};
