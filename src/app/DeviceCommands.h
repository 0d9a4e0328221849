#pragma once
// The window's commands on the device list: the device editor's "Add / update", the Devices menu
// and popup (select all, select failed, delete, clear, open in the browser), the editor following
// the device chosen, and Help > "Transfer log".

#include "lists/HostInfo.h"

#include <QObject>

#include <functional>
#include <memory>

class AccessListModel;
class DeviceResults;
struct DeviceReport;
class QUrl;
class TFormMain;

class DeviceCommands : public QObject
{
    Q_OBJECT
public:
    explicit DeviceCommands(TFormMain& window);
    ~DeviceCommands() override;

    bool AddOrUpdateHost(THostInfo info);
    void SelectAllHosts();
    // Turns the "new" marks of devices just added into none; failure marks stay.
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

    // The last send, receive or restore of each device: the "Last result" column, the failure and
    // mix marks kept between runs.
    const DeviceResults& results() const { return *m_results; }
    // Records what a send, receive or restore ("send", "receive", "restore") did to the device:
    // its rows' failure mark follows (a camera with a mix keeps it), and the results are saved.
    void recordResult(const THostInfo& device, const QString& action, bool ok, const DeviceReport& report);
    // After the device list is loaded: the results of the last run, their marks on the rows.
    void restoreMarks();

private:
    void saveResults();
    // Devices deleted from the list take their results (and marks) out of "device-results.txt".
    void forgetDeletedDevices();

    TFormMain& m_w;
    std::unique_ptr<DeviceResults> m_results;
};
