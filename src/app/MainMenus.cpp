/*
 * Lays out the menu bar, its seven menus and the two popup menus from the window's existing
 * actions. Each popup reuses the actions of its bar menu, so enabling, checking and triggering are
 * shared between the two. Items come in as one list that mixes actions with named separators,
 * which fill() tells apart. Two window-level shortcuts are added as well: Ctrl+N and F10. A
 * MainActions object must already exist, because its fields are read here.
 */
#include "app/MainMenus.h"

#include "app/MainActions.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>

#include <initializer_list>

namespace {

// An action, or a separator with its name.
struct Item {
    // The implicit constructors let one braced list mix QAction pointers and string literals.
    Item(QAction* a)
        : action(a)
    {}
    // A string literal picks this constructor and marks a separator; the text becomes its
    // objectName and is never displayed.
    Item(const char* separator)
        : separator(separator)
    {}
    QAction* action = nullptr;
    const char* separator = nullptr;
};

void fill(QMenu* menu, std::initializer_list<Item> items)
{
    for (const Item& item : items) {
        if (item.action)
            menu->addAction(item.action);
        else
            menu->addSeparator()->setObjectName(QLatin1String(item.separator));
    }
}

// Menus appear on the bar in the order of these calls: File, Edit, Transfer, Plates, Devices,
// Options, Help.
QMenu* menu(QMenuBar* bar, const char* name, const QString& title)
{
    QMenu* m = bar->addMenu(title);
    m->setObjectName(QLatin1String(name));
    return m;
}

}  // namespace

MainMenus::MainMenus(QMainWindow* window, const MainActions& a, bool offerTakeOver)
    : QObject(window)
{
    setObjectName(QStringLiteral("Menus"));
    // The window's own menu bar is used; QMainWindow creates it on first access.
    MainMenu1 = window->menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    mnuFile = menu(MainMenu1, "mnuFile", QStringLiteral("&File"));
    fill(mnuFile, {a.mnuFileNew, "N1", a.mnuFileOpen, a.mnuFileSave, "N2", a.mnuFileImport, "N3", a.mnuExit});
    // Appended after Exit with no separator, so it is the File menu's last item only when offered.
    if (offerTakeOver)
        mnuFile->addAction(a.mnuFileTakeOver);

    mnuEdit = menu(MainMenu1, "mnuEdit", QStringLiteral("&Edit"));
    fill(mnuEdit, {a.mnuUndo, a.mnuRedo});

    mnuTransfer = menu(MainMenu1, "mnuTransfer", QStringLiteral("&Transfer"));
    fill(mnuTransfer,
        {a.mnuSend, "N4", a.mnuReceive, "N16", a.mnuPreviewSend, a.mnuCompareCameras, a.mnuRestoreCamera, "N17",
            a.mnuKeepCameraLists, a.mnuCheckAfterSend, a.mnuContinuePastErrors});

    mnuPlate = menu(MainMenu1, "mnuPlate", QStringLiteral("&Plates"));
    fill(mnuPlate,
        {a.mnuPlateDeleteSelection, a.mnuPlateDeleteDuplicates, a.mnuPlateClearList, "N7", a.mnuPlateRemoveSpaces,
            a.mnuPlateInsertSpaces, "N11", a.mnuPlateUppercase, "N14", a.mnuPlateSelectAll, "N15", a.mnuPlateCheckLists,
            a.mnuPlateDeleteEnded, "N18", a.mnuPlateSortRow, a.mnuPlateSortPlate, a.mnuPlateSortSecond,
            a.mnuPlateHistory});

    mnuHost = menu(MainMenu1, "mnuHost", QStringLiteral("&Devices"));
    fill(mnuHost,
        {a.mnuHostBrowse, "N9", a.Selectall1, a.mnuHostSelectFailed, "N13", a.mnuHostDeleteSelection, a.mnuHostClear,
            "N20", a.mnuHostGroups});

    mnuOptions = menu(MainMenu1, "mnuOptions", QStringLiteral("&Options"));
    fill(mnuOptions, {a.mnuCaFile, a.mnuPasswordKeyring});

    mnuHelp = menu(MainMenu1, "mnuHelp", QStringLiteral("&Help"));
    fill(mnuHelp, {a.mnuTransferLog, a.mnuChangeHistory, a.mnuAbout});

    // The popups are parented to the window and never attached to the bar; whatever opens them has
    // to show them itself.
    PopupMenu1 = new QMenu(window);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Holds the plate edits of the Plates menu, but not Select all, the list checks or the
    // sorting.
    fill(PopupMenu1,
        {a.mnuPlateDeleteSelection, a.mnuPlateDeleteDuplicates, a.mnuPlateClearList, "N5", a.mnuPlateRemoveSpaces,
            a.mnuPlateInsertSpaces, "N6", a.mnuPlateUppercase, "N19", a.mnuPlateHistory});

    PopupMenu2 = new QMenu(window);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    fill(PopupMenu2,
        {a.mnuHostBrowse, "N8", a.Selectall1, a.mnuHostSelectFailed, "N12", a.mnuHostClear, a.mnuHostDeleteSelection});

    // Only the shortcut is made here; its activated signal is connected elsewhere.
    FileMenuShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), window);
    FileMenuShortcut->setObjectName(QStringLiteral("mnuFileShortcut"));
    // F10 reaches the menu bar from the keyboard, as Alt does: the File menu opens, the arrow
    // keys move on to the other menus.
    auto* menuBarKey = new QShortcut(QKeySequence(Qt::Key_F10), window);
    menuBarKey->setObjectName(QStringLiteral("mnuBarShortcut"));
    // With this as the context object, the connection is dropped if MainMenus goes away before the
    // shortcut, which also belongs to the window.
    connect(menuBarKey, &QShortcut::activated, this, [this] { MainMenu1->setActiveAction(mnuFile->menuAction()); });
}
