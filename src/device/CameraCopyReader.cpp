#include "device/CameraBackup.h"

#include "device/Utf8Bytes.h"
#include "storage/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

// A kept copy read back for a restore: refused unless it is what a send kept, checked as lists.

namespace {

void setReadError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// A folder on the way to a copy must be a folder itself, not a link to one elsewhere.
bool realFolder(const QString& path)
{
#ifdef _WIN32
    return NonRegularFileKind(path, false) == QStringLiteral("a folder");
#else
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

// The bytes of a regular file, opened without following a link and without waiting on a FIFO.
bool readRegularFile(const QString& path, QByteArray& bytes, QString* error)
{
#ifdef _WIN32
    // Windows has no FIFO to wait on; a link or device is refused by what is at the path.
    if (!NonRegularFileKind(path, false).isEmpty()) {
        setError(error, QStringLiteral("%1 is not a regular file; the copy is not sent").arg(path));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return false;
    }
#else
    struct stat before {};
    if (::lstat(QFile::encodeName(path).constData(), &before) == 0 && !S_ISREG(before.st_mode)) {
        setReadError(error, QStringLiteral("%1 is not a regular file; the copy is not sent").arg(path));
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setReadError(error, QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setReadError(error, QStringLiteral("%1 is not a regular file; the copy is not sent").arg(path));
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setReadError(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return false;
    }
#endif
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setReadError(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

}  // namespace

bool ReadCameraCopy(
    const QString& stateFolder, const QString& host, const QString& name, DeviceFiles& files, QString* error)
{
    if (!IsCameraCopyName(name)) {
        setReadError(error, QStringLiteral("'%1' is not the name of a kept copy (yyyyMMdd-HHmmss)").arg(name));
        return false;
    }
    const QString cameraFolder = CameraCopiesFolder(stateFolder, host);
    const QString folder = cameraFolder + u'/' + name;
    if (!QFileInfo::exists(folder)) {
        setReadError(error, QStringLiteral("there is no kept copy %1 of %2").arg(name, host));
        return false;
    }
    // Every folder from the state folder's backup down is checked: a link could lead anywhere.
    for (const QString& path : {QDir::cleanPath(stateFolder) + QStringLiteral("/backup"), CameraCopiesRoot(stateFolder),
             cameraFolder, folder}) {
        if (!realFolder(path)) {
            setReadError(error, QStringLiteral("%1 is not a folder (a link?); the copy is not sent").arg(path));
            return false;
        }
    }
    DeviceFiles read;
    for (size_t p = 0; p < read.size(); ++p)
        if (!readRegularFile(folder + u'/' + QLatin1String(DeviceListFiles[p]), read[p], error))
            return false;
    files = std::move(read);
    return true;
}

namespace {

// The bytes as the text a send writes: UTF-8 when they are valid UTF-8, else ISO-8859-1.
QString copyText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

}  // namespace

bool CheckCameraCopy(const DeviceFiles& files, std::array<qsizetype, kDevicePageCount>& entries, QString* error)
{
    for (size_t p = 0; p < files.size(); ++p) {
        const QString file = QLatin1String(DeviceListFiles[p]);
        // A list file is text: a zero byte belongs to something else (a compressed or binary file).
        if (files[p].contains('\0')) {
            setReadError(error, QStringLiteral("%1 of the copy is not a list (it holds zero bytes)").arg(file));
            return false;
        }
        const QString text = copyText(files[p]);
        qsizetype lines = 0;
        ForEachTextLine(text, [&](QStringView line, qsizetype) { lines += line.trimmed().isEmpty() ? 0 : 1; });
        const ListRows rows = DeviceFormat::ParseDeviceText(static_cast<int>(p), text);
        entries[p] = static_cast<qsizetype>(rows.size());
        // A camera's file may hold a line the rules refuse, not a majority of them.
        if (entries[p] * 2 < lines) {
            setReadError(error,
                QStringLiteral("%1 of the copy does not read as a list (%2 of its %3 lines are entries)")
                    .arg(file)
                    .arg(entries[p])
                    .arg(lines));
            return false;
        }
    }
    return true;
}

std::array<QStringList, kDevicePageCount> CameraCopyLines(const DeviceFiles& files)
{
    std::array<QStringList, kDevicePageCount> lines;
    for (size_t p = 0; p < files.size(); ++p)
        lines[p] = DeviceFormat::SplitLines(copyText(files[p]));
    return lines;
}

QStringList RestoreCountLines(
    const std::array<qsizetype, kDevicePageCount>& copy, const std::array<int, kDevicePageCount>& camera)
{
    QStringList lines;
    for (size_t p = 0; p < copy.size(); ++p)
        lines.append(QStringLiteral("%1: %2 %3 in the copy, %4 on the camera now")
                         .arg(QLatin1String(DeviceListFiles[p]))
                         .arg(copy[p])
                         .arg(QLatin1String(copy[p] == 1 ? "entry" : "entries"))
                         .arg(camera[p]));
    return lines;
}
