// Commands for serving many devices: select the ones the last send failed on, and the transfer log.
#include "app/UMain.h"

#include "app/TransferLogDialog.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"

void TFormMain::mnuHostSelectFailedClick()
{
    AccessListModel& hosts = FWorkspace->hosts();
    // Nothing failed: the selection stays as it is rather than becoming empty.
    if (hosts.countMarked(1) == 0)
        return;
    // Marked rows are selected in one step: a per-row selection would clear their marks.
    hosts.selectMarked(1);
    PanelRight->clearEditor();
    UpdateUI();
}

void TFormMain::mnuTransferLogClick()
{
    TransferLogDialog dialog(this, FWorkspace->stateFolder());
    dialog.exec();
}
