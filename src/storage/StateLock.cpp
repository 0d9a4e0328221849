#include "storage/StateLock.h"

#include "storage/Workspace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> g_writeError{0};

struct LockInfo {
    bool valid = false;
    qint64 pid = 0;
    QString app;
    QString host;
};

// The lines QLockFile wrote and this class writes: process id, program name, host name.
LockInfo readInfo(int fd)
{
    LockInfo info;
    char buffer[4096];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return info;
    const QList<QByteArray> lines = QByteArray(buffer, n).split('\n');
    bool ok = false;
    info.pid = lines.value(0).trimmed().toLongLong(&ok);
    info.valid = ok && info.pid > 0;
    info.app = QString::fromUtf8(lines.value(1));
    info.host = QString::fromUtf8(lines.value(2));
    return info;
}

// The running program's file name, as the holder is named to whoever finds the lock taken.
QString programName()
{
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return exe.isEmpty() ? QCoreApplication::applicationName() : QFileInfo(exe).fileName();
}

int writeAll(int fd, const QByteArray& bytes)
{
    if (const int e = g_writeError.load())
        return e;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

QString createError(const QString& path, int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("The lock file %1 cannot be created: permission denied.").arg(path);
    case ENOSPC:
    case EDQUOT: return QStringLiteral("The lock file %1 cannot be created: no space left on device.").arg(path);
    default:
        return QStringLiteral("The lock file %1 cannot be created: %2.")
            .arg(path, QString::fromLocal8Bit(std::strerror(error)));
    }
}

}  // namespace

StateLock::StateLock(const QString& stateFolder)
    : m_path(QDir(stateFolder).filePath(LockFileName()))
{}

StateLock::~StateLock()
{
    unlock();
}

QString StateLock::LockFileName()
{
    return Workspace::ProductName() + QStringLiteral(".lock");
}

void StateLock::SetWriteErrorForTest(int error)
{
    g_writeError.store(error);
}

StateLock::Holder StateLock::judge(int fd, QString* busyMessage) const
{
    struct stat st {};
    ::fstat(fd, &st);
    const LockInfo info = readInfo(fd);
    // Every holder keeps an flock on its file while it runs: a free one means the holder is gone
    // (the window holds the lock for hours, so its age says nothing).
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const QString thisHost = QSysInfo::machineHostName();
    if (info.valid) {
        const bool here = info.host.isEmpty() || info.host == thisHost;
        const bool running = !(::kill(pid_t(info.pid), 0) != 0 && errno == ESRCH);
        if (here && (free || !running))
            return Holder::Gone;
        if (busyMessage)
            *busyMessage = QStringLiteral("The KOVA List state folder is in use by %1 (process %2 on %3). "
                                          "Close that program, or let it finish, and try again. (Lock file: %4)")
                               .arg(info.app.isEmpty() ? QStringLiteral("another copy of KOVA List") : info.app)
                               .arg(info.pid)
                               .arg(info.host.isEmpty() ? QStringLiteral("this computer") : info.host, m_path);
        return Holder::Running;
    }
    // Empty or unreadable: made by a program killed before it wrote it, unless it is brand new.
    const qint64 ageMs
        = QDateTime::currentMSecsSinceEpoch() - (qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    if (free && ageMs > kEmptyLockAgeMs)
        return Holder::Gone;
    if (busyMessage)
        *busyMessage = QStringLiteral("The KOVA List state folder is in use by another copy of KOVA List. "
                                      "Close that program, or let it finish, and try again. (Lock file: %1)")
                           .arg(m_path);
    return Holder::Unknown;
}

bool StateLock::removeLeftBehind()
{
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT;  // gone meanwhile: try again
    bool again = false;
    if (judge(fd, &m_message) == Holder::Gone) {
        // Only the file judged: another copy may have replaced it meanwhile.
        struct stat judged {};
        struct stat now {};
        ::fstat(fd, &judged);
        if (::stat(path.constData(), &now) != 0)
            again = errno == ENOENT;
        else if (judged.st_ino == now.st_ino && judged.st_dev == now.st_dev)
            again = ::unlink(path.constData()) == 0 || errno == ENOENT;
        else
            again = true;
    }
    ::close(fd);
    return again;
}

bool StateLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    m_message.clear();
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno != EEXIST) {
                m_message = createError(m_path, errno);
                return false;
            }
            if (!removeLeftBehind())
                return false;
            continue;
        }
        // Owner-only whatever the umask; the flock tells others this holder still runs.
        ::fchmod(fd, S_IRUSR | S_IWUSR);
        ::flock(fd, LOCK_EX | LOCK_NB);
        const QByteArray content = QByteArray::number(qint64(::getpid())) + '\n' + programName().toUtf8() + '\n'
            + QSysInfo::machineHostName().toUtf8() + '\n';
        if (const int error = writeAll(fd, content); error != 0) {
            // A lock file without its holder's name would block every later start.
            ::unlink(path.constData());
            ::close(fd);
            m_message = createError(m_path, error);
            return false;
        }
        m_fd = fd;
        return true;
    }
    if (m_message.isEmpty())
        m_message = QStringLiteral("The lock file %1 keeps being replaced by another program.").arg(m_path);
    return false;
}

bool StateLock::holderGone() const
{
    if (m_fd >= 0)
        return true;
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT;
    const bool gone = judge(fd, nullptr) == Holder::Gone;
    ::close(fd);  // also lets go of the flock the judging may have taken
    return gone;
}

void StateLock::unlock()
{
    if (m_fd < 0)
        return;
    const QByteArray path = QFile::encodeName(m_path);
    struct stat mine {};
    struct stat now {};
    // Only the own file: one taken over meanwhile belongs to its new holder.
    if (::fstat(m_fd, &mine) == 0 && ::stat(path.constData(), &now) == 0 && mine.st_ino == now.st_ino
        && mine.st_dev == now.st_dev)
        ::unlink(path.constData());
    ::close(m_fd);
    m_fd = -1;
}
