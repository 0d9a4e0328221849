#include "storage/AutoSaver.h"

#include "lists/ListStore.h"
#include "lists/LocalClock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTime>

#include <utility>

AutoSaver::AutoSaver(Workspace& workspace, QObject* parent)
    : QObject(parent)
    , m_workspace(workspace)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDefaultDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &AutoSaver::saveNow);
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(kDefaultDelayMs * kRetryFactor);
    connect(&m_retryTimer, &QTimer::timeout, this, &AutoSaver::saveNow);
}

AutoSaver::~AutoSaver()
{
    if (m_thread.joinable())
        m_thread.join();
}

void AutoSaver::watchWorkspace()
{
    // The saver or the workspace may go first: a listener of a saver gone does nothing.
    const QPointer<AutoSaver> saver(this);
    for (int page = 0; page < 4; ++page)
        m_workspace.listByPage(page)->setContentListener([saver, page] {
            if (saver)
                saver->markChanged(page);
        });
    m_workspace.hosts().setContentListener([saver] {
        if (saver)
            saver->markChanged(kSettingsFile);
    });
    // Lists found in another form than the settings name are written again in theirs.
    for (int page = 0; page < 4; ++page)
        if (m_workspace.listNeedsRewrite(page))
            markChanged(page);
    watchGroups();
    m_workspace.setGroupsListener([saver](const QString& group) {
        if (!saver)
            return;
        saver->watchGroups();
        saver->m_groupFoldersDirty = true;
        for (int page = 0; page < 4; ++page)
            saver->markChanged(GroupPage{group, page});
    });
}

void AutoSaver::watchGroups()
{
    const QPointer<AutoSaver> saver(this);
    for (const QString& group : m_workspace.groupNames())
        for (int page = 0; page < 4; ++page)
            m_workspace.list(group, page)->setContentListener([saver, group, page] {
                if (saver)
                    saver->markChanged(GroupPage{group, page});
            });
}

void AutoSaver::markChanged(const GroupPage& list)
{
    if (list.group.isEmpty()) {
        markChanged(list.page);
        return;
    }
    if (list.page < 0 || list.page > 3)
        return;
    m_dirtyGroups.insert(list);
    m_timer.start();
    setStatus(QStringLiteral("Saving…"));
}

void AutoSaver::markGroupsChanged()
{
    for (const QString& group : m_workspace.groupNames())
        for (int page = 0; page < 4; ++page)
            markChanged(GroupPage{group, page});
}

void AutoSaver::noteForm(
    const std::array<bool, 5>& ran, const std::array<bool, 5>& failed, QChar delimiter, QChar quote)
{
    for (size_t i = 0; i < ran.size(); ++i)
        if (ran[i] && failed[i])
            return;
    for (int page = 0; page < 4; ++page)
        if (m_dirty[size_t(page)])
            return;
    if (!m_dirtyGroups.empty())
        return;
    m_workspace.listsWrittenIn(delimiter, quote);
}

void AutoSaver::markChanged(int file)
{
    if (file < 0 || file > kSettingsFile)
        return;
    m_dirty[size_t(file)] = true;
    m_timer.start();
    // From the change on, what is shown is no longer saved, though the write waits a moment.
    setStatus(QStringLiteral("Saving…"));
}

bool AutoSaver::hasPending() const
{
    for (bool d : m_dirty)
        if (d)
            return true;
    return !m_dirtyGroups.empty() || m_groupFoldersDirty;
}

