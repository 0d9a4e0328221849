// audit: is each camera in step with the PC's lists? With --repair, the ones that differ are sent to.
#include "cli/CliContext.h"

#include "device/CameraAudit.h"
#include "lists/ListStore.h"
#include "storage/TransferLog.h"
#include "storage/Workspace.h"

#include <QDateTime>
#include <QJsonArray>

namespace KovaCli {

namespace {

// Every camera reached is in step (or was repaired), yet one or more could not be reached.
constexpr int kExitNotReached = 3;

// Builds the text line of one camera. In step and failed return at once; differs and repaired
// leave the switch to share the difference text, so a repaired camera still shows what differed
// before its repair, as in "cam1: differs (...), repaired". A difference whose repair was tried
// and failed gets that repair's reason added.
QString cameraLine(const THostInfo& d, const CameraAuditResult& r)
{
    switch (r.state) {
    case AuditState::InStep: return QStringLiteral("%1: in step").arg(d.hostname);
    case AuditState::Failed: return QStringLiteral("%1: failed (%2)").arg(d.hostname, r.report.failure.reasonText);
    case AuditState::Differs:
    case AuditState::Repaired: break;
    }
    QString text = QStringLiteral("%1: differs (%2)").arg(d.hostname, AuditDifferenceText(r.difference));
    if (r.state == AuditState::Repaired)
        text += QStringLiteral(", repaired");
    else if (r.repairTried)
        text += QStringLiteral(", repair failed (%1)").arg(r.repair.failure.reasonText);
    return text;
}

// The JSON record of one camera, one object per line under --json; ok is true for an in-step and a
// repaired camera alike, as the exit status counts them.
QJsonObject cameraObject(const THostInfo& d, const CameraAuditResult& r)
{
    QJsonObject o{{"type", "audit"}, {"host", d.hostname}, {"state", AuditStateWord(r.state)},
        {"ok", r.state == AuditState::InStep || r.state == AuditState::Repaired}};
    const auto reason = [](QJsonObject& to, const DeviceFailure& f) {
        // A failure that sets no reason of its own still gets the generic Failed code, so every
        // reason field holds a code.
        to.insert(QStringLiteral("reason"), f.failed() ? f.code() : ReasonCode(FailureReason::Failed));
        to.insert(QStringLiteral("reasonText"), f.reasonText);
    };
    // A camera whose lists could not be read has nothing to compare, so its record ends with the
    // reason and carries no lists array.
    if (r.state == AuditState::Failed) {
        reason(o, r.report.failure);
        return o;
    }
    QJsonArray lists;
    // kListNames, DeviceListFiles and report.entries are read at the same index p as the
    // difference, so all of them must keep the lists in the same order.
    for (size_t p = 0; p < r.difference.size(); ++p) {
        const ListDifference& l = r.difference[p];
        lists.append(QJsonObject{{"list", kListNames[p]}, {"file", QLatin1String(DeviceListFiles[p])},
            {"added", static_cast<qint64>(l.added)}, {"removed", static_cast<qint64>(l.removed)},
            {"changed", static_cast<qint64>(l.changed)}, {"identical", l.identical}, {"entries", r.report.entries[p]}});
    }
    o.insert(QStringLiteral("lists"), lists);
    // The repair object appears only where a repair was tried; a failed one carries the repair's
    // reason, not the download's.
    if (r.repairTried) {
        QJsonObject repair{{"ok", r.state == AuditState::Repaired}};
        if (r.state != AuditState::Repaired)
            reason(repair, r.repair.failure);
        o.insert(QStringLiteral("repair"), repair);
    }
    return o;
}

}  // namespace

// Checks the options, loads the settings and picks the devices, then lets RunAudit compare them:
// each camera is printed as it finishes, the repairs are recorded as sends, and a summary follows
// with the exit status.
int runAudit(Context& c)
{
    const std::optional<int> parallel = parallelOption(c);
    if (!parallel)
        return usageError(
            c.out, QStringLiteral("--parallel needs a number from 1 to %1").arg(kMaxParallel), QStringLiteral("audit"));
    // maxTimeOption prints its own message, so only the exit code is returned here.
    const std::optional<std::chrono::milliseconds> maxTime = maxTimeOption(c, QStringLiteral("audit"));
    if (!maxTime)
        return ExitUsage;
    const bool repair = c.args.flags.contains(QStringLiteral("repair"));
    // These three shape the send of a repair; without --repair each is a usage error rather than
    // being ignored.
    for (const char* option : {"backup", "no-backup", "no-check"})
        if (!repair && c.args.flags.contains(QLatin1String(option)))
            return usageError(c.out, QStringLiteral("--%1 applies to --repair only").arg(QLatin1String(option)),
                QStringLiteral("audit"));

    Workspace workspace(stateFolder(c.args));
    std::vector<THostInfo> devices;
    // The lists are read below, beside the first downloads; that they can be opened is proved here.
    if (!loadState(workspace, c.out, StateLoad::SettingsOnly) || !pickDevices(workspace, c, devices))
        return ExitUsage;
    // An empty device list ends with ExitUsage, not ExitOk, so that comparing nothing is never
    // read as every camera in step.
    if (devices.empty()) {
        c.out.message(QStringLiteral("The device list is empty: there is nothing to compare (see '%1 devices add')")
                          .arg(kProgram));
        return ExitUsage;
    }

    AuditOptions options;
    options.parallel = *parallel;
    options.maxTime = *maxTime;
    options.repair = repair;
    if (repair) {
        const std::optional<SendOptions> safety = sendSafetyOptions(c, workspace, QStringLiteral("audit"));
        if (!safety)
            return ExitUsage;
        options.send = *safety;
    }
    // log lives in this frame until RunAudit has returned, which keeps the pointer given to
    // options valid for the whole audit.
    const TransferLog log(workspace.stateFolder());
    options.log = &log;
    // Called per camera with its index in devices; prints one text line or one JSON object for it.
    options.done = [&](int index, const CameraAuditResult& r) {
        const THostInfo& d = devices[static_cast<size_t>(index)];
        if (c.out.json())
            c.out.object(cameraObject(d, r));
        else
            c.out.result(cameraLine(d, r));
    };
    // Runs on a thread of its own while the main thread waits in RunAudit, which touches nothing
    // else of the workspace.
    QStringList listProblems;
    // Called by RunAudit to get the PC's lists. Any list problem yields nullopt, and the messages
    // stay in listProblems for the main thread to print once RunAudit has returned.
    const auto readLists = [&]() -> std::optional<CameraListSet> {
        workspace.readListsInParallel();
        listProblems = workspace.loadListsAfterSettings();
        if (!listProblems.isEmpty())
            return std::nullopt;
        // Nothing reads the workspace's lists after this: the shared rows are taken, not copied.
        return workspace.takeCameraLists(devices);
    };
    const std::optional<std::vector<CameraAuditResult>> audited
        = RunAudit(devices, AuditCameraListsReader(readLists), options);
    // No result means the lists could not be read: the problems gathered by readLists are printed
    // and the audit ends with ExitUsage, having sent nothing.
    if (!audited) {
        for (const QString& m : std::as_const(listProblems))
            c.out.message(m);
        c.out.message(QStringLiteral("The state in %1 could not be read completely; nothing was done.")
                          .arg(workspace.stateFolder()));
        return ExitUsage;
    }
    const std::vector<CameraAuditResult>& results = *audited;
    // A repair is a send: its result is each camera's last, as a send's would be.
    std::vector<THostInfo> sentTo;
    std::vector<bool> sentOk;
    std::vector<DeviceReport> sentReports;
    // Only cameras where a repair was tried are gathered, in device order: with three cameras of
    // which only the second was repaired, each vector holds one element. The bound on both sizes
    // keeps i inside devices.
    for (size_t i = 0; i < results.size() && i < devices.size(); ++i) {
        if (!results[i].repairTried)
            continue;
        sentTo.push_back(devices[i]);
        sentOk.push_back(results[i].state == AuditState::Repaired);
        sentReports.push_back(results[i].repair);
    }
    // Recorded with direction send, so a repair shows in the transfer log as the send it was.
    recordDeviceResults(c, workspace.stateFolder(), sentTo, sentOk, sentReports, QStringLiteral("send"));

    int inStep = 0;
    int differs = 0;
    int failed = 0;
    int repaired = 0;
    for (const CameraAuditResult& r : results) {
        switch (r.state) {
        case AuditState::InStep: ++inStep; break;
        case AuditState::Differs: ++differs; break;
        case AuditState::Failed: ++failed; break;
        case AuditState::Repaired: ++repaired; break;
        }
    }
    // A difference outranks an unreachable camera: one differs and two failed gives ExitFailed,
    // not 3; only in-step and repaired cameras leave ExitOk.
    int status = ExitOk;
    if (differs > 0)
        status = ExitFailed;
    else if (failed > 0)
        status = kExitNotReached;
    if (c.out.json()) {
        QJsonObject o{{"type", "summary"}, {"ok", status == ExitOk}, {"inStep", inStep}, {"differs", differs},
            {"failed", failed}};
        if (repair)
            o.insert(QStringLiteral("repaired"), repaired);
        c.out.object(o);
    } else {
        // The verb follows the count: "4 in step, 1 differs, 0 failed", but "2 differ".
        QString text = QStringLiteral("%1 in step, %2 %3, %4 failed")
                           .arg(inStep)
                           .arg(differs)
                           .arg(differs == 1 ? QStringLiteral("differs") : QStringLiteral("differ"))
                           .arg(failed);
        if (repair)
            text += QStringLiteral(", %1 repaired").arg(repaired);
        c.out.result(text);
    }
    return status;
}

}  // namespace KovaCli
