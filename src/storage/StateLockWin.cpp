// The Windows side of StateLock.h. The holder keeps the lock file open for writing and shares it
// only for reading, so while it runs nobody else can open the file for writing or delete it; once
// it ends (also by a crash) Windows closes the handle and the file is free to be taken over. The
// file names its holder in the same three lines as on Linux.
#include "storage/StateLock.h"

#include "storage/Workspace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

std::atomic<int> g_writeError{0};

struct LockInfo {
    bool valid = false;
    qint64 pid = 0;
    QString app;
    QString host;
};

std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

LockInfo readInfo(HANDLE h)
{
    LockInfo info;
    char buffer[4096];
    DWORD n = 0;
    OVERLAPPED at{};  // from the start, whoever read before
    if (!ReadFile(h, buffer, sizeof buffer, &n, &at) || n == 0)
        return info;
    const QList<QByteArray> lines = QByteArray(buffer, int(n)).split('\n');
    bool ok = false;
    info.pid = lines.value(0).trimmed().toLongLong(&ok);
    info.valid = ok && info.pid > 0;
    info.app = QString::fromUtf8(lines.value(1));
    info.host = QString::fromUtf8(lines.value(2));
    return info;
}

qint64 ageMs(HANDLE h)
{
    FILETIME written{};
    if (!GetFileTime(h, nullptr, nullptr, &written))
        return 0;
    // FILETIME counts 100 ns steps from 1601.
    const qint64 ticks = (qint64(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    const qint64 msSinceEpoch = ticks / 10000 - 11644473600000LL;
    return QDateTime::currentMSecsSinceEpoch() - msSinceEpoch;
}

QString programName()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return QCoreApplication::applicationName();
    // Named as on Linux: kova-list-cli, not kova-list-cli.exe.
    QString name = QFileInfo(QString::fromWCharArray(path, int(n))).fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    default: return EIO;
    }
}

int writeAll(HANDLE h, const QByteArray& bytes)
{
    if (const int e = g_writeError.load())
        return e;
    DWORD written = 0;
    if (!WriteFile(h, bytes.constData(), DWORD(bytes.size()), &written, nullptr))
        return errnoOf(GetLastError());
    return written == DWORD(bytes.size()) ? 0 : EIO;
}

QString createError(const QString& path, int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("The lock file %1 cannot be created: permission denied.").arg(path);
    case ENOSPC: return QStringLiteral("The lock file %1 cannot be created: no space left on device.").arg(path);
    default:
        return QStringLiteral("The lock file %1 cannot be created: %2.")
            .arg(path, QString::fromLocal8Bit(std::strerror(error)));
    }
}

// The file alone for this process (nobody writes or holds it), with the right to delete it;
// INVALID_HANDLE_VALUE with the reason in GetLastError() otherwise.
HANDLE openFree(const QString& path)
{
    return CreateFileW(native(path).c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool deleteOpened(HANDLE h)
{
    FILE_DISPOSITION_INFO remove{};
    remove.DeleteFile = TRUE;
    return SetFileInformationByHandle(h, FileDispositionInfo, &remove, sizeof remove) != 0;
}

QString busyMessage(const LockInfo& info, const QString& path)
{
    if (!info.valid)
        return QStringLiteral("The KOVA List state folder is in use by another copy of KOVA List. "
                              "Close that program, or let it finish, and try again. (Lock file: %1)")
            .arg(QDir::toNativeSeparators(path));
    return QStringLiteral("The KOVA List state folder is in use by %1 (process %2 on %3). "
                          "Close that program, or let it finish, and try again. (Lock file: %4)")
        .arg(info.app.isEmpty() ? QStringLiteral("another copy of KOVA List") : info.app)
        .arg(info.pid)
        .arg(info.host.isEmpty() ? QStringLiteral("this computer") : info.host, QDir::toNativeSeparators(path));
}

// The holder's lines while it holds the file open (shared for reading). The holder may delete the
// file, so a reader that does not share deleting is refused by Windows.
LockInfo heldInfo(const QString& path)
{
    const HANDLE h = CreateFileW(native(path).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    const LockInfo info = readInfo(h);
    CloseHandle(h);
    return info;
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

// fd: the file opened by openFree, so nobody holds it; what is left to judge is what it says.
StateLock::Holder StateLock::judge(int fd, QString* message) const
{
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    const LockInfo info = readInfo(h);
    if (info.valid) {
        // A holder on another computer (a shared folder) cannot be seen from here.
        if (info.host.isEmpty() || info.host == QSysInfo::machineHostName())
            return Holder::Gone;
        if (message)
            *message = busyMessage(info, m_path);
        return Holder::Running;
    }
    if (ageMs(h) > kEmptyLockAgeMs)
        return Holder::Gone;
    if (message)
        *message = busyMessage(info, m_path);
    return Holder::Unknown;
}

bool StateLock::removeLeftBehind()
{
    const HANDLE h = openFree(m_path);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return true;  // gone meanwhile: try again
        if (error == ERROR_SHARING_VIOLATION)
            m_message = busyMessage(heldInfo(m_path), m_path);
        else
            m_message = createError(m_path, errnoOf(error));
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY);
    bool again = false;
    // Deleted through the handle judged: a file another copy made meanwhile is not touched.
    if (judge(fd, &m_message) == Holder::Gone)
        again = deleteOpened(h);
    _close(fd);
    return again;
}

bool StateLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    m_message.clear();
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Written by this process alone and deletable by it; others may only read who holds it.
        const HANDLE h = CreateFileW(native(m_path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_SHARING_VIOLATION) {
                m_message = createError(m_path, errnoOf(error));
                return false;
            }
            if (!removeLeftBehind())
                return false;
            continue;
        }
        const QByteArray content = QByteArray::number(qint64(GetCurrentProcessId())) + '\n' + programName().toUtf8()
            + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
        if (const int error = writeAll(h, content); error != 0) {
            // A lock file without its holder's name would block every later start.
            deleteOpened(h);
            CloseHandle(h);
            m_message = createError(m_path, error);
            return false;
        }
        m_fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR);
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
    const HANDLE h = openFree(m_path);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY);
    const bool gone = judge(fd, nullptr) == Holder::Gone;
    _close(fd);
    return gone;
}

void StateLock::unlock()
{
    if (m_fd < 0)
        return;
    // Through the own handle: only the own file goes.
    deleteOpened(reinterpret_cast<HANDLE>(_get_osfhandle(m_fd)));
    _close(m_fd);
    m_fd = -1;
}
