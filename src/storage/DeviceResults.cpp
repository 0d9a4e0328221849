/*
 * Keeps each device's last result in a map keyed by the lower-case host name, with the host as
 * first written stored beside it, and moves it to and from a tab-separated text file with one line
 * per device. load rebuilds the map from the file through parseLine, and save writes every entry
 * through formatLine and QSaveFile. record merges a new result with the one already held, so a mix
 * mark outlives results that do not rewrite every list. RecordDeviceResults and
 * ForgetDeviceResultsBut each do a whole load, change and save, so lines written by others since
 * are kept.
 */
#include "storage/DeviceResults.h"

#include "storage/TextFile.h"

#include <QSaveFile>
#include <QSet>

namespace {

// Tabs and line breaks separate fields and lines in the file, so each becomes a blank; a failure
// text holding a line break would otherwise split its line and parseLine would drop both halves.
QString oneField(QString text)
{
    text.replace(u'\t', u' ');
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// An invalid time is written as an empty field, which parseLine reads back as an invalid
// QDateTime.
QString timeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(Qt::ISODate) : QString();
}

}  // namespace

QString DeviceResult::summary() const
{
    QString s = QStringLiteral("%1 %2 %3")
                    .arg(action, ok ? QStringLiteral("ok") : QStringLiteral("failed"),
                        time.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    if (!text.isEmpty())
        s += QLatin1String(": ") + text;
    return s;
}

// The slash is added only when missing, so both "state" and "state/" give
// "state/device-results.txt".
DeviceResults::DeviceResults(const QString& stateFolder)
    : m_path(stateFolder + (stateFolder.endsWith(u'/') ? QString() : QStringLiteral("/"))
        + QStringLiteral("device-results.txt"))
{}

QString DeviceResults::formatLine(const QString& host, const DeviceResult& r)
{
    // The field order must match the indexes parseLine reads: 0 host, 1 time, 2 action, 3 "ok" or
    // "failed", 4 text, 5 mix time, 6 mix.
    return QStringList{oneField(host), timeText(r.time), oneField(r.action),
        r.ok ? QStringLiteral("ok") : QStringLiteral("failed"), oneField(r.text), timeText(r.mixTime), oneField(r.mix)}
        .join(u'\t');
}

bool DeviceResults::parseLine(const QString& line, QString* host, DeviceResult* r)
{
    const QStringList f = line.split(u'\t');
    // Fields past the seventh are ignored, and the result word must be exactly "ok" or "failed".
    if (f.size() < 7 || f[0].isEmpty() || (f[3] != QLatin1String("ok") && f[3] != QLatin1String("failed")))
        return false;
    *host = f[0];
    r->time = QDateTime::fromString(f[1], Qt::ISODate);
    r->action = f[2];
    r->ok = f[3] == QLatin1String("ok");
    r->text = f[4];
    r->mixTime = QDateTime::fromString(f[5], Qt::ISODate);
    r->mix = f[6];
    // An empty or unreadable mix time is accepted, but a line whose own time does not parse is
    // refused, after host and r were already filled; load then discards them.
    return r->time.isValid();
}

bool DeviceResults::load(QString* error)
{
    const TextReadResult read = ReadTextFile(m_path);
    // A missing file leaves the map untouched, including anything recorded before load.
    if (!read.exists)
        return true;
    if (!read.ok) {
        if (error)
            *error = read.error;
        return false;
    }
    m_results.clear();
    for (const QString& line : read.lines) {
        QString host;
        DeviceResult r;
        if (parseLine(line, &host, &r))
            m_results[host.toLower()] = {host, r};
    }
    return true;
}

bool DeviceResults::save(QString* error) const
{
    QStringList lines;
    // std::map walks its keys in order, so the file comes out sorted by lower-case host.
    for (const auto& [key, entry] : m_results)
        lines.append(formatLine(entry.first, entry.second));
    // As every text file here: read back by ReadTextFile, whatever characters the texts hold.
    const QByteArray bytes = EncodeTextLines(lines);
    QSaveFile file(m_path);
    // Each step runs only when the one before it succeeded; without commit, QSaveFile drops its
    // temporary file and the old file stays.
    const bool ok = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && file.write(bytes) == bytes.size()
        && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

const DeviceResult* DeviceResults::find(const QString& host) const
{
    const auto it = m_results.find(host.toLower());
    return it == m_results.end() ? nullptr : &it->second.second;
}

void DeviceResults::record(const QString& host, DeviceResult result)
{
    // operator[] gives a new host an empty, unmixed slot, so nothing is carried over for it.
    auto& slot = m_results[host.toLower()];
    const bool writesAll
        = result.ok && (result.action == QLatin1String("send") || result.action == QLatin1String("restore"));
    // A camera with a mix keeps it through failed sends and any receive: only all four lists
    // written again end it.
    if (!result.mixed() && !writesAll && slot.second.mixed()) {
        result.mix = slot.second.mix;
        result.mixTime = slot.second.mixTime;
    }
    // A new mix given without its own start dates from this result.
    if (result.mixed() && !result.mixTime.isValid())
        result.mixTime = result.time;
    // The stored host spelling becomes the one this caller used.
    slot = {host, std::move(result)};
}

void DeviceResults::forget(const QString& host)
{
    m_results.erase(host.toLower());
}

bool DeviceResults::forgetAllBut(const QStringList& hosts)
{
    QSet<QString> kept;
    for (const QString& host : hosts)
        kept.insert(host.toLower());
    bool forgot = false;
    for (auto it = m_results.begin(); it != m_results.end();) {
        if (kept.contains(it->first)) {
            ++it;
        } else {
            // erase returns the next element, so the iterator advances only for kept entries.
            it = m_results.erase(it);
            forgot = true;
        }
    }
    return forgot;
}

bool RecordDeviceResults(
    const QString& stateFolder, const std::vector<std::pair<QString, DeviceResult>>& results, QString* error)
{
    // An empty list neither reads nor writes the file.
    if (results.empty())
        return true;
    DeviceResults file(stateFolder);
    if (!file.load(error))
        return false;
    for (const auto& [host, result] : results)
        file.record(host, result);
    return file.save(error);
}

bool ForgetDeviceResultsBut(const QString& stateFolder, const QStringList& hosts, QString* error)
{
    DeviceResults file(stateFolder);
    if (!file.load(error))
        return false;
    // Saves only when forgetAllBut removed something; otherwise true comes back without a write.
    return !file.forgetAllBut(hosts) || file.save(error);
}
