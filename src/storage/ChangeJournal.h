#pragma once
// The change journal: who changed which entry of which list, when and by what command, kept in
// "history/" in the state folder as JSON Lines files per month of UTC ("2026-12.jsonl"), owner-only
// and only ever appended to (except to forget a plate or drop old months). A command's changes are
// one record set: a head line (time, user, host, list, command) and one short line per entry
// (plate, second column before and after); a send is a head line alone with the camera and a digest
// of what went over.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One changed entry: before absent = added, after absent = removed, both = changed.
struct JournalChange {
    QString plate;
    std::optional<QString> before;
    std::optional<QString> after;
};

// What one command did to one list (or sent to one camera), ready to be written.
struct JournalSet {
    QDateTime time;  // in UTC when written on another thread (it then reads no time zone)
    QString user;
    QString host;
    QString list;     // "wiegand", "white", "black" or "ignore"
    QString command;  // "edit", "delete selection", "import FILE", "receive HOST", "undo", ...
    std::vector<JournalChange> changes;
    // A send: the camera, how many entries went over and the SHA-256 of them; no changes then.
    QString camera;
    int entries = -1;
    QString digest;
};

// One record as read back: an entry's change, or a send.
struct JournalRecord {
    QDateTime time;
    QString user;
    QString host;
    QString list;
    QString command;
    QString plate;  // empty for a send
    std::optional<QString> before;
    std::optional<QString> after;
    QString camera;
    int entries = -1;
    QString digest;

    bool isSend() const { return !camera.isEmpty(); }
    // "added", "removed", "changed" or "sent".
    QString change() const;
};

struct JournalQuery {
    // Empty: every record; otherwise that plate's (letter case ignored) and the sends of the
    // lists that held it then.
    QString plate;
    std::optional<QDate> since;  // from the start of this day, local time
    std::optional<QDate> until;  // to the end of this day
};

struct JournalRead {
    std::vector<JournalRecord> records;  // oldest first
    qsizetype damaged = 0;               // lines skipped: not JSON, truncated, or of no set
};

// Who is working: the OS user name (USER, or USERNAME on Windows) and the machine's host name.
QString JournalUserName();
QString JournalHostName();

class ChangeJournal
{
public:
    explicit ChangeJournal(const QString& stateFolder);

    QString folder() const { return m_folder; }
    // The month's file (of UTC) a record of that time goes to.
    QString fileFor(const QDateTime& time) const;
    // The monthly files present, oldest first.
    QStringList files() const;

    // Appends the sets (each to the file of its time's month); the folder and files are made
    // owner-only. False with the reason when they cannot be written.
    bool append(const std::vector<JournalSet>& sets, QString* error = nullptr) const;
    bool append(const JournalSet& set, QString* error = nullptr) const;

    JournalRead read(const JournalQuery& query = {}) const;

    // Removes the monthly files that end before today - days (whole months only); 0 keeps all.
    // Returns how many files went.
    int applyRetention(int days, QDate today, QString* error = nullptr) const;
    // Removes every record older than the day (files of older months whole, the rest rewritten).
    // Returns how many records went, -1 when a file could not be rewritten.
    qsizetype purgeBefore(QDate day, QString* error = nullptr) const;
    // Removes every record of the plate (letter case ignored) and the heads left with no entry;
    // every other line is kept byte for byte. Returns how many records went, -1 on failure.
    qsizetype forget(const QString& plate, QString* error = nullptr) const;

    // One set's lines as written (for the size on disk).
    static QByteArray encode(const JournalSet& set, const QString& setId);

private:
    QString m_folder;
};
