// Commands for serving many devices: select the ones the last send failed on, and the transfer log.
#include "app/UMain.h"

#include "app/TransferLogDialog.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

void TFormMain::createFleetMenus()
{
    auto item = [this](QMenu* menu, QAction* before, const char* name, const QString& caption) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        menu->insertAction(before, a);
        return a;
    };
    mnuHostSelectFailed = item(mnuHost, N13, "mnuHostSelectFailed", QStringLiteral("Select failed devices"));
    popHostSelectFailed = item(PopupMenu2, N12, "popHostSelectFailed", QStringLiteral("Select failed devices"));
    mnuTransferLog = item(mnuHelp, mnuAbout, "mnuTransferLog", QStringLiteral("Transfer log"));
    for (QAction* a : {mnuHostSelectFailed, popHostSelectFailed})
        connect(a, &QAction::triggered, this, &TFormMain::mnuHostSelectFailedClick);
    connect(mnuTransferLog, &QAction::triggered, this, &TFormMain::mnuTransferLogClick);
    // Marks change without a command-state refresh (a click on a device clears its own).
    connect(mnuHost, &QMenu::aboutToShow, this, &TFormMain::updateFleetCommands);
}

void TFormMain::updateFleetCommands()
{
    const bool anyFailed = FWorkspace->hosts().countMarked(1) > 0;
    mnuHostSelectFailed->setEnabled(anyFailed);
    popHostSelectFailed->setEnabled(anyFailed);
}

void TFormMain::mnuHostSelectFailedClick()
{
    AccessListModel& hosts = FWorkspace->hosts();
    // Nothing failed: the selection stays as it is rather than becoming empty.
    if (hosts.countMarked(1) == 0)
        return;
    // Marked rows are selected in one step: a per-row selection would clear their marks.
    hosts.selectMarked(1);
    EditHost->clear();
    EditUsername->clear();
    EditPassword->clear();
    UpdateUI();
}

void TFormMain::mnuTransferLogClick()
{
    TransferLogDialog dialog(this, FWorkspace->stateFolder());
    dialog.exec();
}
