/*
 * Audits cameras by letting the send preview download and compare each camera's lists, with the
 * PC's lists read only once through call_once, on first need. Each camera becomes Failed, InStep
 * or Differs. With repair set, a second parallel pass sends to the Differs cameras through fresh
 * transfers, and each successful send turns its camera to Repaired. Each camera's log line and
 * done callback go through finish, after its repair when one runs. The overloads wrap fixed lists
 * or a snapshot reader into the CameraListSet reader form, and helpers build log lines and find
 * and word the last audit in a log.
 */
#include "device/CameraAudit.h"

#include "device/SendPreview.h"
#include "process/ParallelRun.h"

#include <QElapsedTimer>
#include <QHash>

#include <mutex>
#include <optional>
#include <utility>

// Every enumerator returns inside the switch; the empty string after it is reached only for a
// value outside the four.
QString AuditStateWord(AuditState state)
{
    switch (state) {
    case AuditState::InStep: return QStringLiteral("in-step");
    case AuditState::Differs: return QStringLiteral("differs");
    case AuditState::Failed: return QStringLiteral("failed");
    case AuditState::Repaired: return QStringLiteral("repaired");
    }
    return {};
}

QString AuditDifferenceText(const DeviceDifference& difference)
{
    QStringList parts;
    // The index p picks the list's name from TransferLog::listNames at the same position.
    // Identical lists add nothing, so a camera in step gives an empty string.
    for (size_t p = 0; p < difference.size(); ++p) {
        const ListDifference& d = difference[p];
        if (d.identical)
            continue;
        const QString counts = d.sameEntries()
            ? QStringLiteral("the same entries, other order or repeated plates")
            : QStringLiteral("%1 added, %2 removed, %3 changed").arg(d.added).arg(d.removed).arg(d.changed);
        parts.append(TransferLog::listNames()[p] + QStringLiteral(": ") + counts);
    }
    return parts.join(QStringLiteral("; "));
}

TransferLogEntry MakeAuditLogEntry(const THostInfo& device, const QDateTime& auditTime, const CameraAuditResult& r)
{
    TransferLogEntry e;
    e.time = auditTime;
    e.direction = QStringLiteral("audit");
    e.host = device.hostname;
    e.username = device.username;
    // Only InStep and Repaired count as ok; Differs (including after a failed repair) and Failed
    // do not.
    e.ok = r.state == AuditState::InStep || r.state == AuditState::Repaired;
    e.entries = r.report.entries;
    e.durationMs = r.report.durationMs;
    if (r.state == AuditState::Failed) {
        // The plain "failed" of every other line, with its reason.
        e.reason = r.report.failure.failed() ? r.report.failure.code() : ReasonCode(FailureReason::Failed);
        e.text = r.report.failure.detail();
        return e;
    }
    e.result = AuditStateWord(r.state);
    e.text = AuditDifferenceText(r.difference);
    // A camera still at Differs after a repair was tried means the send failed. Its reason goes
    // into the line, with the plain Failed code when the report names none.
    if (r.repairTried && r.state == AuditState::Differs) {
        e.reason = r.repair.failure.failed() ? r.repair.failure.code() : ReasonCode(FailureReason::Failed);
        e.text += QStringLiteral("; repair failed: ") + r.repair.failure.detail();
    }
    // The changes table takes rows 0 to 3 of the difference, each as added, removed and changed
    // counts cast to int.
    std::array<std::array<int, 3>, 4> changes{};
    for (size_t p = 0; p < changes.size(); ++p) {
        const ListDifference& d = r.difference[p];
        changes[p] = {static_cast<int>(d.added), static_cast<int>(d.removed), static_cast<int>(d.changed)};
    }
    e.changes = changes;
    return e;
}

std::vector<CameraAuditResult> RunAudit(const std::vector<THostInfo>& devices, const DeviceListSnapshot& lists,
    const AuditOptions& options, const QDateTime& auditTime)
{
    // The reader always gives the fixed lists, so the optional result is never empty and
    // dereferencing it holds.
    return *RunAudit(
        devices, AuditListsReader([&lists] { return std::optional<DeviceListSnapshot>(lists); }), options, auditTime);
}

std::optional<std::vector<CameraAuditResult>> RunAudit(const std::vector<THostInfo>& devices,
    const AuditListsReader& readLists, const AuditOptions& options, const QDateTime& auditTime)
{
    // Adapts a snapshot reader to the CameraListSet form; when the reader gives nothing, nothing
    // is passed on.
    return RunAudit(devices, AuditCameraListsReader([&readLists]() -> std::optional<CameraListSet> {
        std::optional<DeviceListSnapshot> lists = readLists();
        if (!lists)
            return std::nullopt;
        return CameraListSet(std::move(*lists));
    }),
        options, auditTime);
}

std::vector<CameraAuditResult> RunAudit(const std::vector<THostInfo>& devices, const CameraListSet& lists,
    const AuditOptions& options, const QDateTime& auditTime)
{
    return *RunAudit(
        devices, AuditCameraListsReader([&lists] { return std::optional<CameraListSet>(lists); }), options, auditTime);
}

