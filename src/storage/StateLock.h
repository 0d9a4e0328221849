#pragma once
// The one-copy-at-a-time lock of the state folder. The window holds it for its whole life and
// the command-line program while it changes the state, so neither overwrites the other's work.

#include <QString>

#include <memory>

class QLockFile;

class StateLock
{
public:
    explicit StateLock(const QString& stateFolder);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

    // Takes the lock without waiting. A lock left behind by a process that no longer runs is
    // taken over. False when another running copy holds it (or the file cannot be made);
    // message() then says why, naming the holder when it is known.
    bool tryLock();
    bool isLocked() const;
    void unlock();

    QString message() const { return m_message; }
    QString lockFilePath() const { return m_path; }

    // Product name + ".lock".
    static QString LockFileName();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QString m_message;
};
