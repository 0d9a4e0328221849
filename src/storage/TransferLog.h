#pragma once
// The transfer log: one line per device for every send and receive, appended to "transfer.log"
// in the state folder. It says what went where and when, and why a device failed; it never holds
// a password. Past a size limit the file moves to "transfer.log.1" (replacing the older one), so
// at most about twice the limit is kept.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

struct TransferLogEntry {
    QDateTime time;     // when the device was done
    QString direction;  // "send", "receive", "restore", "audit" or "sync"
    QString host;
    QString username;
    bool ok = false;
    QString reason;  // stable code (see device/FailureReason.h); empty when ok
    QString text;    // what failed and why, e.g. "failed to write white.txt: the camera answered HTTP 500"
    // Entries per list that went over, in page order (Wiegand, white, black, ignore); -1: not.
    std::array<int, 4> entries{-1, -1, -1, -1};
    qint64 durationMs = 0;
    // The result when a line says more than ok or failed: an audit's "in-step", "differs" or
    // "repaired" (ok is true for in-step and repaired); a sync's "replaced", "unchanged" (ok),
    // "refused" or "failed". Empty: "ok" or "failed", by ok.
    QString result;
    // An audit's entries a send would add, remove and change, per list in page order.
    std::optional<std::array<std::array<int, 3>, 4>> changes;

    // "ok", "failed" or the result above.
    QString resultWord() const;
};

class TransferLog
{
public:
    static constexpr qint64 kDefaultMaxBytes = 1024 * 1024;
    // The names of the lists in a line, page order.
    static const std::array<QString, 4>& listNames();

    explicit TransferLog(const QString& stateFolder, qint64 maxBytes = kDefaultMaxBytes);

    QString path() const { return m_path; }
    QString previousPath() const { return m_path + QStringLiteral(".1"); }

    // Appends one line per entry, readable by the owner only. False (with the reason) when the
    // file cannot be written; a transfer never fails because of its log.
    bool append(const std::vector<TransferLogEntry>& entries, QString* error = nullptr) const;
    bool append(const TransferLogEntry& entry, QString* error = nullptr) const;

    // The lines of the previous file, then of the current one: oldest first.
    QStringList lines() const;
    // The lines that parse, oldest first.
    std::vector<TransferLogEntry> entries() const;

    // One line: time, direction, host, user name, result, reason, text, entries, duration in ms,
    // separated by tabs, and for an audit its changes ("wiegand=1/0/2,...": added/removed/changed).
    // Tabs and line breaks inside a field become spaces.
    static QString formatLine(const TransferLogEntry& entry);
    static std::optional<TransferLogEntry> parseLine(const QString& line);

private:
    QString m_path;
    qint64 m_maxBytes;
};
