#pragma once
// The one-copy-at-a-time lock of the state folder. The window holds it for its whole life and
// the command-line program while it changes the state, so neither overwrites the other's work.

#include <QString>

class StateLock
{
public:
    explicit StateLock(const QString& stateFolder);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

    // Takes the lock without waiting. A lock left behind is taken over: one whose holder no
    // longer runs on this computer, or an empty or unreadable one older than kEmptyLockAgeMs (a
    // kill or power loss between making the file and writing it). False when another running
    // copy holds it (or the file cannot be made); message() then says why, naming the holder
    // when it is known. The file is owner-only whatever the umask.
    bool tryLock();
    bool isLocked() const { return m_fd >= 0; }
    void unlock();
    // Whether tryLock() would succeed now (the holder has ended), without taking the lock.
    bool holderGone() const;

    QString message() const { return m_message; }
    QString lockFilePath() const { return m_path; }

    // Product name + ".lock".
    static QString LockFileName();
    static constexpr qint64 kEmptyLockAgeMs = 5000;

    // For tests: writing the lock file's content fails with this errno value (0: it does not).
    static void SetWriteErrorForTest(int error);

private:
    enum class Holder { Gone, Running, Unknown };
    // Judges the existing lock file; fd is an open descriptor of it that holds an flock when
    // the holder is gone.
    Holder judge(int fd, QString* busyMessage) const;
    // Removes a lock file judged left behind; true when a new attempt is worth it.
    bool removeLeftBehind();

    QString m_path;
    int m_fd = -1;
    QString m_message;
};
