// The journal's writing thread: one job at a time, in order.
#include "storage/JournalWriter.h"

std::vector<JournalSet> JournalSetsOf(const JournalJob& job)
{
    std::vector<JournalSet> sets;
    for (const PendingChange& list : job.lists) {
        // A list with missing rows, or with both sides the same shared vector, has nothing to
        // compare; a comparison that finds no change gives no set.
        if (!list.before || !list.after || list.before == list.after)
            continue;
        JournalSet set;
        set.time = job.time;
        set.user = job.user;
        set.host = job.host;
        set.list = list.list;
        set.command = job.command;
        set.changes = ChangedEntries(*list.before, *list.after);
        if (!set.changes.empty())
            sets.push_back(std::move(set));
    }
    std::array<QString, 4> digests;
    // Each set is taken by value, so filling its blanks from the job leaves job.sets untouched.
    for (JournalSet set : job.sets) {
        if (!set.time.isValid())
            set.time = job.time;
        if (set.user.isEmpty())
            set.user = job.user;
        if (set.host.isEmpty())
            set.host = job.host;
        for (size_t page = 0; page < job.sent.size(); ++page) {
            // A set that already carries a digest keeps it; otherwise it takes the digest of the
            // sent list whose page name matches its list, computed at most once per page.
            if (!set.digest.isEmpty() || !job.sent[page] || set.list != JournalListName(int(page)))
                continue;
            if (digests[page].isEmpty())
                digests[page] = QString::fromLatin1(ListDigest(*job.sent[page]));
            set.digest = digests[page];
        }
        sets.push_back(std::move(set));
    }
    return sets;
}

bool WriteJournalJob(const ChangeJournal& journal, const JournalJob& job, QString* error)
{
    return journal.append(JournalSetsOf(job), error);
}

JournalWriter::JournalWriter(const QString& stateFolder, Done done)
    : m_journal(stateFolder)
    , m_done(std::move(done))
    , m_thread([this] { run(); })
{}

JournalWriter::~JournalWriter()
{
    {
        // m_stop is set under the lock so run cannot miss it between testing its wait predicate
        // and sleeping.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void JournalWriter::submit(JournalJob job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void JournalWriter::waitIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void JournalWriter::run()
{
    for (;;) {
        JournalJob job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            // With m_stop set, the thread still takes queued jobs and returns only once the queue
            // is empty, which is how the destructor writes what is left.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // m_busy covers a job once it is out of the queue, so waitIdle does not return while
            // it is being written.
            m_busy = true;
        }
        QString error;
        const bool ok = WriteJournalJob(m_journal, job, &error);
        // The callback runs without the lock held, so it may call submit without a deadlock.
        if (m_done)
            m_done(std::move(job), ok, error);
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_idle.notify_all();
    }
}