void AutoSaver::saveNow()
{
    m_timer.stop();
    m_retryTimer.stop();
    if (!hasPending())
        return;
    if (m_thread.joinable()) {
        m_followUp = true;
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // Lists on disk in another form than the options name are all written again, the groups' too.
    if (m_workspace.listFormChanged())
        markGroupsChanged();
    m_running = m_dirty;
    m_runningGroups = std::exchange(m_dirtyGroups, {});
    m_groupFoldersDirty = false;
    m_dirty = {};
    m_failed = {};
    m_groupOutcome = {};
    m_errors.clear();
    StateSnapshot snapshot = m_workspace.snapshot(m_running, m_runningGroups);
    m_runningDelimiter = snapshot.options.delimiter;
    m_runningQuote = snapshot.options.quoteChar;
    setStatus(QStringLiteral("Saving…"));
    emit saveStarted();
    m_thread = std::thread([this, s = std::move(snapshot)]() mutable {
        std::array<bool, 5> failed{};
        GroupSaveOutcome groups;
        QStringList errors = Workspace::WriteSnapshot(s, &failed, &groups);
        m_groupOutcome = std::move(groups);
        // The rows go back to the window's thread, which lets go of them after the join: were
        // they let go here, the window could see itself the only holder and change them in
        // place before anything ordered this thread's reads before that.
        m_written = std::move(s);
        m_failed = failed;
        m_errors = std::move(errors);
        QMetaObject::invokeMethod(this, &AutoSaver::finished, Qt::QueuedConnection);
    });
    m_lastStartMicros = clock.nsecsElapsed() / 1000;
}

void AutoSaver::finished()
{
    if (!m_thread.joinable())
        return;  // flush() has taken the outcome already
    m_thread.join();
    m_written = StateSnapshot();
    for (size_t i = 0; i < m_failed.size(); ++i)
        if (m_running[i] && m_failed[i])
            m_dirty[i] = true;  // tried again at the next change and at exit
    takeGroupOutcome();
    noteForm(m_running, m_failed, m_runningDelimiter, m_runningQuote);
    m_running = {};
    report(m_errors);
    emit saveFinished();
    const bool followUp = std::exchange(m_followUp, false);
    if (!hasPending())
        return;
    // An edit made while the save ran is written at once; after a failure, what is pending (the
    // failed files and any such edit) is tried again a while later rather than only at the next
    // change or at exit.
    if (!m_errors.isEmpty())
        m_retryTimer.start();
    else if (followUp)
        saveNow();
}

QStringList AutoSaver::flush()
{
    m_timer.stop();
    m_retryTimer.stop();
    QStringList errors;
    if (m_thread.joinable()) {
        m_thread.join();
        m_written = StateSnapshot();
        for (size_t i = 0; i < m_failed.size(); ++i)
            if (m_running[i] && m_failed[i])
                m_dirty[i] = true;
        takeGroupOutcome();
        noteForm(m_running, m_failed, m_runningDelimiter, m_runningQuote);
        m_running = {};
        m_followUp = false;
    }
    if (hasPending()) {
        if (m_workspace.listFormChanged())
            markGroupsChanged();
        const std::array<bool, 5> which = m_dirty;
        m_dirty = {};
        m_runningGroups = std::exchange(m_dirtyGroups, {});
        m_groupFoldersDirty = false;
        m_groupOutcome = {};
        std::array<bool, 5> failed{};
        const StateSnapshot snapshot = m_workspace.snapshot(which, m_runningGroups);
        errors = Workspace::WriteSnapshot(snapshot, &failed, &m_groupOutcome);
        takeGroupOutcome();
        for (size_t i = 0; i < failed.size(); ++i)
            if (which[i] && failed[i])
                m_dirty[i] = true;
        noteForm(which, failed, snapshot.options.delimiter, snapshot.options.quoteChar);
    }
    report(errors);
    return errors;
}

void AutoSaver::takeGroupOutcome()
{
    for (const GroupPage& g : m_groupOutcome.failed)
        m_dirtyGroups.insert(g);
    m_workspace.groupFoldersRemoved(m_groupOutcome.foldersRemoved);
    // A removal that did not happen (a list failed first) is tried with the next save.
    if (!m_groupOutcome.failed.empty())
        m_groupFoldersDirty = true;
    m_runningGroups.clear();
    m_groupOutcome = {};
}

void AutoSaver::report(const QStringList& errors)
{
    if (!errors.isEmpty())
        setStatus(errors.join(QStringLiteral("; ")));
    else if (!hasPending())
        setStatus(
            QStringLiteral("All changes saved at %1").arg(LocalNow().time().toString(QStringLiteral("HH:mm:ss"))));
}

void AutoSaver::setStatus(const QString& text)
{
    if (text == m_status)
        return;
    m_status = text;
    emit statusChanged(text);
}
