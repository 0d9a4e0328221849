#pragma once
// The window's commands on the device list: the device editor's "Add / update", the Devices menu
// and popup (select all, select failed, delete, clear, open in the browser), the editor following
// the device chosen, and Help > "Transfer log".

#include "lists/HostInfo.h"

#include <QObject>

#include <functional>

class AccessListModel;
class QUrl;
class TFormMain;

class DeviceCommands : public QObject
{
    Q_OBJECT
public:
    explicit DeviceCommands(TFormMain& window);

    bool AddOrUpdateHost(THostInfo info);
    void SelectAllHosts();
    void ResetHostMarks(AccessListModel& list);
    void btnHostAddClick();
    void mnuHostSelectAllClick();
    void mnuHostDeleteSelectionClick();
    void mnuHostClearClick();
    void mnuHostBrowseClick();
    void OnSelectHost(int row, bool selected);
    // Selects exactly the devices the last send marked as failed, so ">>>" retries only them.
    void mnuHostSelectFailedClick();
    void mnuTransferLogClick();  // Help > "Transfer log"
    // For tests: opens the device's page instead of the browser.
    std::function<void(const QUrl&)> openUrlHook;

private:
    TFormMain& m_w;
};
