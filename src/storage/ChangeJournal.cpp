// The change journal's files: appending record sets, reading them back past damaged lines, and
// the three ways records leave it (retention, a purge by date, forgetting a plate).
#include "storage/ChangeJournal.h"

#include "lists/LocalClock.h"
#include "storage/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSysInfo>

#include <map>

namespace {

// The folder needs the owner execute bit as well as read and write, or its files cannot be
// reached; append() applies this mode on every call.
constexpr auto kJournalFolderMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr auto kJournalFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QString kJournalSuffix = QStringLiteral(".jsonl");

// Only the quote, the backslash and bytes below 0x20 are escaped; every other UTF-8 byte goes out
// as it is, which JSON allows.
void appendJsonString(QByteArray& out, const QString& text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // The unsigned copy is needed because char may be signed: UTF-8 bytes of 0x80 and above
        // would then compare below 0x20 and be escaped one by one.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// The leading comma assumes a field already stands before it; encode() always writes "set" first.
void appendJsonField(QByteArray& out, const char* key, const QString& value)
{
    out += ",\"";
    out += key;
    out += "\":";
    appendJsonString(out, value);
}

QString newSetId()
{
    // The random value is cut to 48 bits and printed in hex, padded on the left to 12 digits, so
    // 0x3f gives "00000000003f" and every id has the same width.
    return QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 16).rightJustified(12, u'0');
}

// The first day of the month a file holds; invalid for a name that is not "yyyy-MM.jsonl".
QDate monthOf(const QString& fileName)
{
    if (!fileName.endsWith(kJournalSuffix))
        return {};
    // Stripping the six-character suffix leaves "yyyy-MM", which parses to the first day of that
    // month.
    return QDate::fromString(fileName.left(fileName.size() - kJournalSuffix.size()), QStringLiteral("yyyy-MM"));
}

QDate monthEnd(QDate first)
{
    // The first day of the next month minus one day gives the right end for every month length,
    // for example the 29th for a leap-year February.
    return first.addMonths(1).addDays(-1);
}

// A missing key or a non-string value (such as null) reads as absent, so an entry line without
// "before" reads back as an added entry.
std::optional<QString> optionalText(const QJsonObject& o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

// A file's lines without their line ends; the last one may lack its end (truncated).
QList<QByteArray> fileLines(const QByteArray& bytes)
{
    // Splitting a file that ends in '\n' leaves an empty last piece, which is dropped; an empty
    // file gives no lines at all.
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

struct ParsedLine {
    bool ok = false;
    bool head = false;
    QString set;
    QJsonObject object;
};

ParsedLine parseJournalLine(const QByteArray& line)
{
    ParsedLine p;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return p;
    p.object = doc.object();
    p.set = p.object.value(QLatin1StringView("set")).toString();
    // Only heads carry "time", so its presence alone marks a head; ok then needs a non-empty set,
    // and for an entry a string plate.
    p.head = p.object.contains(QLatin1StringView("time"));
    p.ok = !p.set.isEmpty() && (p.head || p.object.value(QLatin1StringView("plate")).isString());
    return p;
}

JournalRecord headRecord(const QJsonObject& o)
{
    JournalRecord r;
    r.time = QDateTime::fromString(o.value(QLatin1StringView("time")).toString(), Qt::ISODateWithMs);
    r.user = o.value(QLatin1StringView("user")).toString();
    r.host = o.value(QLatin1StringView("host")).toString();
    r.list = o.value(QLatin1StringView("list")).toString();
    r.command = o.value(QLatin1StringView("command")).toString();
    r.camera = o.value(QLatin1StringView("camera")).toString();
    // Change sets write "count" rather than "entries", so their records keep -1 here.
    r.entries = o.value(QLatin1StringView("entries")).toInt(-1);
    r.digest = o.value(QLatin1StringView("digest")).toString();
    return r;
}

bool inRange(const QDateTime& time, const JournalQuery& query)
{
    // The record's instant is turned into a local calendar day and compared inclusively with both
    // bounds; a missing bound leaves that side open.
    const QDate day = LocalTimeOf(time).date();
    return (!query.since || day >= *query.since) && (!query.until || day <= *query.until);
}

}  // namespace

QString JournalRecord::change() const
{
    // Sends are tested first: they carry neither before nor after and would otherwise read as
    // "added".
    if (isSend())
        return QStringLiteral("sent");
    if (!before)
        return QStringLiteral("added");
    if (!after)
        return QStringLiteral("removed");
    return QStringLiteral("changed");
}

QString JournalUserName()
{
    // When neither variable is set the name is empty.
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    return name;
}

QString JournalHostName()
{
    return QSysInfo::machineHostName();
}

// Nothing is created here; append() makes the folder when it first writes.
ChangeJournal::ChangeJournal(const QString& stateFolder)
    : m_folder(QDir(stateFolder).filePath(QStringLiteral("history")))
{}

QString ChangeJournal::fileFor(const QDateTime& time) const
{
    // Months of UTC: the writing thread never reads the time zone, which is not safe beside
    // another thread that does.
    return QDir(m_folder).filePath(time.toUTC().toString(QStringLiteral("yyyy-MM")) + kJournalSuffix);
}

QStringList ChangeJournal::files() const
{
    QStringList out;
    // Names are "yyyy-MM.jsonl", so sorting by name puts months oldest first; other names that end
    // in ".jsonl" are dropped by monthOf().
    const QStringList names = QDir(m_folder).entryList({QStringLiteral("*") + kJournalSuffix}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        if (monthOf(name).isValid())
            out.append(QDir(m_folder).filePath(name));
    return out;
}

QByteArray ChangeJournal::encode(const JournalSet& set, const QString& setId)
{
    QByteArray out;
    // The reservation is only a size estimate; the output grows past it when needed.
    out.reserve(160 + qsizetype(set.changes.size()) * 48);
    out += "{\"set\":";
    appendJsonString(out, setId);
    // Time is written in UTC with milliseconds, the same format read() and purgeBefore() parse
    // back.
    appendJsonField(out, "time", set.time.toUTC().toString(Qt::ISODateWithMs));
    appendJsonField(out, "user", set.user);
    appendJsonField(out, "host", set.host);
    appendJsonField(out, "list", set.list);
    appendJsonField(out, "command", set.command);
    // A set with a camera becomes a send head with no entry lines written under its count; any
    // changes in it are still written as entry lines after the head.
    if (!set.camera.isEmpty()) {
        appendJsonField(out, "camera", set.camera);
        out += ",\"entries\":" + QByteArray::number(set.entries);
        appendJsonField(out, "digest", set.digest);
    } else {
        out += ",\"count\":" + QByteArray::number(qsizetype(set.changes.size()));
    }
    out += "}\n";
    QByteArray id;
    // The escaped id is built once and reused for every entry line of the set.
    appendJsonString(id, setId);
    for (const JournalChange& c : set.changes) {
        out += "{\"set\":";
        out += id;
        appendJsonField(out, "plate", c.plate);
        // An absent before or after is left out of the line, and optionalText() then reads it back
        // as absent.
        if (c.before)
            appendJsonField(out, "before", *c.before);
        if (c.after)
            appendJsonField(out, "after", *c.after);
        out += "}\n";
    }
    return out;
}

bool ChangeJournal::append(const JournalSet& set, QString* error) const
{
    return append(std::vector<JournalSet>{set}, error);
}

bool ChangeJournal::append(const std::vector<JournalSet>& sets, QString* error) const
{
    // An empty batch succeeds without touching the disk.
    if (sets.empty())
        return true;
    if (!QFileInfo(m_folder).isDir() && !QDir().mkpath(m_folder)) {
        if (error)
            *error = QStringLiteral("The change history folder %1 could not be made").arg(m_folder);
        return false;
    }
    // The mode is applied again on every append; the result is not checked.
    QFile::setPermissions(m_folder, kJournalFolderMode);
    // Sets of one month go out in one write.
    std::map<QString, QByteArray> byFile;
    for (const JournalSet& set : sets) {
        // A set with neither changes nor a camera is skipped and draws no id.
        if (set.changes.empty() && set.camera.isEmpty())
            continue;
        // Every set gets a fresh id; std::map keeps the files in path order, so earlier months are
        // written first.
        byFile[fileFor(set.time)] += encode(set, newSetId());
    }
    // The first failing file ends the call; files written before it keep their new lines.
    for (auto& [path, bytes] : byFile) {
        QFile file(path);
        // Existence is checked before open(), which creates the file, so only new files get their
        // mode set.
        const bool fresh = !file.exists();
        // ReadWrite is needed to read the last byte below; Append keeps every write at the end.
        if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) {
            if (error)
                *error = QStringLiteral("The change history %1 could not be written: %2").arg(path, file.errorString());
            return false;
        }
        if (fresh)
            file.setPermissions(kJournalFileMode);
        // A line cut short by a crash is ended first, so it does not swallow the next record.
        if (file.size() > 0 && file.seek(file.size() - 1)) {
            // If the byte cannot be read, last stays a newline and nothing is prepended.
            char last = '\n';
            file.getChar(&last);
            if (last != '\n')
                bytes.prepend('\n');
            // Seeking back to the end after reading keeps the write where it belongs.
            file.seek(file.size());
        }
        // A short write or a failed flush is reported like a failed open.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            if (error)
                *error = QStringLiteral("The change history %1 could not be written: %2").arg(path, file.errorString());
            return false;
        }
    }
    return true;
}

JournalRead ChangeJournal::read(const JournalQuery& query) const
{
    JournalRead out;
    // Whether the asked plate stood in a list (by list name), to tell which sends carried it.
    QHash<QString, bool> held;
    // Heads are kept per file, while held lasts across files in month order.
    for (const QString& path : files()) {
        const FileBytesResult bytes = ReadFileBytes(path);
        // An unreadable file is skipped silently and is not counted as damaged.
        if (!bytes.ok)
            continue;
        QHash<QString, JournalRecord> heads;
        for (const QByteArray& line : fileLines(bytes.bytes)) {
            // Blank or whitespace-only lines are ignored, not counted as damaged.
            if (line.trimmed().isEmpty())
                continue;
            const ParsedLine p = parseJournalLine(line);
            if (!p.ok) {
                ++out.damaged;
                continue;
            }
            if (p.head) {
                JournalRecord head = headRecord(p.object);
                // A head whose time does not parse is not stored, so its entry lines also count as
                // damaged below.
                if (!head.time.isValid()) {
                    ++out.damaged;
                    continue;
                }
                // Sends are not stored as heads because no entry line refers to them.
                if (head.isSend()) {
                    // A send is shown only if the plate stood in that list at this point in the
                    // reading: an earlier entry adding it to the list sets held, and a later
                    // removal clears it again.
                    const bool wanted = query.plate.isEmpty() || held.value(head.list);
                    if (wanted && inRange(head.time, query))
                        out.records.push_back(head);
                } else {
                    // A second head with the same id in one file replaces the first.
                    heads.insert(p.set, std::move(head));
                }
                continue;
            }
            const auto head = heads.constFind(p.set);
            // An entry whose head is missing, or stands in another file, counts as damaged.
            if (head == heads.cend()) {
                ++out.damaged;
                continue;
            }
            JournalRecord r = *head;
            r.plate = p.object.value(QLatin1StringView("plate")).toString();
            if (!query.plate.isEmpty()) {
                if (r.plate.compare(query.plate, Qt::CaseInsensitive) != 0)
                    continue;
                r.before = optionalText(p.object, QLatin1StringView("before"));
                r.after = optionalText(p.object, QLatin1StringView("after"));
                // held is updated before the date filter below, so changes outside the asked days
                // still decide which sends in range are shown.
                held[r.list] = r.after.has_value();
            } else {
                r.before = optionalText(p.object, QLatin1StringView("before"));
                r.after = optionalText(p.object, QLatin1StringView("after"));
            }
            if (inRange(r.time, query))
                out.records.push_back(std::move(r));
        }
    }
    return out;
}

int ChangeJournal::applyRetention(int days, QDate today, QString* error) const
{
    // Zero or a negative count of days keeps every file and returns 0.
    if (days <= 0)
        return 0;
    const QDate cutoff = today.addDays(-days);
    int removed = 0;
    for (const QString& path : files()) {
        // A file goes only when its month's last day falls before today minus days, so a month
        // partly inside the window stays whole.
        if (monthEnd(monthOf(QFileInfo(path).fileName())) >= cutoff)
            continue;
        // A failed removal does not stop the loop; error keeps the last failure and only removed
        // files are counted.
        if (QFile::remove(path))
            ++removed;
        else if (error)
            *error = QStringLiteral("The change history %1 could not be removed").arg(path);
    }
    return removed;
}

namespace {

// Rewrites a file without the lines drop() picks (beside, then renamed); the others stay byte
// for byte. Returns how many entry lines went, -1 on failure.
template <typename Drop> qsizetype rewriteWithout(const QString& path, Drop&& drop, qsizetype& records, QString* error)
{
    const FileBytesResult bytes = ReadFileBytes(path);
    if (!bytes.ok) {
        if (error)
            *error = bytes.error;
        return -1;
    }
    const QList<QByteArray> lines = fileLines(bytes.bytes);
    std::vector<ParsedLine> parsed;
    parsed.reserve(size_t(lines.size()));
    for (const QByteArray& line : lines)
        parsed.push_back(parseJournalLine(line));
    // drop gives one flag per line, in the same order as lines.
    std::vector<bool> gone = drop(lines, parsed);
    qsizetype dropped = 0;
    for (size_t i = 0; i < gone.size(); ++i)
        dropped += gone[i] ? 1 : 0;
    // When nothing is picked the file is not rewritten at all.
    if (dropped == 0)
        return 0;
    QByteArray out;
    out.reserve(bytes.bytes.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (gone[size_t(i)])
            continue;
        out += lines[i];
        out += '\n';
    }
    // If the file lacked a final newline and its last line stays, the newline added above is cut
    // so that line stays byte for byte.
    if (!bytes.bytes.endsWith('\n') && !out.isEmpty() && !gone.back())
        out.chop(1);
    if (!WriteFileAtomic(path, out, error, kJournalFileMode))
        return -1;
    // Records are added only once the rewrite has succeeded.
    records += dropped;
    return dropped;
}

}  // namespace

qsizetype ChangeJournal::purgeBefore(QDate day, QString* error) const
{
    qsizetype records = 0;
    // startOfDay() is local midnight, while stored times are UTC; QDateTime compares them as
    // instants.
    const QDateTime start = day.startOfDay();
    for (const QString& path : files()) {
        const QDate month = monthOf(QFileInfo(path).fileName());
        // Every line of a whole old month counts as a record, heads and damaged lines included; an
        // unreadable file adds none but is still removed.
        if (monthEnd(month) < day) {
            const FileBytesResult bytes = ReadFileBytes(path);
            if (bytes.ok)
                records += fileLines(bytes.bytes).size();
            // A failed removal returns -1; files already removed stay gone.
            if (!QFile::remove(path)) {
                if (error)
                    *error = QStringLiteral("The change history %1 could not be removed").arg(path);
                return -1;
            }
            continue;
        }
        // A month that starts after the day can hold nothing older, so its file is left untouched.
        if (month > day)
            continue;
        // Each head marks its set as old or not, and the entry lines after it follow that mark;
        // damaged lines and entries seen before their head stay.
        const auto older = [&](const QList<QByteArray>&, const std::vector<ParsedLine>& parsed) {
            QHash<QString, bool> oldSets;
            std::vector<bool> gone(parsed.size(), false);
            for (size_t i = 0; i < parsed.size(); ++i) {
                const ParsedLine& p = parsed[i];
                if (!p.ok)
                    continue;
                if (p.head) {
                    const QDateTime t = QDateTime::fromString(
                        p.object.value(QLatin1StringView("time")).toString(), Qt::ISODateWithMs);
                    // A head whose time does not parse is treated as not old.
                    oldSets[p.set] = t.isValid() && t < start;
                }
                gone[i] = oldSets.value(p.set);
            }
            return gone;
        };
        if (rewriteWithout(path, older, records, error) < 0)
            return -1;
    }
    return records;
}

qsizetype ChangeJournal::forget(const QString& plate, QString* error) const
{
    qsizetype records = 0;
    // Damaged lines cannot be parsed, so they are matched on their lowered raw bytes against this
    // lowered plate.
    const QByteArray needle = plate.toUtf8().toLower();
    for (const QString& path : files()) {
        // Each file is rewritten in turn; a failure returns -1 with the earlier files already
        // rewritten.
        const auto ofPlate = [&](const QList<QByteArray>& lines, const std::vector<ParsedLine>& parsed) {
            std::vector<bool> gone(parsed.size(), false);
            QHash<QString, int> left;  // entries of each set that stay
            QHash<QString, int> total;
            for (size_t i = 0; i < parsed.size(); ++i) {
                const ParsedLine& p = parsed[i];
                if (!p.ok) {
                    // A damaged line may still hold the plate: it goes too.
                    gone[i] = !needle.isEmpty() && lines[qsizetype(i)].toLower().contains(needle);
                    continue;
                }
                // Heads are judged in a second pass, once every entry of their set has been
                // counted.
                if (p.head)
                    continue;
                ++total[p.set];
                const QString entryPlate = p.object.value(QLatin1StringView("plate")).toString();
                if (entryPlate.compare(plate, Qt::CaseInsensitive) == 0)
                    gone[i] = true;
                else
                    ++left[p.set];
            }
            // A head whose every entry was the plate says nothing any more.
            for (size_t i = 0; i < parsed.size(); ++i) {
                const ParsedLine& p = parsed[i];
                // total > 0 keeps sends and any head with no entry line in this file; a head goes
                // only if it had entries and none of them stay.
                if (p.ok && p.head && total.value(p.set) > 0 && left.value(p.set) == 0)
                    gone[i] = true;
            }
            return gone;
        };
        if (rewriteWithout(path, ofPlate, records, error) < 0)
            return -1;
    }
    return records;
}
