// history: who changed which entry when, read from the change journal; and the records the
// command line's own changes (import, receive, sync, send) leave there.
#include "cli/CliContext.h"

#include "lists/ListStore.h"
#include "lists/LocalClock.h"
#include "storage/ChangeJournal.h"
#include "storage/JournalWriter.h"
#include "storage/ListFiles.h"
#include "storage/Workspace.h"

#include <QDir>
#include <QJsonObject>

namespace KovaCli {

namespace {

// Returns nullopt when the option is absent. A date that does not parse prints the usage error and
// sets bad, but nothing here ever clears bad. That lets runHistory pass one flag through all three
// date options and check it once afterwards, so each bad option gets its own message.
std::optional<QDate> dateOption(Context& c, const QString& name, bool& bad)
{
    if (!c.args.has(name))
        return std::nullopt;
    const QDate day = QDate::fromString(c.args.value(name), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) {
        usageError(c.out, QStringLiteral("--%1 takes a date as yyyy-MM-dd").arg(name), QStringLiteral("history"));
        bad = true;
    }
    return day;
}

// A missing before or after value prints as "-", so every text line keeps the same number of
// tab-separated columns.
QString orDash(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("-");
}

// Send records carry camera, entry count and digest where change records carry plate, before and
// after. The JSON keys and the text columns follow the same split.
void printRecord(Output& out, const JournalRecord& r)
{
    const QString time = LocalTimeOf(r.time).toString(Qt::ISODateWithMs);
    if (out.json()) {
        QJsonObject o{{"type", "history"}, {"time", LocalTimeOf(r.time).toString(Qt::ISODateWithMs)}, {"user", r.user},
            {"host", r.host}, {"list", r.list}, {"change", r.change()}, {"command", r.command}};
        if (r.isSend()) {
            o.insert(QStringLiteral("camera"), r.camera);
            o.insert(QStringLiteral("entries"), r.entries);
            o.insert(QStringLiteral("digest"), r.digest);
        } else {
            o.insert(QStringLiteral("plate"), r.plate);
            o.insert(QStringLiteral("before"), r.before ? QJsonValue(*r.before) : QJsonValue());
            o.insert(QStringLiteral("after"), r.after ? QJsonValue(*r.after) : QJsonValue());
        }
        out.object(o);
        return;
    }
    // Both kinds come out as nine columns: five shared ones, three of their own, then the command
    // last. Scripts can cut by position without knowing the kind, e.g. a send line ends "cam1, 120
    // entries, sha256:..., send".
    QStringList fields{time, r.user, r.host, r.list, r.change()};
    if (r.isSend())
        fields << r.camera << QStringLiteral("%1 entries").arg(r.entries) << QStringLiteral("sha256:") + r.digest;
    else
        fields << r.plate << orDash(r.before) << orDash(r.after);
    fields << r.command;
    out.result(fields.join(u'\t'));
}

// Records that cannot be written never undo the change: the operator is told, that is all.
void reportJournal(Context& c, bool ok, const QString& error)
{
    // Only a failed write prints anything; a recorded change stays silent.
    if (!ok)
        c.out.message(QStringLiteral("The change was made but not recorded in the change history: %1").arg(error));
}

// The UTC time is taken once per job, so every list or set record that one command writes carries
// the same timestamp.
JournalJob newJob(const QString& command)
{
    JournalJob job;
    job.time = QDateTime::currentDateTimeUtc();
    job.user = JournalUserName();
    job.host = JournalHostName();
    job.command = command;
    return job;
}

}  // namespace

// The ListStore kind follows the page: page 0 reads as Wiegand, every other page as Plate. Call
// this before the command replaces the file, and pass the result to journalListChanges as the
// before side of that page.
std::shared_ptr<const ListRows> savedListRows(const Workspace& workspace, int page)
{
    // The list as its file holds it now (commands that replace a list whole do not load it).
    ListStore read(page == 0 ? ListStore::Kind::Wiegand : ListStore::Kind::Plate);
    LoadListFile(
        read, workspace.lstFileNameByPage(page), 1, workspace.options().delimiter, workspace.options().quoteChar);
    return std::make_shared<const ListRows>(read.takeRows());
}

// Each pair in before gives a page and its rows before the change. The after side is whatever the
// workspace's list for that page shares now, so call this only once the workspace holds the new
// rows.
void journalListChanges(Context& c, const Workspace& workspace,
    const std::vector<std::pair<int, std::shared_ptr<const ListRows>>>& before, const QString& command)
{
    JournalJob job = newJob(command);
    for (const auto& [page, rows] : before)
        job.lists.push_back({JournalListName(page), rows, workspace.listByPage(page)->shareRows()});
    const ChangeJournal journal(workspace.stateFolder());
    // Retention runs on every journalled change, with the configured history days counted back
    // from today's local date, before the new job is written.
    journal.applyRetention(workspace.options().historyDays, LocalNow().date());
    QString error;
    reportJournal(c, WriteJournalJob(journal, job, &error), error);
}

void journalSends(Context& c, const Workspace& workspace, const std::vector<THostInfo>& devices,
    const std::vector<DeviceReport>& reports, const CameraListSet& lists)
{
    // One JournalSet is made per camera and per list that camera reported a count for; cameras and
    // lists without a count leave no record.
    JournalJob job = newJob(QStringLiteral("send"));
    // Each list's digest once per group: the cameras of a group were sent the same lists.
    std::map<QString, std::array<QString, kDevicePageCount>> digests;
    // devices and reports are walked in step, up to the shorter of the two, so reports[i] must be
    // the report of devices[i].
    for (size_t i = 0; i < devices.size() && i < reports.size(); ++i) {
        // A camera whose group the list set does not have is keyed by the empty string, the shared
        // lists. Group names are lowercased, so different spellings of one group share a digest.
        const QString group = lists.hasGroup(devices[i].group) ? devices[i].group.toLower() : QString();
        for (int page = 0; page < kDevicePageCount; ++page) {
            const int entries = reports[i].entries[size_t(page)];
            // A negative count means the report has no count for that list, so no record is made.
            if (entries < 0)
                continue;
            QString& digest = digests[group][size_t(page)];
            // An empty slot means this group's digest for this page is not computed yet. For ten
            // cameras of one group sent page 2, it is computed for the first and reused by the
            // other nine.
            if (digest.isEmpty())
                digest = QString::fromLatin1(ListDigest(lists.forGroup(group)[size_t(page)]));
            JournalSet set;
            set.time = job.time;
            set.user = job.user;
            set.host = job.host;
            set.list = JournalListName(page);
            set.command = QStringLiteral("send");
            set.camera = devices[i].hostname;
            set.entries = entries;
            set.digest = digest;
            job.sets.push_back(std::move(set));
        }
    }
    QString error;
    reportJournal(c, WriteJournalJob(ChangeJournal(workspace.stateFolder()), job, &error), error);
}

// Runs in two modes. --purge-before or --forget removes records under the state's lock. Otherwise
// the command reads the records matching --since, --until and an optional plate word, and prints
// them.
int runHistory(Context& c)
{
    bool bad = false;
    JournalQuery query;
    query.since = dateOption(c, QStringLiteral("since"), bad);
    query.until = dateOption(c, QStringLiteral("until"), bad);
    // All three dates are parsed before bad is checked, so a run with two bad dates reports both.
    const std::optional<QDate> purge = dateOption(c, QStringLiteral("purge-before"), bad);
    if (bad)
        return ExitUsage;
    const QString forget = c.args.value(QStringLiteral("forget")).trimmed();
    // A --forget that is given but blank, or only spaces, is refused rather than falling through
    // to the reading mode.
    if (c.args.has(QStringLiteral("forget")) && forget.isEmpty())
        return usageError(c.out, QStringLiteral("--forget needs a plate"), QStringLiteral("history"));
    if (purge || !forget.isEmpty()) {
        if (purge && !forget.isEmpty())
            return usageError(c.out, QStringLiteral("--purge-before and --forget are given one at a time"),
                QStringLiteral("history"));
        // Only --forget asks for --yes; --purge-before runs at once.
        if (!forget.isEmpty() && !c.args.has(QStringLiteral("yes"))) {
            c.out.message(QStringLiteral("This removes every record of %1 from the change history for good; "
                                         "give --yes to do it.")
                              .arg(forget));
            return ExitFailed;
        }
        // The window must not append while the files are rewritten: the state's lock is held.
        LockedState s = openForChange(c, StateLoad::SettingsOnly);
        if (s.status != ExitOk)
            return s.status;
        const ChangeJournal journal(s.workspace->stateFolder());
        QString error;
        // A negative count is the journal's failure result, with error filled in; zero is a
        // success that removed nothing.
        const qsizetype removed = purge ? journal.purgeBefore(*purge, &error) : journal.forget(forget, &error);
        if (removed < 0) {
            c.out.message(error);
            return ExitFailed;
        }
        if (c.out.json())
            c.out.object({{"type", "removed"}, {"records", static_cast<qint64>(removed)}});
        else
            c.out.result(QStringLiteral("Removed %1 %2 from the change history.")
                             .arg(removed)
                             .arg(removed == 1 ? QStringLiteral("record") : QStringLiteral("records")));
        return ExitOk;
    }

    if (!c.words.isEmpty())
        query.plate = c.words.constFirst().trimmed();
    // The reading mode takes no lock and builds no Workspace: the journal is opened straight on
    // the state folder from the arguments.
    const ChangeJournal journal(stateFolder(c.args));
    const JournalRead read = journal.read(query);
    for (const JournalRecord& r : read.records)
        printRecord(c.out, r);
    // Damaged lines only give a notice. The readable records are still printed and the exit status
    // stays ExitOk.
    if (read.damaged > 0)
        c.out.message(QStringLiteral("%1 damaged %2 of the change history skipped.")
                          .arg(read.damaged)
                          .arg(read.damaged == 1 ? QStringLiteral("line") : QStringLiteral("lines")));
    // In JSON mode an empty result is just no objects, so the notice is left to text mode.
    if (read.records.empty() && !c.out.json())
        c.out.message(QStringLiteral("No change recorded%1.")
                          .arg(query.plate.isEmpty() ? QString() : QStringLiteral(" for %1").arg(query.plate)));
    return ExitOk;
}

}  // namespace KovaCli
