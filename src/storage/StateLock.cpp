#include "storage/StateLock.h"

#include "storage/Workspace.h"

#include <QDir>
#include <QLockFile>

StateLock::StateLock(const QString& stateFolder)
    : m_path(QDir(stateFolder).filePath(LockFileName()))
    , m_lock(std::make_unique<QLockFile>(m_path))
{
    // The window holds the lock for hours: only a holder that no longer runs makes it stale,
    // never its age.
    m_lock->setStaleLockTime(0);
}

StateLock::~StateLock() = default;

QString StateLock::LockFileName()
{
    return Workspace::ProductName() + QStringLiteral(".lock");
}

bool StateLock::tryLock()
{
    if (m_lock->isLocked())
        return true;
    m_message.clear();
    if (m_lock->tryLock(0))
        return true;

    switch (m_lock->error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host;
        QString app;
        if (m_lock->getLockInfo(&pid, &host, &app)) {
            m_message = QStringLiteral("The KOVA List state folder is in use by %1 (process %2 on %3). "
                                       "Close that program, or let it finish, and try again. (Lock file: %4)")
                            .arg(app.isEmpty() ? QStringLiteral("another copy of KOVA List") : app)
                            .arg(pid)
                            .arg(host.isEmpty() ? QStringLiteral("this computer") : host, m_path);
        } else {
            m_message = QStringLiteral("The KOVA List state folder is in use by another copy of KOVA List. "
                                       "Close that program, or let it finish, and try again. (Lock file: %1)")
                            .arg(m_path);
        }
        break;
    }
    case QLockFile::PermissionError:
        m_message = QStringLiteral("The lock file %1 cannot be created: permission denied.").arg(m_path);
        break;
    default: m_message = QStringLiteral("The lock file %1 cannot be created.").arg(m_path); break;
    }
    return false;
}

bool StateLock::isLocked() const
{
    return m_lock->isLocked();
}

void StateLock::unlock()
{
    m_lock->unlock();
}
