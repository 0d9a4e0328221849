// send --dry-run and restore, and the keep/check options a send and a restore share.
#include "cli/CliContext.h"

#include "cli/DevicePool.h"
#include "device/CameraBackup.h"
#include "device/DeviceTransfer.h"
#include "device/ListDiff.h"
#include "lists/ListStore.h"
#include "lists/LocalClock.h"
#include "storage/TransferLog.h"
#include "storage/Workspace.h"

#include <QDateTime>
#include <QJsonArray>

#include <memory>
#include <mutex>
#include <optional>

namespace KovaCli {

namespace {

// The count followed by the word for it: 1 gives "1 camera", 3 gives "3 cameras".
QString countWord(qsizetype n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// "3 added, 1 removed, 2 changed", or what a list that changes no entry is.
QString listCounts(const ListDifference& d)
{
    // identical is tested first. sameEntries covers lists that differ in content but add, remove
    // and change no entry.
    if (d.identical)
        return QStringLiteral("the same");
    if (d.sameEntries())
        return QStringLiteral("the same entries, other order or repeated plates");
    return QStringLiteral("%1 added, %2 removed, %3 changed").arg(d.added).arg(d.removed).arg(d.changed);
}

// Without a second value the line is the plate alone. A change of plate AB1 from 1 to 2 with ';'
// as separator gives "~ AB1;1 -> AB1;2".
QString changeText(const ListChange& change, QChar separator)
{
    const auto line
        = [&](const QString& second) { return second.isEmpty() ? change.plate : change.plate + separator + second; };
    switch (change.kind) {
    case ListChange::Kind::Added: return QStringLiteral("+ ") + line(change.after);
    case ListChange::Kind::Removed: return QStringLiteral("- ") + line(change.before);
    case ListChange::Kind::Changed:
        return QStringLiteral("~ ") + line(change.before) + QStringLiteral(" -> ") + line(change.after);
    }
    // Reached only if kind holds none of the three listed values.
    return {};
}

// JSON mode prints one preview object with per-list counts and, with --entries, one object per
// changed entry. Text mode prints one multi-line result per camera, or a single line when nothing
// would change.
void printPreview(Context& c, const THostInfo& d, const DeviceDifference& diff, bool entries)
{
    const bool identical = IsIdentical(diff);
    if (c.out.json()) {
        QJsonArray lists;
        for (size_t p = 0; p < diff.size(); ++p) {
            lists.append(QJsonObject{{"list", kListNames[p]}, {"file", QLatin1String(DeviceListFiles[p])},
                {"added", static_cast<qint64>(diff[p].added)}, {"removed", static_cast<qint64>(diff[p].removed)},
                {"changed", static_cast<qint64>(diff[p].changed)}, {"identical", diff[p].identical}});
        }
        c.out.object(
            {{"type", "preview"}, {"host", d.hostname}, {"ok", true}, {"identical", identical}, {"lists", lists}});
        if (!entries)
            return;
        for (size_t p = 0; p < diff.size(); ++p) {
            for (const ListChange& ch : diff[p].changes) {
                QJsonObject o{{"type", "entry"}, {"host", d.hostname}, {"list", kListNames[p]},
                    {"change", ChangeKindName(ch.kind)}, {"plate", ch.plate}};
                // Added entries have no before side and removed ones no after side, so those keys
                // are left out.
                if (ch.kind != ListChange::Kind::Added)
                    o.insert(QStringLiteral("before"), ch.before);
                if (ch.kind != ListChange::Kind::Removed)
                    o.insert(QStringLiteral("after"), ch.after);
                c.out.object(o);
            }
        }
        return;
    }
    // An identical camera prints its one line even with --entries, since there are no changes to
    // list.
    if (identical) {
        c.out.result(QStringLiteral("%1: holds the PC's lists already, a send changes nothing").arg(d.hostname));
        return;
    }
    QString text = QStringLiteral("%1: a send would change").arg(d.hostname);
    for (size_t p = 0; p < diff.size(); ++p) {
        text += QStringLiteral("\n  %1: %2").arg(QLatin1String(DeviceListFiles[p]), listCounts(diff[p]));
        if (entries)
            for (const ListChange& ch : diff[p].changes)
                text += QStringLiteral("\n    ") + changeText(ch, QLatin1Char(DeviceListSeparators[p]));
    }
    c.out.result(text);
}

void printFailure(Context& c, const THostInfo& d, const DeviceFailure& failure, const QString& type)
{
    if (c.out.json()) {
        // A failure that does not report failed() still gets the generic Failed code, so every
        // JSON failure carries a reason.
        c.out.object({{"type", type}, {"host", d.hostname}, {"ok", false},
            {"reason", failure.failed() ? failure.code() : ReasonCode(FailureReason::Failed)},
            {"reasonText", failure.reasonText}});
    } else {
        c.out.result(QStringLiteral("%1: failed (%2)").arg(d.hostname, failure.reasonText));
    }
}

}  // namespace

// Prints the usage error and returns nullopt when both --backup and --no-backup are given. The
// check after sending follows the setting unless --no-check is given. Copies are kept with
// --backup, or when the setting keeps them and --no-backup is absent: setting off with --backup
// keeps, setting on with --no-backup does not.
std::optional<SendOptions> sendSafetyOptions(Context& c, const Workspace& workspace, const QString& command)
{
    const bool backup = c.args.flags.contains(QStringLiteral("backup"));
    const bool noBackup = c.args.flags.contains(QStringLiteral("no-backup"));
    if (backup && noBackup) {
        usageError(c.out, QStringLiteral("--backup and --no-backup exclude each other"), command);
        return std::nullopt;
    }
    SendOptions options;
    options.checkAfterSend = workspace.options().checkAfterSend && !c.args.flags.contains(QStringLiteral("no-check"));
    if (backup || (workspace.options().keepCameraLists && !noBackup))
        options.keep = KeepCopiesWithin(workspace.stateFolder(), CameraCopyLimitsOf(workspace.options()));
    return options;
}

// Reads every camera's lists through the pool and compares them with the PC's, sending nothing.
// Each camera is printed from the done callback as it finishes, and the summary comes after the
// pool returns.
int runSendPreview(Context& c, const std::vector<THostInfo>& devices, const CameraListSet& lists, int parallel,
    std::chrono::milliseconds maxTime)
{
    const bool entries = c.args.flags.contains(QStringLiteral("entries"));
    // Indexed once per group (the shared lists for the cameras without one); every camera's
    // comparison only reads its group's.
    std::map<QString, PcDeviceIndex> indexes;
    // Every index exists before RunOnDevices starts, so the workers only look entries up with at()
    // and the map is never changed while they run.
    for (const THostInfo& d : devices) {
        const QString group = lists.hasGroup(d.group) ? d.group.toLower() : QString();
        if (!indexes.count(group))
            indexes.emplace(group, PcDeviceIndex(lists.forGroup(group)));
    }
    const auto indexOf = [&](const THostInfo& d) -> const PcDeviceIndex& {
        // The key is built the same way as when inserting, so at() finds an index for every
        // device.
        return indexes.at(lists.hasGroup(d.group) ? d.group.toLower() : QString());
    };
    // diffs and reports are sized up front: each worker and callback writes only the slot of its
    // own device index.
    std::vector<DeviceDifference> diffs(devices.size());
    std::vector<DeviceReport> reports(devices.size());
    DevicePoolCallbacks callbacks;
    callbacks.message = [&](int, const QString& message) { c.out.message(message); };
    callbacks.reported
        = [&](int index, bool, const DeviceReport& report) { reports[static_cast<size_t>(index)] = report; };
    qsizetype same = 0;
    qsizetype changing = 0;
    qsizetype failed = 0;
    callbacks.done = [&](int index, bool ok) {
        const auto i = static_cast<size_t>(index);
        if (!ok) {
            ++failed;
            printFailure(c, devices[i], reports[i].failure, QStringLiteral("preview"));
            return;
        }
        // A camera that was read lands in exactly one of same and changing, and one that was not
        // read in failed, so the three add up to the number of devices.
        ++(IsIdentical(diffs[i]) ? same : changing);
        printPreview(c, devices[i], diffs[i], entries);
        // The entries are out: a hundred cameras' worth need not wait for the summary.
        diffs[i] = DeviceDifference();
    };
    RunOnDevices(
        devices, parallel,
        [&](DeviceTransfer& t, const THostInfo& d) {
            t.limitTime(maxTime);
            const DeviceHeldTexts held = t.ReadDeviceListTexts(d);
            if (!held.ok)
                return false;
            // Each worker compares its own camera; devices is the vector the pool walks.
            diffs[static_cast<size_t>(&d - devices.data())] = CompareDeviceLines(indexOf(d), held.lists, entries);
            return true;
        },
        callbacks);
    if (c.out.json()) {
        c.out.object({{"type", "summary"}, {"ok", failed == 0}, {"changing", static_cast<qint64>(changing)},
            {"same", static_cast<qint64>(same)}, {"failed", static_cast<qint64>(failed)}});
    } else {
        c.out.result(QStringLiteral("Nothing was sent: %1 would change, %2 %3 the PC's lists already, %4 failed")
                         .arg(countWord(changing, "camera", "cameras"), QString::number(same),
                             QLatin1String(same == 1 ? "holds" : "hold"), QString::number(failed)));
    }
    // One camera that could not be read makes the exit ExitFailed, even when every other camera
    // was previewed.
    return failed == 0 ? ExitOk : ExitFailed;
}

int runRestore(Context& c)
{
    const std::optional<std::chrono::milliseconds> maxTime = maxTimeOption(c, QStringLiteral("restore"));
    if (!maxTime)
        return ExitUsage;
    Workspace workspace(stateFolder(c.args));
    std::vector<THostInfo> devices;
    if (!loadState(workspace, c.out) || !pickDevices(workspace, c, devices))
        return ExitUsage;
    // Only the first picked device is restored.
    const THostInfo device = devices.front();
    const std::optional<SendOptions> options = sendSafetyOptions(c, workspace, QStringLiteral("restore"));
    if (!options)
        return ExitUsage;

    const QString state = workspace.stateFolder();
    const QStringList copies = CameraCopies(state, device.hostname);
    if (copies.isEmpty()) {
        c.out.message(QStringLiteral("No kept copy of %1's lists in %2")
                          .arg(device.hostname, CameraCopiesFolder(state, device.hostname)));
        return ExitFailed;
    }
    // Without --from, the last copy in the list is used; CameraCopies lists them oldest first, so
    // that is the newest.
    const QString name = c.args.values.value(QStringLiteral("from"), copies.last());
    if (!copies.contains(name)) {
        c.out.message(QStringLiteral("No kept copy %1 of %2; kept copies, oldest first: %3")
                          .arg(name, device.hostname, copies.join(QStringLiteral(", "))));
        return ExitUsage;
    }
    DeviceFiles files;
    std::array<qsizetype, kDevicePageCount> inCopy{};
    QString error;
    // The copy is read and checked on disk before any network contact, so a broken copy fails
    // without touching the camera. CheckCameraCopy fills inCopy with each list's entry count.
    if (!ReadCameraCopy(state, device.hostname, name, files, &error) || !CheckCameraCopy(files, inCopy, &error)) {
        c.out.message(error);
        return ExitFailed;
    }

    HttpClient http;
    TransferEvents events;
    events.error = [&](const QString& message) { c.out.message(message); };
    DeviceTransfer transfer(http, std::move(events));
    transfer.limitTime(*maxTime);
    // What the copy holds against what the camera holds now, before anything is replaced.
    const DeviceHeld now = transfer.ReadDeviceLists(device);
    // When the camera's lists cannot be read, nothing is sent and nothing is logged.
    if (!now.ok) {
        printFailure(c, device, transfer.lastFailure(), QStringLiteral("result"));
        return ExitFailed;
    }
    if (c.out.json()) {
        for (size_t p = 0; p < inCopy.size(); ++p)
            c.out.object({{"type", "copy"}, {"host", device.hostname}, {"list", kListNames[p]},
                {"file", QLatin1String(DeviceListFiles[p])}, {"copy", static_cast<qint64>(inCopy[p])},
                {"camera", now.report.entries[p]}});
    } else {
        // RestoreCountLines sets the copy's counts beside the camera's, one line per list,
        // indented under the heading.
        c.out.result(QStringLiteral("%1: sending the lists kept at %2\n  %3")
                         .arg(device.hostname, name,
                             RestoreCountLines(inCopy, now.report.entries).join(QStringLiteral("\n  "))));
    }
    // The lists the camera holds now are kept too (when keeping is on), so a restore can be undone.
    transfer.setSendOptions(*options);
    // The send options must be set before this call so that keeping and checking apply to this
    // send.
    const bool ok = transfer.SendLinesToDevice(device, CameraCopyLines(files));

    // The log entry is written whether the send succeeded or failed; a log that cannot be written
    // only gives a notice and does not change the exit status.
    TransferLogEntry entry
        = MakeTransferLogEntry(QStringLiteral("restore"), device.hostname, device.username, ok, transfer.lastReport());
    if (ok)
        entry.text = QStringLiteral("from %1").arg(name);
    QString logError;
    const TransferLog log(state);
    if (!log.append(entry, &logError))
        c.out.message(QStringLiteral("The transfer log %1 cannot be written: %2").arg(log.path(), logError));
    // Called for success and failure alike, with one-element vectors for the single device.
    recordDeviceResults(c, state, {device}, {ok}, {transfer.lastReport()}, QStringLiteral("restore"));

    if (!ok) {
        printFailure(c, device, transfer.lastFailure(), QStringLiteral("result"));
        return ExitFailed;
    }
    if (c.out.json())
        c.out.object({{"type", "result"}, {"host", device.hostname}, {"ok", true}, {"from", name}});
    else
        c.out.result(QStringLiteral("%1: restored the lists kept at %2").arg(device.hostname, name));
    return ExitOk;
}

// With a new cap and no --dry-run, the state is opened locked, the caps are saved, and then copies
// are pruned under the new limits. Otherwise a private Workspace is loaded with its settings only,
// without a lock.
int runPrune(Context& c)
{
    const bool dryRun = c.args.flags.contains(QStringLiteral("dry-run"));
    std::optional<int> maxMB;
    std::optional<int> maxDays;
    if (c.args.values.contains(QStringLiteral("max-size"))) {
        // Accepts 0 to 100000000; 0 means no size cap.
        maxMB = parseInt(c.args.values.value(QStringLiteral("max-size")), 0, 100000000);
        if (!maxMB)
            return usageError(c.out, QStringLiteral("--max-size needs megabytes (0: no cap)"), QStringLiteral("prune"));
    }
    if (c.args.values.contains(QStringLiteral("max-age"))) {
        maxDays = parseInt(c.args.values.value(QStringLiteral("max-age")), 0, 100000);
        if (!maxDays)
            return usageError(c.out, QStringLiteral("--max-age needs days (0: no cap)"), QStringLiteral("prune"));
    }
    // A new cap is a setting, kept for the sends to come (not with --dry-run, which only shows).
    std::optional<LockedState> locked;
    // own keeps an unlocked workspace alive when no lock was taken; workspace points into
    // whichever of the two was loaded.
    std::unique_ptr<Workspace> own;
    Workspace* workspace = nullptr;
    if ((maxMB || maxDays) && !dryRun) {
        locked.emplace(openForChange(c, StateLoad::SettingsOnly));
        if (locked->status != ExitOk)
            return locked->status;
        workspace = locked->workspace.get();
    } else {
        own = std::make_unique<Workspace>(stateFolder(c.args));
        if (!loadState(*own, c.out, StateLoad::SettingsOnly))
            return ExitUsage;
        workspace = own.get();
    }
    // With --dry-run the caps change only the in-memory options. The preview then uses them
    // without saving: --max-age 30 --dry-run shows what a 30-day cap would remove and leaves the
    // setting as it was.
    TOptions& options = workspace->options();
    if (maxMB)
        options.cameraCopiesMaxMB = *maxMB;
    if (maxDays)
        options.cameraCopiesMaxDays = *maxDays;
    // A failed save stops before anything is pruned, so no copy is removed under a cap that was
    // not kept.
    if ((maxMB || maxDays) && !dryRun && saveState(*workspace, c.out) != ExitOk)
        return ExitFailed;

    const QString state = workspace->stateFolder();
    // With dryRun the same lists of partial and removed copies come back, but the copies are left
    // in place.
    const CameraCopyPrune pruned = PruneCameraCopies(state, CameraCopyLimitsOf(options), LocalNow(), dryRun);
    const QString verb = dryRun ? QStringLiteral("would remove") : QStringLiteral("removed");
    // Copies that were broken off are listed first, apart from the whole copies.
    for (const QString& partial : pruned.partials) {
        if (c.out.json())
            c.out.object({{"type", "pruned"}, {"copy", partial}, {"partial", true}, {"dryRun", dryRun}});
        else
            c.out.result(QStringLiteral("%1 %2 (a copy broken off)").arg(verb, partial));
    }
    for (const PrunedCameraCopy& p : pruned.removed) {
        if (c.out.json())
            c.out.object({{"type", "pruned"}, {"copy", p.camera + u'/' + p.name}, {"bytes", p.bytes}, {"why", p.why},
                {"dryRun", dryRun}});
        else
            c.out.result(QStringLiteral("%1 %2/%3 (%4)").arg(verb, p.camera, p.name, p.why));
    }
    for (const QString& error : pruned.errors)
        c.out.message(error);

    // The device list's first cells are passed, so the usage can count cameras with copies that
    // are not on the device list.
    QStringList hosts;
    for (int row = 0; row < workspace->hosts().count(); ++row)
        hosts.append(workspace->hosts().cell(row, 0));
    const CameraCopyUsage usage = CameraCopiesUsage(state, hosts);
    // For each cap, 0 or less means no limit.
    const QString cap
        = QStringLiteral("cap %1, %2")
              .arg(options.cameraCopiesMaxMB > 0 ? QStringLiteral("%1 MB").arg(options.cameraCopiesMaxMB)
                                                 : QStringLiteral("no size limit"),
                  options.cameraCopiesMaxDays > 0 ? QStringLiteral("%1 days").arg(options.cameraCopiesMaxDays)
                                                  : QStringLiteral("no age limit"));
    if (c.out.json()) {
        c.out.object({{"type", "summary"}, {"ok", pruned.errors.isEmpty()}, {"dryRun", dryRun},
            {"removed", static_cast<qint64>(pruned.removed.size())}, {"bytesBefore", pruned.bytesBefore},
            {"bytesAfter", pruned.bytesAfter}, {"copies", usage.copies}, {"cameras", usage.cameras},
            {"unlistedCameras", usage.unlistedCameras}, {"maxMB", options.cameraCopiesMaxMB},
            {"maxDays", options.cameraCopiesMaxDays}});
    } else {
        c.out.result(QStringLiteral("Camera copies: %1 (%2)").arg(DescribeCameraCopyUsage(usage), cap));
    }
    // Any prune error makes the exit ExitFailed, even when other copies were removed.
    return pruned.errors.isEmpty() ? ExitOk : ExitFailed;
}

}  // namespace KovaCli
