// Before a send: the preview of what it would change, keeping each camera's lists before they are
// replaced, the check after the upload, and sending a kept copy back (restore).
#include "app/UMain.h"

#include "app/RestoreCameraDialog.h"
#include "app/SendPreviewDialog.h"
#include "app/TransferDialog.h"
#include "app/UserPrompts.h"
#include "device/CameraBackup.h"
#include "device/SendPreview.h"
#include "lists/AccessListModel.h"
#include "storage/TransferLog.h"
#include "storage/Workspace.h"

#include <QStatusBar>

namespace {

// Cameras downloaded at once by a preview.
constexpr int kPreviewParallel = 8;

}  // namespace

SendOptions TFormMain::sendSafetyOptions() const
{
    SendOptions o;
    o.checkAfterSend = FWorkspace->options().checkAfterSend;
    if (FWorkspace->options().keepCameraLists)
        o.keep = KeepCopiesWithin(FWorkspace->stateFolder(), CameraCopyLimitsOf(FWorkspace->options()));
    return o;
}

void TFormMain::showCameraCopyUsage()
{
    if (!FWorkspace->options().keepCameraLists)
        return;
    QStringList hosts;
    for (int row = 0; row < hostModel().count(); ++row)
        hosts.append(HostAt(hostModel(), row).hostname);
    StatusBar1->showMessage(QStringLiteral("Camera copies: %1")
                                .arg(DescribeCameraCopyUsage(CameraCopiesUsage(FWorkspace->stateFolder(), hosts))));
}

std::vector<DevicePreview> TFormMain::previewSend(const std::vector<THostInfo>& devices, bool keepChanges)
{
    const DeviceListSnapshot lists = listsSnapshot();
    const DeviceLines pc = SnapshotLines(lists);

    std::vector<DevicePreview> previews;
    TransferDialog dialog(this, QStringLiteral("Preview send"));
    dialog.setDevices(devices);
    dialog.setContinueOptionVisible(false);
    dialog.run([this, &dialog](const QString& message) { prompts().error(&dialog, message); },
        [&](const TransferEvents& events) {
            previews = PreviewSend(devices, pc, kPreviewParallel, keepChanges, events.cancel,
                [&dialog](int index, const DevicePreview& p) {
                    const bool ok = p.ok;
                    const DeviceReport report = p.report;
                    QMetaObject::invokeMethod(
                        &dialog, [&dialog, index, ok, report] { dialog.finishDevice(index, ok, report, "read"); },
                        Qt::QueuedConnection);
                });
        });
    return previews;
}

void TFormMain::mnuPreviewSendClick()
{
    AccessListModel& hosts = hostModel();
    std::vector<THostInfo> devices;
    QStringList names;
    for (const int row : hosts.selectedRows()) {
        devices.push_back(FWorkspace->device(row));
        names.append(devices.back().hostname);
    }
    if (devices.empty())
        return;
    SendPreviewDialog dialog(this, names, previewSend(devices, true));
    dialog.exec();
}

bool TFormMain::restoreCamera(const THostInfo& host, const QString& copy)
{
    const QString state = FWorkspace->stateFolder();
    HttpClient& http = httpClient();
    // The copy is read and checked, and the camera's lists counted, on the worker thread: a copy's
    // file may be large or slow, and the window stays responsive.
    DeviceFiles files;
    std::array<qsizetype, kDevicePageCount> inCopy{};
    QString copyError;
    DeviceHeld now;
    {
        TransferDialog reading(this, QStringLiteral("Restore camera"));
        reading.setDevices({host.hostname});
        reading.setContinueOptionVisible(false);
        reading.run([this, &reading](const QString& message) { prompts().error(&reading, message); },
            [&](const TransferEvents& events) {
                if (!ReadCameraCopy(state, host.hostname, copy, files, &copyError)
                    || !CheckCameraCopy(files, inCopy, &copyError))
                    return;
                DeviceTransfer transfer(http, events);
                now = transfer.ReadDeviceLists(host);
            });
        if (!copyError.isEmpty()) {
            prompts().error(this, copyError);
            return false;
        }
        if (!now.ok || reading.cancelRequested())
            return false;
    }
    if (!prompts().confirm(this,
            QStringLiteral("Send the lists kept at %1 back to %2?\r\r%3\r\rThey replace all four lists the device "
                           "holds now.")
                .arg(RestoreCameraDialog::copyCaption(copy), host.hostname,
                    RestoreCountLines(inCopy, now.report.entries).join(u'\r'))))
        return false;

    const SendOptions safety = sendSafetyOptions();
    bool ok = false;
    DeviceReport report;
    TransferDialog dialog(this, QStringLiteral("Restore camera"));
    dialog.setDevices({host.hostname});
    dialog.setContinueOptionVisible(false);
    dialog.run([this, &dialog](const QString& message) { prompts().error(&dialog, message); },
        [&](const TransferEvents& events) {
            DeviceTransfer transfer(http, events);
            transfer.setSendOptions(safety);
            ok = transfer.SendLinesToDevice(host, CameraCopyLines(files)) && !transfer.cancelled();
            report = transfer.lastReport();
        });

    TransferLogEntry e;
    e.time = QDateTime::currentDateTime();
    e.direction = QStringLiteral("restore");
    e.host = host.hostname;
    e.username = host.username;
    e.ok = ok;
    e.reason = report.failure.code();
    e.text = ok ? QStringLiteral("from %1").arg(copy) : report.failure.detail();
    e.entries = report.entries;
    e.durationMs = report.durationMs;
    TransferLog(state).append(e);
    showCameraCopyUsage();
    if (ok)
        prompts().information(this,
            QStringLiteral("%1 holds the lists kept at %2 again.")
                .arg(host.hostname, RestoreCameraDialog::copyCaption(copy)));
    return ok;
}

void TFormMain::mnuRestoreCameraClick()
{
    AccessListModel& hosts = hostModel();
    if (hosts.count() == 0)
        return;
    const QString state = FWorkspace->stateFolder();
    QStringList devices;
    for (int row = 0; row < hosts.count(); ++row)
        devices.append(HostAt(hosts, row).hostname);
    RestoreCameraDialog picker(
        this, devices, hosts.firstSelected(), [&state](const QString& host) { return CameraCopies(state, host); });
    if (picker.exec() != QDialog::Accepted)
        return;
    const QString copy = picker.copy();
    const int row = picker.deviceRow();
    if (copy.isEmpty() || row < 0 || row >= hosts.count())
        return;
    restoreCamera(FWorkspace->device(row), copy);
}
