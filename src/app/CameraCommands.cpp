// Before a send: the preview of what it would change, keeping each camera's lists before they are
// replaced, the check after the upload, and sending a kept copy back (restore).
#include "app/CameraCommands.h"

#include "app/UMain.h"

#include "app/RestoreCameraDialog.h"
#include "app/SendPreviewDialog.h"
#include "app/TransferCommands.h"
#include "app/TransferDialog.h"
#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "device/CameraBackup.h"
#include "device/SendPreview.h"
#include "lists/AccessListModel.h"
#include "storage/TransferLog.h"

#include <QStatusBar>

namespace {

// Cameras downloaded at once by a preview.
constexpr int kPreviewParallel = 8;

}  // namespace

// Parented to the window, which deletes it, so m_w stays valid for this object's whole life.
CameraCommands::CameraCommands(TFormMain& window)
    : QObject(&window)
    , m_w(window)
{
    setObjectName(QStringLiteral("Cameras"));
}

SendOptions CameraCommands::sendSafetyOptions() const
{
    // Copies are kept only when keepCameraLists is on; otherwise keep stays at SendOptions'
    // default. checkAfterSend is copied either way.
    SendOptions o;
    o.checkAfterSend = m_w.workspace().options().checkAfterSend;
    if (m_w.workspace().options().keepCameraLists)
        o.keep = KeepCopiesWithin(m_w.workspace().stateFolder(), CameraCopyLimitsOf(m_w.workspace().options()));
    return o;
}

void CameraCommands::showCameraCopyUsage()
{
    if (!m_w.workspace().options().keepCameraLists)
        return;
    // Usage is counted over every host in the list, not only the selected ones; nothing is shown
    // when keeping is off.
    QStringList hosts;
    for (int row = 0; row < m_w.hostModel().count(); ++row)
        hosts.append(HostAt(m_w.hostModel(), row).hostname);
    m_w.StatusBar1->showMessage(
        QStringLiteral("Camera copies: %1")
            .arg(DescribeCameraCopyUsage(CameraCopiesUsage(m_w.workspace().stateFolder(), hosts))));
}

std::vector<DevicePreview> CameraCommands::previewSend(const std::vector<THostInfo>& devices, bool keepChanges)
{
    // Each camera against the lists it would be sent: the shared ones with its group's merged in.
    const CameraListSet lists = m_w.Transfers->cameraLists(devices);

    // Filled inside the run body and read only after run returns; the lists it compares against
    // were built beforehand on the calling thread.
    std::vector<DevicePreview> previews;
    TransferDialog dialog(&m_w, QStringLiteral("Preview send"));
    dialog.setDevices(devices);
    dialog.setContinueOptionVisible(false);
    // Each camera's time and a camera that sends nothing, as the send's box shows them.
    if (m_w.Transfers->progressClock)
        dialog.setClock(m_w.Transfers->progressClock);
    dialog.run([this, &dialog](const QString& message) { m_w.prompts().error(&dialog, message); },
        [&](const TransferEvents& events) {
            // Up to kPreviewParallel cameras are read at once, and events.cancel lets the dialog's
            // cancel stop the rest.
            previews = PreviewSend(
                devices, lists, kPreviewParallel, keepChanges, events.cancel,
                [&dialog](int index, const DevicePreview& p) {
                    // ok and the report are copied out because p is only lent to this callback,
                    // which may run off the window's thread; the queued call then updates the
                    // dialog on the dialog's own thread.
                    const bool ok = p.ok;
                    const DeviceReport report = p.report;
                    QMetaObject::invokeMethod(
                        &dialog, [&dialog, index, ok, report] { dialog.finishDevice(index, ok, report, "read"); },
                        Qt::QueuedConnection);
                },
                std::chrono::milliseconds(0), [&dialog](int index) { return dialog.startDeviceOnItsOwn(index); });
        });
    return previews;
}

void CameraCommands::mnuPreviewSendClick()
{
    AccessListModel& hosts = m_w.hostModel();
    std::vector<THostInfo> devices;
    QStringList names;
    for (const int row : hosts.selectedRows()) {
        devices.push_back(m_w.workspace().device(row));
        names.append(devices.back().hostname);
    }
    // Only selected rows are previewed, so with none selected the command does nothing.
    if (devices.empty())
        return;
    SendPreviewDialog dialog(&m_w, names, previewSend(devices, true));
    dialog.exec();
}

