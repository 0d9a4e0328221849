#include "storage/KeptCopies.h"

#include "lists/LocalClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#ifdef _WIN32
#include "storage/PlatformWin.h"
#else
#include <unistd.h>
#endif

namespace {

std::mutex g_mutex;
QStringList g_folders;

QString cleanFolder(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

bool registered(const QString& path)
{
    const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    std::lock_guard lock(g_mutex);
    return g_folders.contains(folder);
}

bool makeLink(const QString& target, const QString& link)
{
#ifdef _WIN32
    return PlatformWin::MakeHardLink(target, link);
#else
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
#endif
}

constexpr auto kOwnerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr auto kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

void KeepPreviousVersionsIn(const QString& folder)
{
    const QString clean = cleanFolder(folder);
    std::lock_guard lock(g_mutex);
    if (!g_folders.contains(clean))
        g_folders.append(clean);
}

QString KeptCopiesFolder(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absolutePath()) + QStringLiteral("/backup");
}

bool KeepsPreviousVersionOf(const QString& path)
{
    return registered(path) && QFileInfo(path).isFile();
}

QString KeepPreviousVersion(const QString& path, bool unchanged)
{
    if (unchanged || !KeepsPreviousVersionOf(path))
        return {};
    const QString folder = KeptCopiesFolder(path);
    QDir dir(folder);
    // Another save (a thread or process) may make the folder at the same moment.
    if (!dir.exists() && !QDir().mkdir(folder, kOwnerOnlyFolder) && !QFileInfo(folder).isDir())
        return {};
    const QString stamp = LocalNow().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString base = folder + u'/' + QFileInfo(path).fileName() + u'.' + stamp;
    QString kept = base;
    for (int i = 2; QFileInfo::exists(kept); ++i)
        kept = base + u'-' + QString::number(i);
    // A link keeps the old version without copying it: the replace only renames a new file over
    // the name, so the old content stays reachable from here.
    if (makeLink(path, kept))
        return kept;
    if (QFile::copy(path, kept)) {
        QFile::setPermissions(kept, kOwnerOnlyFile);
        return kept;
    }
    return {};
}

void DropKeptVersion(const QString& kept)
{
    if (!kept.isEmpty())
        QFile::remove(kept);
}

QStringList KeptVersions(const QString& path)
{
    QDir dir(KeptCopiesFolder(path));
    const QString name = QFileInfo(path).fileName();
    QStringList out;
    // The time stamp after the name sorts in time order.
    const QStringList entries = dir.entryList({name + QStringLiteral(".2*")}, QDir::Files, QDir::Name);
    for (const QString& e : entries)
        out.append(dir.filePath(e));
    return out;
}

void FinishKeptVersion(const QString& path, const QString& kept)
{
    if (kept.isEmpty())
        return;
    // Only now the link is the old content alone; the live file keeps its own permissions.
    QFile::setPermissions(kept, kOwnerOnlyFile);
    const QStringList versions = KeptVersions(path);
    for (qsizetype i = 0; i + kKeptGenerations < versions.size(); ++i)
        QFile::remove(versions[i]);
}
