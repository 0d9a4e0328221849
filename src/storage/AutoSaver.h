#pragma once
// Saves the state as it changes: a short while after the last change the files that changed are
// taken as a snapshot (shared rows, no copy) and written on a thread of their own, so the
// window never waits for the disk. Exit writes whatever is still pending.

#include "storage/Workspace.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <set>
#include <thread>

class AutoSaver : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultDelayMs = 2000;
    // A save that failed is tried again this many delays later, change or not.
    static constexpr int kRetryFactor = 15;

    explicit AutoSaver(Workspace& workspace, QObject* parent = nullptr);
    ~AutoSaver() override;

    // Listens to the four lists (their files) and the device list (the settings file).
    void watchWorkspace();
    void setDelay(int ms)
    {
        m_timer.setInterval(ms);
        m_retryTimer.setInterval(ms * kRetryFactor);
    }

    // A file (page 0..3 or kSettingsFile) has changed: it is saved after the delay.
    void markChanged(int file);
    // A group's list has changed (an empty group: the shared list of that page).
    void markChanged(const GroupPage& list);
    // Every group's four lists are to be written (a new separator or quote, a take-over).
    void markGroupsChanged();
    // Starts saving what is pending now (a running save is followed by another when it ends).
    void saveNow();
    // Waits for a running save, then writes every pending file on this thread. Returns each
    // failure's message.
    QStringList flush();

    bool isSaving() const { return m_thread.joinable(); }
    bool hasPending() const;
    QString statusText() const { return m_status; }
    // The part of the last saveNow() that ran on the calling thread, in microseconds.
    qint64 lastStartMicros() const { return m_lastStartMicros; }

signals:
    // "Saving…" (from the change on, while the write waits for its delay), "All changes saved at
    // 14:02:11" or "<file> could not be saved: <why>".
    void statusChanged(const QString& text);
    // A save begins its write (after the delay since the last change).
    void saveStarted();
    // A save on the thread has ended and its outcome is in the status.
    void saveFinished();

private:
    void finished();
    void setStatus(const QString& text);
    void report(const QStringList& errors);
    // After a round: once every list is written without a failure, the files on disk are in the
    // separator and quote the round wrote.
    void noteForm(const std::array<bool, 5>& ran, const std::array<bool, 5>& failed, QChar delimiter, QChar quote);

    Workspace& m_workspace;
    QTimer m_timer;
    QTimer m_retryTimer;
    // Listens to each group's lists, again whenever a group is added, renamed or removed.
    void watchGroups();
    // After a round: the group lists that failed are pending again; removed folders are forgotten.
    void takeGroupOutcome();

    std::array<bool, 5> m_dirty{};
    std::set<GroupPage> m_dirtyGroups;
    // A group was removed or renamed: its old folder is to go.
    bool m_groupFoldersDirty = false;
    std::set<GroupPage> m_runningGroups;
    GroupSaveOutcome m_groupOutcome;
    std::thread m_thread;
    // Written by the thread, read after it is joined.
    std::array<bool, 5> m_running{};
    std::array<bool, 5> m_failed{};
    QStringList m_errors;
    // What the thread wrote: let go of on this thread after the join, never on the saver's.
    StateSnapshot m_written;
    bool m_followUp = false;
    QChar m_runningDelimiter;
    QChar m_runningQuote;
    QString m_status;
    qint64 m_lastStartMicros = 0;
};
