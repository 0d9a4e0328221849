// The command state (the active list, the counters and the enabled state of every command),
// and Enter.
#include "app/UMain.h"

#include "app/ListEdits.h"

#include "app/WindowWorkspace.h"

#include "lists/AccessListModel.h"
#include "lists/ListFilterModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QUndoStack>

AccessListModel* TFormMain::GetListByPage(int page) const
{
    // The set chosen in "Lists for": the shared lists or a group's.
    return FWorkspace->shownList(page);
}

AccessListModel* TFormMain::GetActiveList() const
{
    const int page = PlateLists->PageControlPlateList->currentIndex();
    return page < 0 ? nullptr : GetListByPage(page);
}

CommandState TFormMain::commandState() const
{
    CommandState s;
    const AccessListModel& hosts = FWorkspace->hosts();
    s.hosts = hosts.count();
    s.selectedHosts = hosts.selectedCount();
    s.failedHosts = hosts.countMarked(1);
    if (AccessListModel* list = GetActiveList()) {
        s.plates = list->count();
        // While the find filter is on, only the shown rows count as selected.
        const ListFilterModel* filter = filterOf(list);
        s.selectedPlates = filter ? filter->shownSelectedCount() : list->selectedCount();
    }
    s.canUndo = FEdits->stack()->canUndo();
    s.canRedo = FEdits->stack()->canRedo();
    s.holderGone = Saving->holderGone();
    return s;
}

void TFormMain::updateCommands()
{
    Actions->update(commandState());
    // The status bar tells how many devices ">>>" sends to.
    const AccessListModel& hosts = FWorkspace->hosts();
    StatusBar1->showSendTarget(hosts.selectedCount(), hosts.count());
}

void TFormMain::UpdateUI()
{
    if (FInUpdateUI)
        return;
    FInUpdateUI = true;

    // A device list with devices never stays without a selection. An empty one has nothing to
    // select, and the device editor keeps what is being typed for the first device.
    AccessListModel& hosts = FWorkspace->hosts();
    if (hosts.selectedCount() == 0 && hosts.count() > 0)
        Devices->SelectAllHosts();

    const CommandState state = commandState();

    // The editor page follows the list page.
    PageControlEditPlate->followListPage(
        PlateLists->PageControlPlateList->currentWidget() == PlateLists->tsWiegandList);
    PageControlEditPlate->followPeriodOf(PlateLists->PageControlPlateList->currentIndex());

    Actions->update(state);
    // The buttons do what the Transfer menu's first two items do.
    PanelCenter->btnSend->setEnabled(Actions->mnuSend->isEnabled());
    PanelCenter->btnReceive->setEnabled(Actions->mnuReceive->isEnabled());
    StatusBar1->showSendTarget(state.selectedHosts, state.hosts);

    FInUpdateUI = false;
}

void TFormMain::DoUpdateUI()
{
    UpdateUI();
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        FormResize();
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // A click is the next action: a refusal shown before no longer answers it.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this)
            StatusBar1->clearValidation();
        return QMainWindow::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress)
        StatusBar1->clearValidation();
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (event->type() == QEvent::ShortcutOverride)
        return QMainWindow::eventFilter(watched, event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier)
        return pressDefaultButton(watched);
    return QMainWindow::eventFilter(watched, event);
}

bool TFormMain::pressDefaultButton(QObject* receiver)
{
    if (qobject_cast<QAbstractButton*>(receiver) || receiver == static_cast<QObject*>(PlateLists->edtFind))
        return false;
    // Enter belongs to the side it is typed on: a device field adds the device; in the device
    // list it adds nothing (nor does it travel on to the window and the plate editor's button).
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (widget && (widget == PanelRight || PanelRight->isAncestorOf(widget))) {
        if (PanelRight->PageControlEditHost->isAncestorOf(widget) && PanelRight->btnHostAdd->isEnabled())
            PanelRight->btnHostAdd->click();
        return true;
    }
    QPushButton* button = PageControlEditPlate->defaultButton();
    if (!button->isEnabled())
        return false;
    button->click();
    return true;
}
