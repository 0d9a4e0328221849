// sync: a list replaced by the entries of the system that owns them, behind a guard.
#include "cli/CliContext.h"

#include "cli/CliSyncSource.h"
#include "device/DeviceFormat.h"
#include "lists/ListStore.h"
#include "lists/SyncChanges.h"
#include "storage/ImportColumns.h"
#include "storage/ListFiles.h"
#include "storage/StateLock.h"
#include "storage/TransferLog.h"
#include "storage/Workspace.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace KovaCli {

namespace {

// The command's name, passed to every usageError call here and written as the transfer log's
// direction.
const QString kCommand = QStringLiteral("sync");

// What the command line asks of one sync, checked before anything is read.
struct SyncRequest {
    // Index of the list to sync, as listPage returns it. parseRequest rejects any value below 0,
    // so a returned request holds 0 or more, and runSync treats 0 as the wiegand list.
    int page = -1;
    QString source;
    QStringList hosts;  // with --send: the devices named, none for all
    // The 1-based line where reading starts, from --first-line, bounded by kMaxFirstLine.
    int firstLine = 1;
    // Left empty when the option is absent, so runSync falls back to the workspace's delimiter and
    // quote character.
    std::optional<QChar> separator;
    std::optional<QChar> quote;
    // Which columns hold the plate and the second value; kept at ImportColumns' defaults unless
    // --plate-column or --second-column is given.
    ImportColumns columns;
    // Limits on how many entries may change; parseRequest sets at most one of maxChanges and
    // maxPercent.
    SyncGuard guard;
    bool send = false;
    // --parallel and --max-time; parseRequest rejects both without --send, and runSync only hands
    // them to sendToDevices.
    int parallel = 1;
    std::chrono::milliseconds maxTime{0};
    // --dry-run: compare and report, but write no file or log line and send nothing.
    bool dryRun = false;
    // --allow-empty: lets a source with no valid entry empty the list instead of being refused.
    bool allowEmpty = false;
};

// Parses a column option bounded to 1..ImportColumns::kMaxColumn and prints the usage error
// itself, so callers only return on an empty result.
std::optional<int> columnOption(Context& c, const QString& name)
{
    const std::optional<int> n = parseInt(c.args.value(name), 1, ImportColumns::kMaxColumn);
    if (!n)
        usageError(c.out, QStringLiteral("--%1 needs a number from 1 to %2").arg(name).arg(ImportColumns::kMaxColumn),
            kCommand);
    return n;
}

// Turns the arguments into a SyncRequest, checking each option in turn. The first bad one prints a
// usage error and yields nullopt, which runSync maps to ExitUsage. Nothing is read or locked here.
std::optional<SyncRequest> parseRequest(Context& c)
{
    SyncRequest r;
    const QString list = c.args.value(QStringLiteral("list"));
    // --list is required; its value is then checked by listPage.
    if (!c.args.values.contains(QStringLiteral("list"))) {
        usageError(c.out, QStringLiteral("sync needs --list wiegand|white|black|ignore"), kCommand);
        return std::nullopt;
    }
    r.page = listPage(list);
    if (r.page < 0) {
        usageError(c.out, QStringLiteral("Unknown list %1: use wiegand, white, black or ignore").arg(list), kCommand);
        return std::nullopt;
    }
    r.source = c.words.first();
    // Every positional word after the source is a host name for --send.
    r.hosts = c.words.mid(1);
    r.send = c.args.flags.contains(QStringLiteral("send"));
    r.dryRun = c.args.flags.contains(QStringLiteral("dry-run"));
    r.allowEmpty = c.args.flags.contains(QStringLiteral("allow-empty"));
    if (!r.send && !r.hosts.isEmpty()) {
        usageError(c.out, QStringLiteral("sync takes host names only with --send"), kCommand);
        return std::nullopt;
    }
    // Options that only affect sending are rejected without --send, before any of their values is
    // parsed.
    for (const char* option : {"parallel", "max-time", "backup", "no-backup", "no-check"})
        if (!r.send && c.args.has(QLatin1String(option))) {
            usageError(c.out, QStringLiteral("--%1 applies to --send only").arg(QLatin1String(option)), kCommand);
            return std::nullopt;
        }
    // Parsed even without --send; by then the loop above has made sure the option is absent.
    const std::optional<int> parallel = parallelOption(c);
    if (!parallel) {
        usageError(c.out, QStringLiteral("--parallel needs a number from 1 to %1").arg(kMaxParallel), kCommand);
        return std::nullopt;
    }
    r.parallel = *parallel;
    // maxTimeOption prints its own usage error, unlike parallelOption, whose message is printed
    // above.
    const std::optional<std::chrono::milliseconds> maxTime = maxTimeOption(c, kCommand);
    if (!maxTime)
        return std::nullopt;
    r.maxTime = *maxTime;

    if (c.args.values.contains(QStringLiteral("first-line"))) {
        const std::optional<int> n = parseInt(c.args.value(QStringLiteral("first-line")), 1, kMaxFirstLine);
        if (!n) {
            usageError(c.out, QStringLiteral("--first-line needs a number from 1 to %1").arg(kMaxFirstLine), kCommand);
            return std::nullopt;
        }
        r.firstLine = *n;
    }
    if (c.args.values.contains(QStringLiteral("separator"))) {
        // parseChoice maps the option's word onto kSeparators; any word not in that table fails.
        r.separator = parseChoice(c.args.value(QStringLiteral("separator")), kSeparators);
        if (!r.separator) {
            usageError(c.out, QStringLiteral("--separator must be ; , tab or space"), kCommand);
            return std::nullopt;
        }
    }
    if (c.args.values.contains(QStringLiteral("quote"))) {
        r.quote = parseChoice(c.args.value(QStringLiteral("quote")), kQuotes);
        if (!r.quote) {
            usageError(c.out, QStringLiteral("--quote must be \" or '"), kCommand);
            return std::nullopt;
        }
    }

    const bool plateGiven = c.args.values.contains(QStringLiteral("plate-column"));
    const bool secondGiven = c.args.values.contains(QStringLiteral("second-column"));
    // A plate column alone puts the second value in the next column: --plate-column 3 gives second
    // 4. A --second-column given as well overrides that.
    if (plateGiven) {
        const std::optional<int> n = columnOption(c, QStringLiteral("plate-column"));
        if (!n)
            return std::nullopt;
        r.columns.plate = *n;
        r.columns.second = *n + 1;
    }
    if (secondGiven) {
        const std::optional<int> n = columnOption(c, QStringLiteral("second-column"));
        if (!n)
            return std::nullopt;
        r.columns.second = *n;
    }
    // Picked by hand, columns are counted by the separator alone, even 1 and 2.
    if ((plateGiven || secondGiven) && r.columns.isListForm())
        r.columns.byColumn = true;
    // For example, --plate-column 2 --second-column 2 is rejected here, since the two columns must
    // differ.
    if (!r.columns.isValid()) {
        usageError(
            c.out, QStringLiteral("--plate-column and --second-column must name two different columns"), kCommand);
        return std::nullopt;
    }

    const bool maxChanges = c.args.values.contains(QStringLiteral("max-changes"));
    const bool maxPercent = c.args.values.contains(QStringLiteral("max-change-percent"));
    // The guard takes an absolute count or a percentage, never both.
    if (maxChanges && maxPercent) {
        usageError(c.out, QStringLiteral("--max-changes and --max-change-percent exclude each other"), kCommand);
        return std::nullopt;
    }
    if (maxChanges) {
        // Any count from 0 up to the largest int is accepted.
        const std::optional<int> n
            = parseInt(c.args.value(QStringLiteral("max-changes")), 0, std::numeric_limits<int>::max());
        if (!n) {
            usageError(c.out, QStringLiteral("--max-changes needs a number of entries, 0 or more"), kCommand);
            return std::nullopt;
        }
        r.guard.maxChanges = *n;
    }
    if (maxPercent) {
        bool ok = false;
        const double p = c.args.value(QStringLiteral("max-change-percent")).toDouble(&ok);
        // isfinite is needed for nan: every comparison with nan is false, so the range test alone
        // would let it through. The range is inclusive, so 0 and 100 are both accepted.
        if (!ok || !std::isfinite(p) || p < 0 || p > 100) {
            usageError(c.out, QStringLiteral("--max-change-percent needs a percentage from 0 to 100"), kCommand);
            return std::nullopt;
        }
        r.guard.maxPercent = p;
    }
    return r;
}

// One run's line of the transfer log: direction sync, the source in the host's place, the
// entries the list holds afterwards and the changes.
struct SyncLog {
    // The log and context are held by reference, so a SyncLog must not outlive the runSync locals
    // it is built from.
    const TransferLog& log;
    Context& c;
    int page;
    // Already passed through ShownSource, so no user name or password reaches the log.
    QString source;
    // Started once in runSync; each line's duration is the time since then, not the time of one
    // step.
    QElapsedTimer timer;

