#pragma once
// What the last send, receive or restore did to each device, kept between runs beside the
// settings in "device-results.txt": the failure mark, the "Last result" column and the mark of a
// camera left holding a mix of new and old lists. The settings file and its device list are not
// changed by it, so an older program still reads them.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

struct DeviceResult {
    QDateTime time;
    QString action;  // "send", "receive" or "restore"
    bool ok = false;
    QString text;  // why it failed; empty when it went well
    // Not empty: the camera holds some lists of a send and some it held before (what was replaced
    // and what not), since mixTime. Only a full send or restore that succeeds clears it.
    QString mix;
    QDateTime mixTime;

    bool failed() const { return !ok; }
    bool mixed() const { return !mix.isEmpty(); }
    // "send failed 2026-12-17 09:12: failed to write white.txt: ..." or "send ok 2026-12-17 09:12".
    QString summary() const;
};

class DeviceResults
{
public:
    explicit DeviceResults(const QString& stateFolder);

    QString path() const { return m_path; }
    // A missing file is no error (nothing recorded yet); a damaged line is skipped. On failure
    // what was recorded stays as it is.
    bool load(QString* error = nullptr);
    // Written beside and renamed, readable by the owner only.
    bool save(QString* error = nullptr) const;

    // The last result of the device, host name letter case ignored; null when none is known.
    const DeviceResult* find(const QString& host) const;
    // A new result for the device. writesAll: a send or restore that wrote every list (ok), which
    // alone ends a mix; mix: the words of a mix this result left (a failed send). Anything else
    // keeps a mix already there.
    void record(const QString& host, DeviceResult result);
    void forget(const QString& host);
    // Forgets every device not named in hosts (letter case ignored): a device deleted from the
    // list takes its result with it. True when one was forgotten.
    bool forgetAllBut(const QStringList& hosts);
    bool empty() const { return m_results.empty(); }

    // One line of the file and back: host, time, action, result, text, mix time, mix (tabs).
    static QString formatLine(const QString& host, const DeviceResult& r);
    static bool parseLine(const QString& line, QString* host, DeviceResult* r);

private:
    QString m_path;
    std::map<QString, std::pair<QString, DeviceResult>> m_results;  // by lower-case host: host, result
};

// Records results in the file as it is now (another program may have written it since): read,
// each result recorded, saved. What was recorded of other devices stays. False with the reason
// when the file could not be read or written.
bool RecordDeviceResults(
    const QString& stateFolder, const std::vector<std::pair<QString, DeviceResult>>& results, QString* error = nullptr);
// The same for the devices no longer in the device list: their results are forgotten (a file
// without such a result is left as it is).
bool ForgetDeviceResultsBut(const QString& stateFolder, const QStringList& hosts, QString* error = nullptr);
