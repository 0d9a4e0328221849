#pragma once
// Writes the change journal on a thread of its own, so a command on a million entries costs the
// window only handing over two shared row vectors. Jobs are written in the order given.

#include "storage/ChangeJournal.h"
#include "storage/JournalChanges.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

struct JournalJob {
    QDateTime time;
    QString user;
    QString host;
    QString command;
    std::vector<PendingChange> lists;  // compared by plate when written
    std::vector<JournalSet> sets;      // written as they are (sends)
    // The lists as sent, by page: a send set without a digest gets its list's digest here.
    std::array<std::shared_ptr<const ListRows>, 4> sent;
};

// The sets a job writes: one per list that changed (none for a list that did not).
std::vector<JournalSet> JournalSetsOf(const JournalJob& job);
// Works a job out and appends it at once (the command line, tests).
bool WriteJournalJob(const ChangeJournal& journal, const JournalJob& job, QString* error);

class JournalWriter
{
public:
    // done runs on the writer's thread after each job, with the job back (so its rows can be let
    // go where the caller wants) and whether it was written.
    using Done = std::function<void(JournalJob&& job, bool ok, const QString& error)>;

    JournalWriter(const QString& stateFolder, Done done);
    // Writes what is still queued, then ends the thread.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    void submit(JournalJob job);
    // Returns once every job given so far is written.
    void waitIdle();

private:
    void run();

    ChangeJournal m_journal;
    Done m_done;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<JournalJob> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