    // entries is written under this page only; runSync passes -1 when the source was never
    // compared. changes is empty for failures before the comparison, which leaves the line without
    // counts.
    void write(const QString& result, bool ok, const QString& reason, const QString& text, int entries,
        const std::optional<SyncChanges>& changes)
    {
        TransferLogEntry e;
        e.time = QDateTime::currentDateTime();
        e.direction = kCommand;
        e.host = source;
        e.ok = ok;
        e.result = result;
        e.reason = reason;
        e.text = text;
        e.entries[static_cast<size_t>(page)] = entries;
        e.durationMs = timer.elapsed();
        if (changes) {
            // Four pages of added, removed and changed counts; only this sync's page is filled and
            // the rest stay zero.
            std::array<std::array<int, 3>, 4> counts{};
            counts[static_cast<size_t>(page)] = {static_cast<int>(changes->added), static_cast<int>(changes->removed),
                static_cast<int>(changes->changed)};
            e.changes = counts;
        }
        QString error;
        // A failed append only prints a message; the sync's outcome and exit code are unaffected.
        if (!log.append(e, &error))
            c.out.message(QStringLiteral("The transfer log %1 cannot be written: %2").arg(log.path(), error));
    }
};

// Shared by the text output and the log line's text, e.g. '3 added, 0 removed, 1 changed'.
QString changesText(const SyncChanges& s)
{
    return QStringLiteral("%1 added, %2 removed, %3 changed").arg(s.added).arg(s.removed).arg(s.changed);
}

QString entriesWord(qsizetype n)
{
    return n == 1 ? QStringLiteral("entry") : QStringLiteral("entries");
}

}  // namespace