std::optional<std::vector<CameraAuditResult>> RunAudit(const std::vector<THostInfo>& devices,
    const AuditCameraListsReader& readLists, const AuditOptions& options, const QDateTime& auditTime)
{
    std::vector<CameraAuditResult> results(devices.size());
    // finish appends the camera's audit line, then calls options.done. The comparison pass calls
    // it for cameras not waiting on a repair, and the repair pass calls it for the rest.
    const auto finish = [&](size_t i) {
        if (options.log)
            options.log->append(MakeAuditLogEntry(devices[i], auditTime, results[i]));
        if (options.done)
            options.done(static_cast<int>(i), results[i]);
    };

    // Read and indexed once, beside the first downloads; a camera that fails before it is ready
    // waits for it all the same, so nothing is said about an audit whose PC side is missing.
    std::optional<CameraListSet> lists;
    std::once_flag read;
    // Every caller shares the one optional, filled by whichever thread first gets here; the others
    // wait in call_once until it is set.
    const auto readOnce = [&]() -> const std::optional<CameraListSet>& {
        std::call_once(read, [&] { lists = readLists(); });
        return lists;
    };

    // The comparison is the send preview's, counts only.
    PreviewSendIndexingGroups(
        devices,
        [&](const QString& group) {
            const std::optional<CameraListSet>& pc = readOnce();
            // A group lookup without PC lists gives an empty index, so the download still runs;
            // its result is then dropped by the check in the per-camera callback.
            return pc ? PcDeviceIndex(pc->forGroup(group)) : PcDeviceIndex();
        },
        options.parallel, false, options.cancel,
        [&](int index, const DevicePreview& preview) {
            // Without the PC lists no result is recorded or finished: the camera keeps its default
            // Failed state and the whole call returns nullopt below.
            if (!readOnce())
                return;
            const auto i = static_cast<size_t>(index);
            CameraAuditResult& r = results[i];
            r.report = preview.report;
            if (!preview.ok)
                r.state = AuditState::Failed;
            else {
                r.difference = preview.difference;
                // IsIdentical over the whole difference decides between InStep and Differs; the
                // counts are kept either way.
                r.state = IsIdentical(preview.difference) ? AuditState::InStep : AuditState::Differs;
            }
            // A camera to repair is logged once, with the repair's outcome.
            if (!(options.repair && r.state == AuditState::Differs))
                finish(i);
        },
        options.maxTime, options.started);
    // This also covers an empty device list, where the preview never asked for the lists: the
    // reader still runs exactly once.
    if (!readOnce())
        return std::nullopt;
    // Without repair, every camera was already finished during the comparison.
    if (!options.repair)
        return results;

    // Only Differs cameras go on to a repair, so cameras that are in step or failed are never
    // written to.
    std::vector<size_t> differing;
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].state == AuditState::Differs)
            differing.push_back(i);
    std::mutex finishing;
    // Repairs start only after every comparison has ended, at the same parallelism. Each repair
    // gets its own HttpClient and the per-camera time limit again.
    RunInParallel(differing.size(), options.parallel, [&](size_t k) {
        const size_t i = differing[k];
        CameraAuditResult& r = results[i];
        r.repairTried = true;
        bool ok = false;
        // A cancel seen before the send records a cancelled failure and leaves the camera at
        // Differs, so it is still logged and finished.
        if (options.cancel && options.cancel->load()) {
            r.repair.failure = CancelledBefore(QStringLiteral("repair"));
        } else {
            HttpClient http;
            TransferEvents events;
            events.cancel = options.cancel;
            DeviceTransfer transfer(http, std::move(events));
            transfer.limitTime(options.maxTime);
            transfer.setSendOptions(options.send);
            QElapsedTimer timer;
            timer.start();
            // A send that completed but saw the cancel flag counts as failed. lists is set here,
            // since readOnce gave a value before the repairs began.
            ok = transfer.SendToDevice(devices[i], lists->forGroup(devices[i].group)) && !transfer.cancelled();
            r.repair = transfer.lastReport();
            r.repair.durationMs = timer.elapsed();
        }
        if (ok)
            r.state = AuditState::Repaired;
        // The lock covers both log appends and finish, so two repairs never enter the log or
        // options.done at once.
        std::lock_guard lock(finishing);
        // The repair is a send like any other, and is logged as one.
        if (options.log)
            options.log->append(
                MakeTransferLogEntry(QStringLiteral("send"), devices[i].hostname, devices[i].username, ok, r.repair));
        finish(i);
    });
    return results;
}

std::optional<LastAudit> FindLastAudit(const std::vector<TransferLogEntry>& entries)
{
    // The first pass finds the latest audit time; an invalid QDateTime means none has been found
    // yet. All lines of one audit carry the audit's start time, so equal times group them.
    QDateTime last;
    for (const TransferLogEntry& e : entries)
        if (e.direction == QLatin1String("audit") && (!last.isValid() || e.time > last))
            last = e.time;
    if (!last.isValid())
        return std::nullopt;
    // Per camera its last line of that audit, in log order.
    QHash<QString, QString> results;
    // Keyed by lowercased host, so a later line of the same audit replaces an earlier one. For
    // example, a "differs" line followed by a "repaired" line leaves the camera counted as not
    // differing.
    for (const TransferLogEntry& e : entries)
        if (e.direction == QLatin1String("audit") && e.time == last)
            results.insert(e.host.toLower(), e.resultWord());
    LastAudit audit;
    audit.time = last;
    // This counts distinct hosts, not lines.
    audit.cameras = static_cast<int>(results.size());
    for (const QString& result : std::as_const(results))
        audit.differing += result == QLatin1String("differs") ? 1 : 0;
    return audit;
}

QString LastAuditNotice(const LastAudit& audit)
{
    // There is nothing to say when no camera of the last audit still differs; failed cameras are
    // not counted.
    if (audit.differing == 0)
        return {};
    // A differing count of 1 picks the singular wording, and any other count picks the plural.
    return QStringLiteral("%1 %2 at the audit of %3; Transfer > Compare with cameras")
        .arg(audit.differing)
        .arg(audit.differing == 1 ? QStringLiteral("camera differed") : QStringLiteral("cameras differed"),
            audit.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}
