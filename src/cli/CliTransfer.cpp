// check, send, receive: the commands that talk to the devices.
#include "cli/CliContext.h"

#include "about/UVersionInfo.h"
#include "cli/CliArgs.h"
#include "cli/DevicePool.h"
#include "device/DeviceFormat.h"
#include "device/DeviceTransfer.h"
#include "device/HttpClient.h"
#include "device/TransferResult.h"
#include "lists/HostInfo.h"
#include "lists/ListStore.h"
#include "storage/DeviceResults.h"
#include "storage/ListFiles.h"
#include "storage/StateLock.h"
#include "storage/TransferLog.h"
#include "storage/Workspace.h"

#include <QDateTime>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

namespace KovaCli {

namespace {

// The reason of a failed device for JSON: a stable code and the words.
void addReason(QJsonObject& o, const DeviceFailure& failure)
{
    // A failure that does not report itself as failed still gets the generic Failed code, so
    // addReason always writes a reason field.
    o.insert(QStringLiteral("reason"), failure.failed() ? failure.code() : ReasonCode(FailureReason::Failed));
    o.insert(QStringLiteral("reasonText"), failure.reasonText);
}

}  // namespace

// Pairs each device with its result and report by index. The loop stops at the shortest of the
// three vectors, so unequal sizes drop the extra devices rather than read past an end.
void recordDeviceResults(Context& c, const QString& stateFolder, const std::vector<THostInfo>& devices,
    const std::vector<bool>& results, const std::vector<DeviceReport>& reports, const QString& action)
{
    // Each device's last result and the mark of a camera left with a mix, as the window keeps them.
    std::vector<std::pair<QString, DeviceResult>> recorded;
    for (size_t i = 0; i < devices.size() && i < results.size() && i < reports.size(); ++i)
        recorded.emplace_back(devices[i].hostname, DeviceResultOf(action, results[i], reports[i]));
    QString error;
    if (!RecordDeviceResults(stateFolder, recorded, &error))
        c.out.message(QStringLiteral("%1 cannot be written: %2")
                          .arg(QDir::toNativeSeparators(DeviceResults(stateFolder).path()), error));
}

namespace {

// A log that cannot be appended only prints a message; the command's outcome is unaffected.
void writeLog(Context& c, const TransferLog& log, const TransferLogEntry& entry)
{
    QString error;
    if (!log.append(entry, &error))
        c.out.message(QStringLiteral("The transfer log %1 cannot be written: %2").arg(log.path(), error));
}

// Serves the devices; prints a line per device as it finishes. Returns each device's result and,
// in reports, what each device's transfer reported. With a log, each device gets its line there.
std::vector<bool> serveDevices(Context& c, const std::vector<THostInfo>& devices, int parallel,
    const std::function<bool(DeviceTransfer&, const THostInfo&)>& job, const QString& okWord,
    std::vector<DeviceReport>* reports = nullptr, const TransferLog* log = nullptr,
    const QString& direction = QString(), const std::vector<QString>* certificates = nullptr)
{
    // Each device's messages with any 'Error: ' prefix removed, for the JSON errors field.
    std::vector<QStringList> errors(devices.size());
    // Text output: a device's messages wait for its result line, which carries its failure.
    std::vector<QStringList> held(devices.size());
    // done reads each device's failure from here; an index with no report yet holds a default
    // DeviceReport.
    std::vector<DeviceReport> reported(devices.size());
    DevicePoolCallbacks callbacks;
    callbacks.message = [&](int index, const QString& message) {
        // The JSON field says these are errors; the words alone are what a reader wants.
        static const QString kPrefix = QStringLiteral("Error: ");
        errors[static_cast<size_t>(index)].append(message.startsWith(kPrefix) ? message.mid(kPrefix.size()) : message);
        // JSON mode prints messages at once, while text mode holds them so they come out together
        // with the device's result line.
        if (c.out.json())
            c.out.message(message);
        else
            held[static_cast<size_t>(index)].append(message);
    };
    // With a log, each device's line is written as soon as its report arrives, under the given
    // direction.
    callbacks.reported = [&](int index, bool ok, const DeviceReport& report) {
        reported[static_cast<size_t>(index)] = report;
        if (log)
            writeLog(c, *log,
                MakeTransferLogEntry(direction, devices[static_cast<size_t>(index)].hostname,
                    devices[static_cast<size_t>(index)].username, ok, report));
    };
    callbacks.done = [&](int index, bool ok) {
        const THostInfo& d = devices[static_cast<size_t>(index)];
        const DeviceFailure& failure = reported[static_cast<size_t>(index)].failure;
        if (!c.out.json()) {
            // A failure is printed once, in the result line below; other messages go out as they were.
            const QString same = d.hostname + QStringLiteral(" - ") + failure.detail();
            const QStringList& said = errors[static_cast<size_t>(index)];
            const QStringList& messages = held[static_cast<size_t>(index)];
            for (qsizetype i = 0; i < messages.size(); ++i)
                if (ok || !failure.failed() || said[i] != same)
                    c.out.message(messages[i]);
        }
        if (c.out.json()) {
            QJsonObject o{{"type", "device"}, {"host", d.hostname}, {"ok", ok},
                {"errors", QJsonArray::fromStringList(errors[static_cast<size_t>(index)])}};
            if (!ok)
                addReason(o, failure);
            // Only check passes certificates. Each device's JSON then says whether it uses TLS
            // and, when one was seen, gives the certificate's SHA-256.
            if (certificates) {
                o.insert(QStringLiteral("tls"), HostUsesTls(d.hostname));
                if (!(*certificates)[static_cast<size_t>(index)].isEmpty())
                    o.insert(QStringLiteral("certificate"), (*certificates)[static_cast<size_t>(index)]);
            }
            c.out.object(o);
        } else if (ok && certificates) {
            const QString& sha = (*certificates)[static_cast<size_t>(index)];
            c.out.result(
                QStringLiteral("%1: %2, %3")
                    .arg(d.hostname, okWord,
                        !HostUsesTls(d.hostname) ? QStringLiteral("plain http: the password travels unencrypted")
                            : sha.isEmpty()      ? QStringLiteral("certificate not seen")
                                                 : QStringLiteral("certificate SHA-256 %1").arg(sha)));
        } else if (ok) {
            c.out.result(QStringLiteral("%1: %2").arg(d.hostname, okWord));
        } else if (failure.failed()) {
            c.out.result(QStringLiteral("%1: failed (%2)").arg(d.hostname, failure.detail()));
        } else {
            c.out.result(QStringLiteral("%1: failed").arg(d.hostname));
        }
    };
    // RunOnDevices gets the parallel count and the callbacks, and the results are read by device
    // index afterwards.
    std::vector<bool> results = RunOnDevices(devices, parallel, job, callbacks);
    // When asked for, reports receives one report per device, indexed like devices.
    if (reports)
        *reports = std::move(reported);
    return results;
}

// What check and send share: the --parallel option, the state read in full, the devices picked.
struct DeviceRun {
    int parallel = 1;
    std::chrono::milliseconds maxTime{0};
    std::unique_ptr<Workspace> workspace;
    std::vector<THostInfo> devices;
};

// Parses --parallel and --max-time, then builds its own Workspace and loads the full state. Any
// failure, whether a usage error or a load error, yields nullopt, which the callers map to
// ExitUsage.
std::optional<DeviceRun> openDeviceRun(Context& c, const QString& command)
{
    const std::optional<int> parallel = parallelOption(c);
    if (!parallel) {
        usageError(c.out, QStringLiteral("--parallel needs a number from 1 to %1").arg(kMaxParallel), command);
        return std::nullopt;
    }
    const std::optional<std::chrono::milliseconds> maxTime = maxTimeOption(c, command);
    if (!maxTime)
        return std::nullopt;
    DeviceRun run;
    run.parallel = *parallel;
    run.maxTime = *maxTime;
    run.workspace = std::make_unique<Workspace>(stateFolder(c.args));
    if (!loadState(*run.workspace, c.out) || !pickDevices(*run.workspace, c, run.devices))
        return std::nullopt;
    return run;
}

}  // namespace

// Returns an empty note when nothing was cleaned, otherwise e.g. ' (2 entries had control
// characters a list file cannot hold removed)'.
QString cleanedNote(qsizetype cleaned)
{
    if (cleaned == 0)
        return {};
    return QStringLiteral(" (%1 %2 control characters a list file cannot hold removed)")
        .arg(cleaned)
        .arg(cleaned == 1 ? QStringLiteral("entry had") : QStringLiteral("entries had"));
}

namespace {

// Has the same form as cleanedNote, for entries that lost bytes that were not UTF-8.
QString invalidNote(qsizetype invalid)
{
    if (invalid == 0)
        return {};
    return QStringLiteral(" (%1 %2 bytes that are not UTF-8 removed)")
        .arg(invalid)
        .arg(invalid == 1 ? QStringLiteral("entry had") : QStringLiteral("entries had"));
}

}  // namespace

// Logs in to each device and checks its version. Every device is tried, and any failure makes the
// exit ExitFailed.
int runCheck(Context& c)
{
    const std::optional<DeviceRun> run = openDeviceRun(c, QStringLiteral("check"));
    if (!run)
        return ExitUsage;
    // Without names every device is checked, as send serves every device.
    if (run->devices.empty()) {
        c.out.message(
            QStringLiteral("The device list is empty: there is nothing to check (see '%1 devices add')").arg(kProgram));
        return ExitUsage;
    }

    // Each device's certificate as its peer showed it, by index (each written by its own worker).
    std::vector<QString> certificates(run->devices.size());
    const std::vector<bool> results = serveDevices(
        c, run->devices, run->parallel,
        [&run, &certificates](DeviceTransfer& t, const THostInfo& d) {
            // One time limit covers the login and the version check together.
            t.limitTime(run->maxTime);
            const bool ok = t.DeviceLogin(d) && t.CheckDeviceVersion(d);
            // The slot is found from d's address within run->devices, so the job must receive the
            // element itself. Each device writes only its own slot.
            if (ok && HostUsesTls(d.hostname))
                certificates[static_cast<size_t>(&d - run->devices.data())] = t.peerCertificate().sha256;
            return ok;
        },
        QStringLiteral("ok"), nullptr, nullptr, QString(), &certificates);
    for (bool ok : results)
        if (!ok)
            return ExitFailed;
    return ExitOk;
}

// Sends each device its lists, or with --dry-run only previews them; both paths need a non-empty
// device list.
int runSend(Context& c)
{
    const std::optional<DeviceRun> run = openDeviceRun(c, QStringLiteral("send"));
    if (!run)
        return ExitUsage;
    const Workspace& workspace = *run->workspace;
    const std::vector<THostInfo>& devices = run->devices;
    if (devices.empty()) {
        c.out.message(QStringLiteral("The device list is empty: there is nothing to send to (see '%1 devices add')")
                          .arg(kProgram));
        return ExitUsage;
    }

    // Each camera is sent the shared lists with its group's merged in, each group merged once.
    const CameraListSet lists = workspace.cameraLists(devices);
    if (c.args.flags.contains(QStringLiteral("dry-run")))
        return runSendPreview(c, devices, lists, run->parallel, run->maxTime);
    return sendToDevices(c, workspace, devices, lists, run->parallel, run->maxTime, QStringLiteral("send"));
}

int sendToDevices(Context& c, const Workspace& workspace, const std::vector<THostInfo>& devices,
    const CameraListSet& lists, int parallel, std::chrono::milliseconds maxTime, const QString& command)
{
    // Safety options are parsed under the calling command's name, so sync and send each report
    // usage errors as themselves.
    const std::optional<SendOptions> safety = sendSafetyOptions(c, workspace, command);
    if (!safety)
        return ExitUsage;

    const TransferLog log(workspace.stateFolder());
    std::vector<DeviceReport> reports;
    // Each device gets its own time limit and the same safety options. A log line per device is
    // written under direction send, even when sync is the caller.
    const std::vector<bool> results = serveDevices(
        c, devices, parallel,
        [&lists, maxTime, &safety](DeviceTransfer& t, const THostInfo& d) {
            t.limitTime(maxTime);
            t.setSendOptions(*safety);
            return t.SendToDevice(d, lists);
        },
        QStringLiteral("sent"), &reports, &log, QStringLiteral("send"));
    // The journal and the stored device results are written after every device has finished.
    journalSends(c, workspace, devices, reports, lists);
    recordDeviceResults(c, workspace.stateFolder(), devices, results, reports, QStringLiteral("send"));

    // The window's summary, devices in list order; failure marks live only in the window.
    SendAllResult all;
    QJsonArray failed;
    QJsonArray succeeded;
    QJsonArray failures;
    // results and reports both come from serveDevices and are read here by the same index as
    // devices.
    for (size_t i = 0; i < devices.size(); ++i) {
        DeviceOutcome outcome;
        outcome.host = devices[i].hostname;
        outcome.username = devices[i].username;
        outcome.state = results[i] ? DeviceOutcome::State::Succeeded : DeviceOutcome::State::Failed;
        outcome.report = reports[i];
        (results[i] ? succeeded : failed).append(outcome.host);
        if (!results[i]) {
            QJsonObject f{{"host", outcome.host}, {"text", outcome.report.failure.detail()}};
            addReason(f, outcome.report.failure);
            failures.append(f);
        }
        all.devices.push_back(outcome);
    }
    // The JSON summary's text carries a restore hint built from kProgram; the text-mode summary
    // below is composed without one.
    const SendSummary summary = ComposeSendSummary(all, kProgram + QStringLiteral(" restore %1"));
    if (c.out.json()) {
        c.out.object({{"type", "summary"}, {"ok", failed.isEmpty()}, {"failed", failed}, {"succeeded", succeeded},
            {"failures", failures}, {"text", lines(summary.text)}});
    } else if (summary.show) {
        // Each failure's words are in its device's line already: the summary names the devices.
        SendAllResult named = all;
        for (DeviceOutcome& d : named.devices)
            d.report.failure = DeviceFailure();
        c.out.result(lines(ComposeSendSummary(named).text));
    }
    // ExitFailed when any device failed, ExitOk when all succeeded.
    return failed.isEmpty() ? ExitOk : ExitFailed;
}

// Fetches the lists from the first device picked. Each list whose file arrived replaces the PC's,
// and the state is saved once if any did.
int runReceive(Context& c)
{
    const std::optional<std::chrono::milliseconds> maxTime = maxTimeOption(c, QStringLiteral("receive"));
    if (!maxTime)
        return ExitUsage;
    // The lists that arrive replace the PC's whole; the others stay as their files are.
    LockedState s = openForChange(c, StateLoad::SettingsOnly);
    if (s.status != ExitOk)
        return s.status;
    Workspace& workspace = *s.workspace;
    std::vector<THostInfo> devices;
    if (!pickDevices(workspace, c, devices))
        return ExitUsage;
    // Only the first device picked is received from; any further names are not used.
    const THostInfo device = devices.front();

    HttpClient http;
    // Set once the transfer reports a download step. A transfer that never reached downloading
    // leaves every list untouched and the run failed.
    bool reachedFiles = false;
    TransferEvents events;
    events.error = [&](const QString& message) { c.out.message(message); };
    events.progress = [&](const TransferProgress& p) {
        if (p.step == TransferProgress::Step::Download)
            reachedFiles = true;
    };
    DeviceTransfer transfer(http, std::move(events));
    transfer.limitTime(*maxTime);
    ReceiveResult received = transfer.ReceiveFromDevice(device);

    // Each list whose file arrived replaces the PC's; the others stay as they were.
    bool allArrived = reachedFiles;
    bool anyArrived = false;
    std::vector<std::pair<int, std::shared_ptr<const ListRows>>> before;
    // The loop does not run at all when no download was reached, which leaves allArrived false.
    for (int page = 0; page < kDevicePageCount && reachedFiles; ++page) {
        auto& arrived = received.lists[static_cast<size_t>(page)];
        const QString file = QLatin1String(DeviceListFiles[static_cast<size_t>(page)]);
        int count = 0;
        if (arrived) {
            ListStore* list = workspace.listByPage(page);
            // The journal's earlier rows come from savedListRows rather than from the list in
            // memory.
            before.emplace_back(page, savedListRows(workspace, page));
            list->clearList();
            list->replaceAll(std::move(*arrived));
            workspace.markListReplaced(page);
            count = list->count();
            anyArrived = true;
        } else {
            allArrived = false;
        }
        if (c.out.json()) {
            QJsonObject o{{"type", "file"}, {"host", device.hostname}, {"list", kListNames[page]}, {"file", file},
                {"ok", arrived.has_value()}};
            if (arrived) {
                o.insert(QStringLiteral("entries"), count);
                o.insert(QStringLiteral("cleaned"), static_cast<qint64>(received.cleaned[static_cast<size_t>(page)]));
                o.insert(QStringLiteral("invalid"), static_cast<qint64>(received.invalid[static_cast<size_t>(page)]));
            }
            c.out.object(o);
        } else {
            c.out.result(arrived ? QStringLiteral("%1: %2 %3%4")
                                       .arg(file)
                                       .arg(count)
                                       .arg(count == 1 ? QStringLiteral("entry") : QStringLiteral("entries"),
                                           cleanedNote(received.cleaned[static_cast<size_t>(page)])
                                               + invalidNote(received.invalid[static_cast<size_t>(page)]))
                                 : QStringLiteral("%1: not received, the %2 stays as it was")
                                       .arg(file, QLatin1String(kListTitles[page])));
        }
    }

    // ExitOk needs every page to have arrived; a failed save turns the status into ExitFailed.
    int status = allArrived ? ExitOk : ExitFailed;
    bool saved = true;
    if (anyArrived && saveState(workspace, c.out) != ExitOk) {
        status = ExitFailed;
        saved = false;
    }
    // The journal is written only after a successful save, so a failed save leaves no journal
    // entry.
    if (anyArrived && saved)
        journalListChanges(c, workspace, before, QStringLiteral("receive %1").arg(device.hostname));
    // The log line is written whatever happened. It counts as ok only when every page arrived and
    // the transfer was not cancelled.
    writeLog(c, TransferLog(workspace.stateFolder()),
        MakeTransferLogEntry(QStringLiteral("receive"), device.hostname, device.username,
            allArrived && !received.cancelled, received.report));
    if (c.out.json()) {
        // ok follows the exit status, while done says whether the transfer finished and the state
        // was saved; text mode prints 'Done' only in that second case.
        QJsonObject o{
            {"type", "result"}, {"host", device.hostname}, {"ok", status == ExitOk}, {"done", received.ok && saved}};
        if (status != ExitOk)
            addReason(o, received.report.failure);
        c.out.object(o);
    } else if (received.ok && saved)
        c.out.result(QStringLiteral("Done"));
    return status;
}

}  // namespace KovaCli