// Parses the request, locks the state, picks devices, reads and parses the source, compares it
// with the list and applies the guard. It then saves the list file, replaces the list in memory
// and, with --send, serves the devices. Every failure before the save leaves both the list and its
// file as they were.
int runSync(Context& c)
{
    const std::optional<SyncRequest> request = parseRequest(c);
    if (!request)
        return ExitUsage;
    const SyncRequest& r = *request;
    const QString listTitle = QLatin1String(kListTitles[r.page]);
    // The form of the source used in every message, JSON field and log line, without credentials.
    const QString shown = ShownSource(r.source);

    // The lists as they are: the synced one to compare, all four to send.
    LockedState s = openForChange(c);
    // A non-OK status from openForChange becomes the exit code unchanged.
    if (s.status != ExitOk)
        return s.status;
    Workspace& workspace = *s.workspace;
    // The devices are known before anything changes.
    Context devicesContext{c.args, r.hosts, c.out, c.io};
    std::vector<THostInfo> devices;
    if (r.send) {
        if (!pickDevices(workspace, devicesContext, devices))
            return ExitUsage;
        // Fails before the source is read or anything is written.
        if (devices.empty()) {
            c.out.message(QStringLiteral("The device list is empty: there is nothing to send to (see '%1 devices add')")
                              .arg(kProgram));
            return ExitUsage;
        }
    }
    const TransferLog log(workspace.stateFolder());
    SyncLog logLine{log, c, r.page, shown, {}};
    // Started here, so logged durations include reading and parsing the source.
    logLine.timer.start();

    // The outcome for scripts: one object of type sync, then with --send the devices' objects.
    QJsonObject result{{"type", "sync"}, {"list", kListNames[r.page]}, {"source", shown}};
    // Every failure from here on goes through refuse. It prints the words, logs the run unless
    // --dry-run is set, emits the JSON object with ok false and returns ExitFailed. An entries
    // value of -1 marks a run that never got as far as the comparison.
    const auto refuse = [&](const QString& state, const QString& code, const QString& words,
                            const std::optional<SyncChanges>& changes, int entries) {
        c.out.message(words);
        // A dry run changes nothing and leaves no line.
        if (!r.dryRun)
            logLine.write(state, false, code, words, entries, changes);
        if (c.out.json()) {
            result.insert(QStringLiteral("state"), state);
            result.insert(QStringLiteral("ok"), false);
            result.insert(QStringLiteral("reason"), code);
            result.insert(QStringLiteral("reasonText"), words);
            c.out.object(result);
        }
        return ExitFailed;
    };

    // --ca-file overrides the workspace's caFile for this run only; it serves https sources.
    const QString caFile = c.args.values.contains(QStringLiteral("ca-file")) ? c.args.value(QStringLiteral("ca-file"))
                                                                             : workspace.options().caFile;
    // kMaxListBytes caps the read; a longer source fails with the code 'source-too-large'.
    SyncSourceRead read = ReadSyncSource(r.source, caFile, kMaxListBytes);
    if (!read.ok)
        return refuse(QStringLiteral("failed"), read.code,
            QStringLiteral("Cannot read %1: %2; the %3 stays as it was.").arg(shown, read.error, listTitle), {}, -1);

    const bool wiegand = r.page == 0;
    // Without --separator or --quote, the workspace's own delimiter and quote character are used.
    const QChar separator = r.separator.value_or(workspace.options().delimiter);
    const QChar quote = r.quote.value_or(workspace.options().quoteChar);
    ListRows rows;
    const FileResult parsed = ReadListBytes(read.bytes, wiegand, r.firstLine, separator, quote, r.columns, rows);
    // The source's bytes go before the comparison and the save need room of their own.
    read.bytes = QByteArray();
    // Lines the parser skipped are reported in the output, not treated as a failure.
    const qsizetype skipped = parsed.linesSkipped;
    if (!parsed.ok)
        return refuse(QStringLiteral("failed"), QStringLiteral("source-unreadable"),
            QStringLiteral("Cannot read %1: %2; the %3 stays as it was.").arg(shown, parsed.error, listTitle), {}, -1);
    result.insert(QStringLiteral("entries"), static_cast<qint64>(rows.size()));
    result.insert(QStringLiteral("skipped"), static_cast<qint64>(skipped));
    result.insert(QStringLiteral("cleaned"), static_cast<qint64>(parsed.entriesCleaned));
    // An empty result would replace the whole list with nothing, so it is refused unless
    // --allow-empty is given. The message counts the lines read, e.g. '12 lines read, all
    // skipped'.
    if (rows.empty() && !r.allowEmpty)
        return refuse(QStringLiteral("failed"), QStringLiteral("source-empty"),
            QStringLiteral("%1 gives no valid entry (%2 %3 read, all skipped); the %4 stays as it was "
                           "(--allow-empty takes an empty list).")
                .arg(shown)
                .arg(parsed.linesConsidered)
                .arg(parsed.linesConsidered == 1 ? QStringLiteral("line") : QStringLiteral("lines"), listTitle),
            {}, -1);

    ListStore& list = *workspace.listByPage(r.page);
    // CompareByPlate matches old and new entries by plate. before is the old count, and added,
    // removed and changed feed both the guard and the output.
    const SyncChanges changes = CompareByPlate(list.entries(), rows);
    result.insert(QStringLiteral("before"), static_cast<qint64>(changes.before));
    result.insert(QStringLiteral("added"), static_cast<qint64>(changes.added));
    result.insert(QStringLiteral("removed"), static_cast<qint64>(changes.removed));
    result.insert(QStringLiteral("changed"), static_cast<qint64>(changes.changed));
    // In JSON mode these counts appear only in the final object; text mode prints them now, before
    // the guard decides.
    if (!c.out.json())
        c.out.result(QStringLiteral("%1 into the %2: %3 %4 taken, %5 skipped%6; %7")
                         .arg(shown, listTitle)
                         .arg(rows.size())
                         .arg(rows.size() == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                         .arg(skipped)
                         .arg(cleanedNote(parsed.entriesCleaned), changesText(changes)));

    // An empty refusal text means the guard lets the changes through. A refused run logs the
    // counts together with the unchanged entry count.
    if (const QString refusal = r.guard.refusal(changes); !refusal.isEmpty())
        return refuse(QStringLiteral("refused"), QStringLiteral("too-many-changes"),
            QStringLiteral("%1; nothing was changed.").arg(refusal), changes, static_cast<int>(changes.before));

    const auto finish = [&](const QString& state, const QString& words) {
        if (c.out.json()) {
            result.insert(QStringLiteral("state"), state);
            result.insert(QStringLiteral("ok"), true);
            c.out.object(result);
        } else {
            c.out.result(words);
        }
    };
    // A dry run has already passed the guard above, so a refusal is reported even with --dry-run.
    if (r.dryRun) {
        finish(QStringLiteral("dry-run"),
            changes.none() ? QStringLiteral("No change (--dry-run: nothing was written or sent).")
                           : QStringLiteral("--dry-run: nothing was written or sent."));
        return ExitOk;
    }
    // With no change, the file is not rewritten and nothing is sent, even with --send; one log
    // line still records the run.
    if (changes.none()) {
        logLine.write(
            QStringLiteral("unchanged"), true, {}, changesText(changes), static_cast<int>(changes.before), changes);
        finish(QStringLiteral("unchanged"), QStringLiteral("No change: nothing was written or sent."));
        return ExitOk;
    }

    // Only the synced list's file is written (atomically, the old one kept in backup/): the
    // settings and the other lists stay as they are.
    const FileResult saved = SaveListFile(
        rows, workspace.lstFileNameByPage(r.page), workspace.options().delimiter, workspace.options().quoteChar);
    // The file is written before the list in memory changes, so a failed save leaves both as they
    // were. It is saved with the workspace's delimiter and quote character, not the source's.
    if (!saved.ok)
        return refuse(QStringLiteral("failed"), QStringLiteral("failed"),
            QStringLiteral("%1; the %2 stays as it was and nothing was sent.").arg(saved.error, listTitle), changes,
            static_cast<int>(changes.before));
    // The old rows are shared before the clear, so the journal can record what the list held.
    const std::shared_ptr<const ListRows> before = list.shareRows();
    list.clearList();
    list.replaceAll(std::move(rows));
    // The journal gets this page with its earlier rows, while the list now holds the new ones.
    journalListChanges(c, workspace, {{r.page, before}}, QStringLiteral("sync %1").arg(shown));
    logLine.write(QStringLiteral("replaced"), true, {}, changesText(changes), list.count(), changes);
    finish(QStringLiteral("replaced"),
        QStringLiteral("The %1 now holds %2 %3 (the old file is kept in %4backup/).")
            .arg(listTitle)
            .arg(list.count())
            .arg(entriesWord(list.count()), workspace.stateFolder()));
    // Without --send the run ends here with ExitOk; with it, the exit code is the one
    // sendToDevices returns.
    if (!r.send)
        return ExitOk;

    // The lock guards the state files, which are written: the cameras are served without it.
    s.lock.reset();
    return sendToDevices(
        devicesContext, workspace, devices, workspace.cameraLists(devices), r.parallel, r.maxTime, kCommand);
}

}  // namespace KovaCli
