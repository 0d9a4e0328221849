// Command state: the active list, the counters and the enabled state of every command;
// the events that refresh it; leaving a list and the Delete key.
#include "app/UMain.h"

#include "lists/AccessListModel.h"
#include "storage/Workspace.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>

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
    // A device list with devices never stays without a selection.
    if (hosts.selectedCount() == 0)
        SelectAllHosts();
    nrof_hosts = hosts.count();
    nrof_selected_hosts = hosts.selectedCount();

    nrof_plates = 0;
    nrof_selected_plates = 0;
    if (FActiveList) {
        nrof_plates = FActiveList->count();
        nrof_selected_plates = FActiveList->selectedCount();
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
    for (QAction* a : {mnuPlateDeleteDuplicates, mnuPlateClearList, mnuPlateRemoveSpaces, mnuPlateInsertSpaces,
                       mnuPlateUppercase, popPlateDeleteDuplicates, popPlateClearList, popPlateRemoveSpaces,
                       popPlateInsertSpaces, popPlateUppercase})
        a->setEnabled(anyPlate);

    mnuHostBrowse->setEnabled(oneHost);
    popHostBrowse->setEnabled(oneHost);
    mnuHostDeleteSelection->setEnabled(anyHost);
    popHostDeleteSelection->setEnabled(anyHost);
    mnuHostClear->setEnabled(nrof_hosts > 0);
    popHostClear->setEnabled(nrof_hosts > 0);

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
            sender->deleteSelected();
        UpdateUI();
        return;
    }
    if (key == Qt::Key_Delete)
        mnuPlateDeleteSelectionClick();
}
