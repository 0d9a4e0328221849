#include "device/CameraBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {

constexpr auto kOwnerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr auto kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Each missing level made owner-only; levels already there are left as they are.
bool makeFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    if (!makeFolder(info.absolutePath()))
        return false;
    return QDir().mkdir(path, kOwnerOnlyFolder) || QFileInfo(path).isDir();
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !file.setPermissions(kOwnerOnlyFile)
        || file.write(bytes) != bytes.size() || !file.flush()) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    file.close();
    return true;
}

// Copies sort by their time; copies made in the same second by their number.
bool olderCopy(const QString& a, const QString& b)
{
    const QString ta = a.left(15);
    const QString tb = b.left(15);
    if (ta != tb)
        return ta < tb;
    return a.mid(16).toInt() < b.mid(16).toInt();
}

}  // namespace

QString CameraFolderName(const QString& host)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = host.toLower().toUtf8();
    QString out;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const bool keep
            = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || (c == '.' && i > 0);
        if (keep)
            out += QLatin1Char(static_cast<char>(c));
        else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0x0F]);
        }
    }
    // An empty host name still gets a folder of its own, never the parent.
    return out.isEmpty() ? QStringLiteral("%") : out;
}

QString CameraCopiesRoot(const QString& stateFolder)
{
    return QDir::cleanPath(stateFolder) + QStringLiteral("/backup/cameras");
}

QString CameraCopiesFolder(const QString& stateFolder, const QString& host)
{
    return CameraCopiesRoot(stateFolder) + u'/' + CameraFolderName(host);
}

bool IsCameraCopyName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{8}-\\d{6}(-\\d{1,4})?$"));
    return pattern.match(name).hasMatch();
}

QStringList CameraCopies(const QString& stateFolder, const QString& host)
{
    QStringList names;
    const QDir dir(CameraCopiesFolder(stateFolder, host));
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (IsCameraCopyName(name))
            names.append(name);
    std::sort(names.begin(), names.end(), olderCopy);
    return names;
}

QString KeepCameraCopy(
    const QString& stateFolder, const QString& host, const DeviceFiles& files, const QDateTime& now, QString* error)
{
    const QString folder = CameraCopiesFolder(stateFolder, host);
    if (!makeFolder(folder)) {
        setError(error, QStringLiteral("cannot make the folder %1").arg(folder));
        return {};
    }
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stamp;
    for (int n = 2; QFileInfo::exists(folder + u'/' + name); ++n) {
        if (n > 9999) {
            setError(error, QStringLiteral("too many copies made in the same second in %1").arg(folder));
            return {};
        }
        name = stamp + u'-' + QString::number(n);
    }
    // Written aside and renamed when whole, so a copy that broke off is never taken for one.
    const QString partial = folder + QStringLiteral("/.partial-") + name;
    QDir(partial).removeRecursively();
    if (!QDir().mkdir(partial, kOwnerOnlyFolder)) {
        setError(error, QStringLiteral("cannot make the folder %1").arg(partial));
        return {};
    }
    for (size_t p = 0; p < files.size(); ++p) {
        if (!writeFile(partial + u'/' + QLatin1String(DeviceListFiles[p]), files[p], error)) {
            QDir(partial).removeRecursively();
            return {};
        }
    }
    if (!QDir().rename(partial, folder + u'/' + name)) {
        QDir(partial).removeRecursively();
        setError(error, QStringLiteral("cannot rename %1 to %2").arg(partial, name));
        return {};
    }
    QStringList copies = CameraCopies(stateFolder, host);
    while (copies.size() > kKeptCameraCopies)
        QDir(folder + u'/' + copies.takeFirst()).removeRecursively();
    return name;
}

bool ReadCameraCopy(
    const QString& stateFolder, const QString& host, const QString& name, DeviceFiles& files, QString* error)
{
    if (!IsCameraCopyName(name)) {
        setError(error, QStringLiteral("'%1' is not the name of a kept copy (yyyyMMdd-HHmmss)").arg(name));
        return false;
    }
    const QString folder = CameraCopiesFolder(stateFolder, host) + u'/' + name;
    if (!QFileInfo(folder).isDir()) {
        setError(error, QStringLiteral("there is no kept copy %1 of %2").arg(name, host));
        return false;
    }
    DeviceFiles read;
    for (size_t p = 0; p < read.size(); ++p) {
        QFile file(folder + u'/' + QLatin1String(DeviceListFiles[p]));
        if (!file.open(QIODevice::ReadOnly)) {
            setError(error, QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
            return false;
        }
        read[p] = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            setError(error, QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
            return false;
        }
    }
    files = std::move(read);
    return true;
}

std::array<QStringList, kDevicePageCount> CameraCopyLines(const DeviceFiles& files)
{
    std::array<QStringList, kDevicePageCount> lines;
    for (size_t p = 0; p < files.size(); ++p) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(files[p]);
        if (utf8.hasError())
            text = QString::fromLatin1(files[p]);
        lines[p] = DeviceFormat::SplitLines(text);
    }
    return lines;
}
