// Menus and keys: the main and popup menus, the command state (the active list, the counters
// and the enabled state of every command), leaving a list, the Delete key, Enter and Ctrl+A.
#include "app/UMain.h"

#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "lists/ListFilterModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeView>

namespace {

QAction* makeItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

QAction* makeSeparator(QMenu* menu, const char* name)
{
    QAction* action = menu->addSeparator();
    action->setObjectName(QLatin1String(name));
    return action;
}

template <typename T> T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

}  // namespace

AccessListModel* TFormMain::GetListByPage(int page) const
{
    return FWorkspace->listByPage(page);
}

AccessListModel* TFormMain::GetActiveList() const
{
    const int page = PageControlPlateList->currentIndex();
    return page < 0 ? nullptr : GetListByPage(page);
}

void TFormMain::UpdateUI()
{
    if (FInUpdateUI)
        return;
    FInUpdateUI = true;

    FActiveList = GetActiveList();

    AccessListModel& hosts = FWorkspace->hosts();
    // A device list with devices never stays without a selection. An empty one has nothing to
    // select, and the device editor keeps what is being typed for the first device.
    if (hosts.selectedCount() == 0 && hosts.count() > 0)
        SelectAllHosts();
    nrof_hosts = hosts.count();
    nrof_selected_hosts = hosts.selectedCount();

    nrof_plates = 0;
    nrof_selected_plates = 0;
    if (FActiveList) {
        nrof_plates = FActiveList->count();
        // While the find filter is on, only the shown rows count as selected.
        const ListFilterModel* filter = filterOf(FActiveList);
        nrof_selected_plates = filter ? filter->shownSelectedCount() : FActiveList->selectedCount();
    }

    // The editor page follows the list page; hiding the tab on display shows the other one.
    const bool wiegand = PageControlPlateList->currentWidget() == tsWiegandList;
    const int wiegTab = PageControlEditPlate->indexOf(tsEditPlateWieg);
    const int listTab = PageControlEditPlate->indexOf(tsEditPlateList);
    PageControlEditPlate->setTabVisible(wiegand ? wiegTab : listTab, true);
    PageControlEditPlate->setCurrentIndex(wiegand ? wiegTab : listTab);
    PageControlEditPlate->setTabVisible(wiegand ? listTab : wiegTab, false);

    PanelDateTime->setVisible(!chkAlways->isChecked());

    const bool anyHost = nrof_selected_hosts > 0;
    const bool oneHost = nrof_selected_hosts == 1;
    btnSend->setEnabled(anyHost);
    btnReceive->setEnabled(oneHost);
    mnuSend->setEnabled(anyHost);
    mnuReceive->setEnabled(oneHost);

    const bool anySelectedPlate = nrof_selected_plates > 0;
    const bool anyPlate = nrof_plates > 0;
    mnuPlateDeleteSelection->setEnabled(anySelectedPlate);
    popPlateDeleteSelection->setEnabled(anySelectedPlate);
    for (QAction* a :
        {mnuPlateDeleteDuplicates, mnuPlateClearList, mnuPlateRemoveSpaces, mnuPlateInsertSpaces, mnuPlateUppercase,
            popPlateDeleteDuplicates, popPlateClearList, popPlateRemoveSpaces, popPlateInsertSpaces, popPlateUppercase})
        a->setEnabled(anyPlate);

    mnuHostBrowse->setEnabled(oneHost);
    popHostBrowse->setEnabled(oneHost);
    mnuHostDeleteSelection->setEnabled(anyHost);
    popHostDeleteSelection->setEnabled(anyHost);
    mnuHostClear->setEnabled(nrof_hosts > 0);
    popHostClear->setEnabled(nrof_hosts > 0);
    updateSendTarget();
    updateFleetCommands();

    FInUpdateUI = false;
}

void TFormMain::DoUpdateUI()
{
    UpdateUI();
}

void TFormMain::OnListExit(AccessListModel* sender)
{
    // Rows are deselected in order; the editor shows the last row that was selected.
    const int last = sender->deselectAll();
    if (last >= 0)
        OnSelectPlate(sender, last, false);
    UpdateUI();
}

void TFormMain::OnKeyUp(AccessListModel* sender, int key)
{
    if (sender == &FWorkspace->hosts()) {
        if (key == Qt::Key_Delete)
            deleteSelectedUndoable(sender);
        UpdateUI();
        return;
    }
    if (key == Qt::Key_Delete)
        mnuPlateDeleteSelectionClick();
}