bool CameraCommands::restoreCamera(const THostInfo& host, const QString& copy)
{
    const QString state = m_w.workspace().stateFolder();
    HttpClient& http = m_w.Transfers->httpClient();
    // The copy is read and checked, and the camera's lists counted, on the worker thread: a copy's
    // file may be large or slow, and the window stays responsive.
    DeviceFiles files;
    // Per-list entry counts of the copy, filled by CheckCameraCopy and set against the device's
    // current counts in the question below.
    std::array<qsizetype, kDevicePageCount> inCopy{};
    QString copyError;
    DeviceHeld now;
    {
        // The reading dialog and its counter live in this inner scope, so both are gone before the
        // confirmation and the second dialog appear.
        TransferDialog reading(&m_w, QStringLiteral("Restore camera"));
        reading.setDevices({host.hostname});
        reading.setContinueOptionVisible(false);
        const CountInto counted(http, reading, m_w.Transfers->progressClock);
        reading.run([this, &reading](const QString& message) { m_w.prompts().error(&reading, message); },
            [&](const TransferEvents& events) {
                // A copy that cannot be read or fails its check sets copyError and returns before
                // the camera is contacted.
                if (!ReadCameraCopy(state, host.hostname, copy, files, &copyError)
                    || !CheckCameraCopy(files, inCopy, &copyError))
                    return;
                DeviceTransfer transfer(http, events);
                now = transfer.ReadDeviceLists(host);
            });
        // The copy's error is shown before now.ok is checked, because a failed copy also leaves
        // now unread.
        if (!copyError.isEmpty()) {
            m_w.prompts().error(&m_w, copyError);
            return false;
        }
        // A failed device read or a cancel ends here without asking anything.
        if (!now.ok || reading.cancelRequested())
            return false;
    }
    // The question lists the copy's count against the device's current count for each list, one
    // per line. Declining sends nothing and logs nothing.
    if (!m_w.prompts().confirm(&m_w,
            QStringLiteral("Send the lists kept at %1 back to %2?\r\r%3\r\rThey replace all four lists the device "
                           "holds now.")
                .arg(RestoreCameraDialog::copyCaption(copy), host.hostname,
                    RestoreCountLines(inCopy, now.report.entries).join(u'\r'))))
        return false;

    // The restore is an ordinary send, so keeping and checking after it follow the options just as
    // a send does.
    const SendOptions safety = sendSafetyOptions();
    bool ok = false;
    DeviceReport report;
    TransferDialog dialog(&m_w, QStringLiteral("Restore camera"));
    dialog.setDevices({host.hostname});
    dialog.setContinueOptionVisible(false);
    const CountInto counted(http, dialog, m_w.Transfers->progressClock);
    dialog.run([this, &dialog](const QString& message) { m_w.prompts().error(&dialog, message); },
        [&](const TransferEvents& events) {
            DeviceTransfer transfer(http, events);
            transfer.setSendOptions(safety);
            // A cancel counts as failure even when the send call itself returned true.
            ok = transfer.SendLinesToDevice(host, CameraCopyLines(files)) && !transfer.cancelled();
            report = transfer.lastReport();
        });

    // Every confirmed restore is logged and recorded, failed ones included; only a success gets
    // the copy's name as its text.
    TransferLogEntry e = MakeTransferLogEntry(QStringLiteral("restore"), host.hostname, host.username, ok, report);
    if (ok)
        e.text = QStringLiteral("from %1").arg(copy);
    TransferLog(state).append(e);
    m_w.Devices->recordResult(host, QStringLiteral("restore"), ok, report);
    // Refreshed after the restore, since the send may have kept a new copy of the lists it
    // replaced.
    showCameraCopyUsage();
    if (ok)
        m_w.prompts().information(&m_w,
            QStringLiteral("%1 holds the lists kept at %2 again.")
                .arg(host.hostname, RestoreCameraDialog::copyCaption(copy)));
    return ok;
}

void CameraCommands::mnuRestoreCameraClick()
{
    AccessListModel& hosts = m_w.hostModel();
    // With no devices there is nothing to pick.
    if (hosts.count() == 0)
        return;
    const QString state = m_w.workspace().stateFolder();
    QStringList devices;
    for (int row = 0; row < hosts.count(); ++row)
        devices.append(HostAt(hosts, row).hostname);
    RestoreCameraDialog picker(
        &m_w, devices, hosts.firstSelected(), [&state](const QString& host) { return CameraCopies(state, host); });
    if (picker.exec() != QDialog::Accepted)
        return;
    const QString copy = picker.copy();
    const int row = picker.deviceRow();
    // An accepted picker with no copy, or with a row outside the host list, does nothing.
    if (copy.isEmpty() || row < 0 || row >= hosts.count())
        return;
    restoreCamera(m_w.workspace().device(row), copy);
}
