#pragma once
// Small helpers of the file storage tests: raw file bytes, a file size limit that makes
// writes fail at the operating-system level (works for every user, root included).

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <string>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <sys/stat.h>

namespace filestest {

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline unsigned modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777u;
}

inline std::string show(const QByteArray& bytes)
{
    return bytes.toPercentEncoding(" ;\"=[]_-.").toStdString();
}

#ifndef _WIN32
// While alive, no file of this process can grow beyond limit bytes (writes fail with EFBIG).
// Windows has no such limit: the tests that need one are Linux's.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = m_old;
        r.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
#endif

}  // namespace filestest