void TFormMain::createMenus()
{
    MainMenu1 = named(menuBar(), "MainMenu1");

    mnuFile = named(MainMenu1->addMenu(QStringLiteral("&File")), "mnuFile");
    mnuFileNew = makeItem(mnuFile, "mnuFileNew", QStringLiteral("New"));
    N1 = makeSeparator(mnuFile, "N1");
    mnuFileOpen = makeItem(mnuFile, "mnuFileOpen", QStringLiteral("Open"));
    mnuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileSave = makeItem(mnuFile, "mnuFileSave", QStringLiteral("Save as ..."));
    mnuFileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    N2 = makeSeparator(mnuFile, "N2");
    mnuFileImport = makeItem(mnuFile, "mnuFileImport", QStringLiteral("Import"));
    N3 = makeSeparator(mnuFile, "N3");
    mnuExit = makeItem(mnuFile, "mnuExit", QStringLiteral("E&xit"));
    // The File menu's own shortcut only refreshes the command states.
    FFileMenuShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    FFileMenuShortcut->setObjectName(QStringLiteral("mnuFileShortcut"));
    // F10 reaches the menu bar from the keyboard, as Alt does: the File menu opens, the arrow
    // keys move on to the other menus.
    auto* menuBarKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    menuBarKey->setObjectName(QStringLiteral("mnuBarShortcut"));
    connect(menuBarKey, &QShortcut::activated, this, [this] { MainMenu1->setActiveAction(mnuFile->menuAction()); });

    mnuTransfer = named(MainMenu1->addMenu(QStringLiteral("&Transfer")), "mnuTransfer");
    mnuSend = makeItem(mnuTransfer, "mnuSend", QStringLiteral("Send all (from PC to device)"));
    N4 = makeSeparator(mnuTransfer, "N4");
    mnuReceive = makeItem(mnuTransfer, "mnuReceive", QStringLiteral("Receive all (from device to PC)"));

    mnuPlate = named(MainMenu1->addMenu(QStringLiteral("&Plates")), "mnuPlate");
    mnuPlateDeleteSelection = makeItem(mnuPlate, "mnuPlateDeleteSelection", QStringLiteral("Delete selected"));
    mnuPlateDeleteDuplicates = makeItem(mnuPlate, "mnuPlateDeleteDuplicates", QStringLiteral("Delete duplicates"));
    mnuPlateClearList = makeItem(mnuPlate, "mnuPlateClearList", QStringLiteral("Delete all"));
    N7 = makeSeparator(mnuPlate, "N7");
    mnuPlateRemoveSpaces = makeItem(mnuPlate, "mnuPlateRemoveSpaces", QStringLiteral("Remove spaces"));
    mnuPlateInsertSpaces = makeItem(mnuPlate, "mnuPlateInsertSpaces", QStringLiteral("Insert spaces"));
    N11 = makeSeparator(mnuPlate, "N11");
    mnuPlateUppercase = makeItem(mnuPlate, "mnuPlateUppercase", QStringLiteral("To upper case"));

    mnuHost = named(MainMenu1->addMenu(QStringLiteral("&Devices")), "mnuHost");
    mnuHostBrowse = makeItem(mnuHost, "mnuHostBrowse", QStringLiteral("Open in browser"));
    N9 = makeSeparator(mnuHost, "N9");
    Selectall1 = makeItem(mnuHost, "Selectall1", QStringLiteral("Select all"));
    Selectall1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    N13 = makeSeparator(mnuHost, "N13");
    mnuHostDeleteSelection = makeItem(mnuHost, "mnuHostDeleteSelection", QStringLiteral("Delete selected"));
    mnuHostClear = makeItem(mnuHost, "mnuHostClear", QStringLiteral("Delete all"));

    mnuHelp = named(MainMenu1->addMenu(QStringLiteral("&Help")), "mnuHelp");
    mnuAbout = makeItem(mnuHelp, "mnuAbout", QStringLiteral("About ..."));

    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    popPlateDeleteSelection = makeItem(PopupMenu1, "popPlateDeleteSelection", QStringLiteral("Delete selected"));
    popPlateDeleteDuplicates = makeItem(PopupMenu1, "popPlateDeleteDuplicates", QStringLiteral("Delete duplicates"));
    popPlateClearList = makeItem(PopupMenu1, "popPlateClearList", QStringLiteral("Delete all"));
    N5 = makeSeparator(PopupMenu1, "N5");
    popPlateRemoveSpaces = makeItem(PopupMenu1, "popPlateRemoveSpaces", QStringLiteral("Remove spaces"));
    popPlateInsertSpaces = makeItem(PopupMenu1, "popPlateInsertSpaces", QStringLiteral("Insert spaces"));
    N6 = makeSeparator(PopupMenu1, "N6");
    popPlateUppercase = makeItem(PopupMenu1, "popPlateUppercase", QStringLiteral("To upper case"));

    PopupMenu2 = named(new QMenu(this), "PopupMenu2");
    popHostBrowse = makeItem(PopupMenu2, "popHostBrowse", QStringLiteral("Open in browser"));
    N8 = makeSeparator(PopupMenu2, "N8");
    popHostSelectAll = makeItem(PopupMenu2, "popHostSelectAll", QStringLiteral("Select all"));
    // Shown in the menu; the window-wide Ctrl+A is the main menu item's, so the two never clash.
    popHostSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    popHostSelectAll->setShortcutContext(Qt::WidgetShortcut);
    N12 = makeSeparator(PopupMenu2, "N12");
    popHostClear = makeItem(PopupMenu2, "popHostClear", QStringLiteral("Delete all"));
    popHostDeleteSelection = makeItem(PopupMenu2, "popHostDeleteSelection", QStringLiteral("Delete selected"));
    createFleetMenus();
    createSafetyMenus();
    createSecurityMenus();
    createAuditMenu();
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        FormResize();
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (event->type() == QEvent::ShortcutOverride) {
        // An edit would keep Ctrl+A for itself; the window's "Select all" has it first.
        if (key->key() == Qt::Key_A && mods == Qt::ControlModifier)
            return true;
        return QMainWindow::eventFilter(watched, event);
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier)
        return pressDefaultButton(watched);
    return QMainWindow::eventFilter(watched, event);
}

bool TFormMain::pressDefaultButton(QObject* receiver)
{
    if (qobject_cast<QAbstractButton*>(receiver) || receiver == static_cast<QObject*>(edtFind))
        return false;
    QPushButton* button = PageControlEditPlate->currentWidget() == tsEditPlateWieg ? btnAdd : btnAdd2;
    if (!button->isEnabled())
        return false;
    button->click();
    return true;
}
