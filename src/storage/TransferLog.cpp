/*
 * Writes and reads the transfer log as tab-separated UTF-8 lines, one per entry. formatLine writes
 * an entry as a line and parseLine reads one back, with a lone "-" standing for an empty field.
 * append may first move a full file to the ".1" path, then writes a whole batch in one call. lines
 * reads the older file before the current one, and entries skips lines that do not parse.
 */
#include "storage/TransferLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QChar kTab = u'\t';
const QString kNone = QStringLiteral("-");

// Tabs and line breaks become spaces so the line keeps its field count, and empty text becomes "-"
// so no column is blank.
QString field(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return out.isEmpty() ? kNone : out;
}

QString unfield(const QString& text)
{
    return text == kNone ? QString() : text;
}

// A missing or unopenable file gives no lines. Splitting at LF and dropping one trailing CR reads
// both LF and CR LF ends; empty lines, such as the one after the final LF, are left out.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        QString text = QString::fromUtf8(line);
        if (text.endsWith(u'\r'))
            text.chop(1);
        if (!text.isEmpty())
            lines.append(text);
    }
    return lines;
}

}  // namespace

const std::array<QString, 4>& TransferLog::listNames()
{
    static const std::array<QString, 4> names{
        QStringLiteral("wiegand"), QStringLiteral("white"), QStringLiteral("black"), QStringLiteral("ignore")};
    return names;
}

TransferLog::TransferLog(const QString& stateFolder, qint64 maxBytes)
    : m_path(QDir(stateFolder).filePath(QStringLiteral("transfer.log")))
    , m_maxBytes(maxBytes)
{}

QString TransferLogEntry::resultWord() const
{
    if (!result.isEmpty())
        return result;
    return ok ? QStringLiteral("ok") : QStringLiteral("failed");
}

QString TransferLog::formatLine(const TransferLogEntry& e)
{
    QStringList counts;
    // A count of -1 is written as "-": {3, -1, 0, -1} gives "wiegand=3,white=-,black=0,ignore=-".
    for (size_t i = 0; i < e.entries.size(); ++i)
        counts.append(listNames()[i] + u'=' + (e.entries[i] < 0 ? kNone : QString::number(e.entries[i])));
    // An audit's line explains itself (its counts) even when it is not a failure.
    const bool why = !e.ok || !e.result.isEmpty();
    QStringList fields{e.time.toString(Qt::ISODateWithMs), field(e.direction), field(e.host), field(e.username),
        field(e.resultWord()), field(why ? e.reason : QString()), field(why ? e.text : QString()), counts.join(u','),
        QString::number(e.durationMs)};
    // Only an entry with changes gets a tenth field, each list as added/removed/changed, e.g.
    // "white=1/0/2".
    if (e.changes) {
        QStringList changes;
        for (size_t i = 0; i < e.changes->size(); ++i) {
            const std::array<int, 3>& c = (*e.changes)[i];
            changes.append(QStringLiteral("%1=%2/%3/%4").arg(listNames()[i]).arg(c[0]).arg(c[1]).arg(c[2]));
        }
        fields.append(changes.join(u','));
    }
    return fields.join(kTab);
}

std::optional<TransferLogEntry> TransferLog::parseLine(const QString& line)
{
    const QStringList f = line.split(kTab);
    // A line with fewer than nine fields, or whose time does not parse, is not an entry.
    if (f.size() < 9)
        return std::nullopt;
    TransferLogEntry e;
    e.time = QDateTime::fromString(f[0], Qt::ISODateWithMs);
    if (!e.time.isValid())
        return std::nullopt;
    e.direction = unfield(f[1]);
    e.host = unfield(f[2]);
    e.username = unfield(f[3]);
    // Any other word is kept in result, and ok is true only for the four words listed, so
    // "differs" reads as not ok.
    e.ok = f[4] == QLatin1String("ok");
    if (!e.ok && f[4] != QLatin1String("failed")) {
        e.result = f[4];
        e.ok = e.result == QLatin1String("in-step") || e.result == QLatin1String("repaired")
            || e.result == QLatin1String("replaced") || e.result == QLatin1String("unchanged");
    }
    e.reason = unfield(f[5]);
    e.text = unfield(f[6]);
    // Counts are matched by name, not position. A missing list or unknown name leaves -1, and a
    // count that is "-", not a number or negative gives -1.
    for (const QString& count : f[7].split(u',')) {
        const qsizetype eq = count.indexOf(u'=');
        for (size_t i = 0; i < listNames().size() && eq > 0; ++i) {
            if (count.left(eq) != listNames()[i])
                continue;
            bool ok = false;
            const int n = count.mid(eq + 1).toInt(&ok);
            e.entries[i] = ok && n >= 0 ? n : -1;
        }
    }
    bool ok = false;
    e.durationMs = f[8].toLongLong(&ok);
    if (!ok)
        e.durationMs = 0;
    // "-" leaves changes empty. A list without "=" or without exactly three numbers stays all
    // zero, and negative or non-numeric numbers become 0.
    if (f.size() >= 10 && f[9] != kNone) {
        std::array<std::array<int, 3>, 4> changes{};
        for (const QString& list : f[9].split(u',')) {
            const qsizetype eq = list.indexOf(u'=');
            const QStringList numbers = list.mid(eq + 1).split(u'/');
            for (size_t i = 0; i < listNames().size() && eq > 0 && numbers.size() == 3; ++i) {
                if (list.left(eq) != listNames()[i])
                    continue;
                for (int k = 0; k < 3; ++k)
                    changes[i][static_cast<size_t>(k)] = qMax(0, numbers[k].toInt());
            }
        }
        e.changes = changes;
    }
    return e;
}

bool TransferLog::append(const TransferLogEntry& entry, QString* error) const
{
    return append(std::vector<TransferLogEntry>{entry}, error);
}

bool TransferLog::append(const std::vector<TransferLogEntry>& entries, QString* error) const
{
    if (entries.empty())
        return true;
    QByteArray bytes;
    for (const TransferLogEntry& e : entries)
        bytes += formatLine(e).toUtf8() + '\n';

    const QFileInfo info(m_path);
    // Example: with the 1 MiB default, a 1,048,000-byte file plus a 600-byte batch gives 1,048,600
    // > 1,048,576, so the file moves aside and the batch starts a new one. An empty file is never
    // moved.
    if (info.exists() && info.size() + bytes.size() > m_maxBytes && info.size() > 0) {
        // One older generation is kept; the rename replaces it in one step where it can.
        QFile::remove(previousPath());
        QFile::rename(m_path, previousPath());
    }

    QFile file(m_path);
    // Checked before open, which creates the file, so only a file created here has its permissions
    // narrowed.
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Host and user names are nobody else's business.
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // One write per call: lines of two programs appending at once do not interleave.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written && error)
        *error = file.errorString();
    return written;
}

QStringList TransferLog::lines() const
{
    // Either file may be missing and then adds nothing.
    return readLines(previousPath()) + readLines(m_path);
}

std::vector<TransferLogEntry> TransferLog::entries() const
{
    std::vector<TransferLogEntry> out;
    for (const QString& line : lines())
        if (std::optional<TransferLogEntry> e = parseLine(line))
            out.push_back(std::move(*e));
    return out;
}
