// Transfer > "Compare with cameras…": the audit of the cameras behind the progress box, its table,
// and the send to those that differ; at start the status bar tells of a last audit that differed.
#include "app/CameraCommands.h"

#include "app/UMain.h"

#include "app/AuditDialog.h"
#include "app/TransferCommands.h"
#include "app/TransferDialog.h"
#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "device/CameraAudit.h"
#include "lists/AccessListModel.h"
#include "lists/LocalClock.h"
#include "storage/TransferLog.h"

#include <QSet>

namespace {

// Cameras compared at once, as the timer's audit does.
constexpr int kAuditParallel = 8;

}  // namespace

void CameraCommands::showLastAuditNotice()
{
    const std::optional<LastAudit> audit = FindLastAudit(TransferLog(m_w.workspace().stateFolder()).entries());
    if (!audit)
        return;
    if (const QString notice = LastAuditNotice(*audit); !notice.isEmpty())
        m_w.StatusBar1->showMessage(notice);
    else
        m_w.StatusBar1->clearMessage();
}

std::vector<CameraAuditResult> CameraCommands::compareWithCameras(
    const std::vector<THostInfo>& devices, const QDateTime& auditTime)
{
    const CameraListSet lists = m_w.Transfers->cameraLists(devices);
    const TransferLog log(m_w.workspace().stateFolder());

    std::vector<CameraAuditResult> results;
    TransferDialog dialog(&m_w, QStringLiteral("Compare with cameras"));
    dialog.setDevices(devices);
    dialog.setContinueOptionVisible(false);
    // Each camera's time and a camera that sends nothing, as the send's box shows them.
    if (m_w.Transfers->progressClock)
        dialog.setClock(m_w.Transfers->progressClock);
    dialog.run([this, &dialog](const QString& message) { m_w.prompts().error(&dialog, message); },
        [&](const TransferEvents& events) {
            AuditOptions options;
            options.parallel = kAuditParallel;
            options.log = &log;
            options.cancel = events.cancel;
            options.started = [&dialog](int index) { return dialog.startDeviceOnItsOwn(index); };
            options.done = [&dialog](int index, const CameraAuditResult& r) {
                const AuditState state = r.state;
                const DeviceReport report = r.report;
                QMetaObject::invokeMethod(
                    &dialog,
                    [&dialog, index, state, report] {
                        if (state == AuditState::Failed)
                            dialog.finishDevice(index, false, report);
                        else
                            dialog.setDeviceState(index,
                                state == AuditState::InStep ? QStringLiteral("in step") : QStringLiteral("differs"));
                    },
                    Qt::QueuedConnection);
            };
            results = RunAudit(devices, lists, options, auditTime);
        });
    return results;
}

void CameraCommands::mnuCompareCamerasClick()
{
    AccessListModel& hosts = m_w.hostModel();
    std::vector<int> rows = hosts.selectedRows();
    // None selected: the whole fleet, as the timer's audit does.
    if (rows.empty())
        for (int row = 0; row < hosts.count(); ++row)
            rows.push_back(row);
    if (rows.empty())
        return;
    std::vector<THostInfo> devices;
    QStringList names;
    for (const int row : rows) {
        devices.push_back(m_w.workspace().device(row));
        names.append(devices.back().hostname);
    }
    const QDateTime auditTime = LocalNow();
    const std::vector<CameraAuditResult> results = compareWithCameras(devices, auditTime);

    AuditDialog dialog(&m_w, names, results);
    if (auditHook)
        auditHook(dialog);
    else
        dialog.exec();
    if (!dialog.sendRequested() || dialog.differing().empty())
        return;

    // An ordinary send to exactly those: keeping, checking, the summary and the failure marks.
    std::vector<int> differing;
    for (const int i : dialog.differing())
        differing.push_back(rows[static_cast<size_t>(i)]);
    hosts.setSelection(differing);
    m_w.UpdateUI();
    m_w.Transfers->btnSendClick();

    // The audit's record follows: a camera the send reached (its send line after the audit says
    // so) is in step now; one that failed or was not tried still differs.
    const TransferLog log(m_w.workspace().stateFolder());
    QSet<QString> sent;
    for (const TransferLogEntry& e : log.entries())
        if (e.direction == QLatin1String("send") && e.time >= auditTime) {
            if (e.ok)
                sent.insert(e.host.toLower());
            else
                sent.remove(e.host.toLower());
        }
    std::vector<TransferLogEntry> repaired;
    for (const int i : dialog.differing()) {
        const THostInfo& d = devices[static_cast<size_t>(i)];
        if (!sent.contains(d.hostname.toLower()))
            continue;
        CameraAuditResult r = results[static_cast<size_t>(i)];
        r.state = AuditState::Repaired;
        repaired.push_back(MakeAuditLogEntry(d, auditTime, r));
    }
    log.append(repaired);
    showLastAuditNotice();
}
