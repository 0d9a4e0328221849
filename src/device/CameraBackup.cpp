/*
 * Keeps copies of each camera's device files under the state folder's backup/cameras, one folder
 * per host with one subfolder per copy, named by its local time stamp. A copy is first written
 * into a .partial- folder tagged with the process id and a sequence number, then renamed to its
 * stamp, or to stamp-2, stamp-3 and so on when the name is taken. Partial folders whose writing
 * process is gone count as stale and are removed. After each copy a camera keeps at most
 * kKeptCameraCopies, and PruneCameraCopies applies age and size limits across all cameras, always
 * sparing each camera's newest copy. Usage counts and their text tell what is kept and how much
 * belongs to hosts no longer listed.
 */
#include "device/CameraBackup.h"

#include "lists/LocalClock.h"
#include "storage/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// These are the masks passed to mkdir and setPermissions, so folders and files are made for the
// owner alone.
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
    // Recurses on the parent first, so a missing a/b/c makes a, then b, then c; an existing folder
    // stops the recursion.
    if (!makeFolder(info.absolutePath()))
        return false;
    // A mkdir that lost a race to another thread or process still counts as success when the
    // folder now exists.
    return QDir().mkdir(path, kOwnerOnlyFolder) || QFileInfo(path).isDir();
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QFile file(path);
    // NewOnly refuses a file that is already there, and the permissions are set before any byte is
    // written.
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
    // The first 15 characters are the yyyyMMdd-HHmmss stamp, which compares as text in time order.
    // After it comes the number, so stamp-10 sorts after stamp-9. A plain stamp has empty text
    // there, which gives 0, so it comes first.
    const QString ta = a.left(15);
    const QString tb = b.left(15);
    if (ta != tb)
        return ta < tb;
    return a.mid(16).toInt() < b.mid(16).toInt();
}

// When a copy was made, read from its name ("yyyyMMdd-HHmmss..."); invalid for another name.
QDateTime copyTime(const QString& name)
{
    // Position 8 must be the dash between the date and the time.
    if (name.size() < 15 || name.at(8) != u'-')
        return {};
    const QDate date = QDate::fromString(name.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(name.mid(9, 6), QStringLiteral("HHmmss"));
    if (!date.isValid() || !time.isValid())
        return {};
    // The time is built through LocalDateTime, like the age limit it is compared with in the
    // prune.
    return LocalDateTime(date, time);
}

const QString kPartialPrefix = QStringLiteral(".partial-");

// A file, a link or a folder with what is in it; a link is removed, never followed.
bool removeEntry(const QString& path)
{
    const QFileInfo info(path);
    // isSymLink is checked before isDir, so a link to a folder is removed as a link and its target
    // is left alone.
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path);
    return QDir(path).removeRecursively();
}

// The names of a folder's kept copies (real folders, not links), oldest first.
QStringList copiesIn(const QString& cameraFolder)
{
    QStringList names;
    const QDir dir(cameraFolder);
    // Hidden and system entries are listed too; only names that fit the copy pattern are kept, so
    // partial folders are skipped.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (!info.isSymLink() && IsCameraCopyName(info.fileName()))
            names.append(info.fileName());
    std::sort(names.begin(), names.end(), olderCopy);
    return names;
}

// The process that writes a partial folder, from its name; 0 for a name without one.
qint64 partialOwner(const QString& name)
{
    // A partial's name is .partial-PID-N-stamp, and the text before the first dash after the
    // prefix is the process id. Text that does not parse, or that gives 0 or less, yields 0.
    const QString rest = name.mid(kPartialPrefix.size());
    const qsizetype dash = rest.indexOf(u'-');
    bool ok = false;
    const qint64 pid = rest.left(dash).toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

bool processAlive(qint64 pid)
{
#ifdef _WIN32
    // A value beyond the DWORD range cannot be a process id.
    if (pid <= 0 || pid > std::numeric_limits<DWORD>::max())
        return false;
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    // Access denied means the process exists under someone else, so it is taken as alive.
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    // A zero wait that times out means the process has not ended.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 only checks for the process; EPERM means it exists under another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

QStringList stalePartials(const QString& cameraFolder)
{
    QStringList stale;
    const QDir dir(cameraFolder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(kPartialPrefix))
            continue;
        // An owner of 0 is never alive, so a partial without a readable id always counts as stale.
        const qint64 owner = partialOwner(name);
        // Ours may be under way on another thread; another program's while that program runs.
        if (owner == ::getpid() || processAlive(owner))
            continue;
        stale.append(name);
    }
    return stale;
}

qint64 copyBytes(const QString& copyFolder)
{
    // Only files directly inside the copy are counted; links and subfolders are left out.
    qint64 bytes = 0;
    for (const QFileInfo& info :
        QDir(copyFolder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (!info.isSymLink())
            bytes += info.size();
    return bytes;
}

// The camera folders under the root (real folders, not links).
QStringList cameraFolders(const QString& stateFolder)
{
    QStringList names;
    for (const QFileInfo& info : QDir(CameraCopiesRoot(stateFolder))
                                     .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (!info.isSymLink())
            names.append(info.fileName());
    names.sort();
    return names;
}

QString megabytes(qint64 bytes)
{
    // For example, 1572864 bytes gives "1.5 MB".
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

}  // namespace

QString CameraFolderName(const QString& host)
{
    // Lowercased UTF-8 keeps letters, digits, '-', '_' and any '.' that is not first; every other
    // byte, '%' included, becomes %XX in upper-case hex. For example, "Cam 1" gives "cam%201".
    // Since a leading '.' is escaped, no name is hidden or "..".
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
    // cleanPath drops a trailing slash and doubled separators before the fixed subpath is added.
    return QDir::cleanPath(stateFolder) + QStringLiteral("/backup/cameras");
}

QString CameraCopiesFolder(const QString& stateFolder, const QString& host)
{
    return CameraCopiesRoot(stateFolder) + u'/' + CameraFolderName(host);
}

bool IsCameraCopyName(const QString& name)
{
    // Eight digits, a dash and six digits, then optionally a dash and 1 to 4 digits, which covers
    // the numbers 2 to 9999 that the rename loop gives.
    static const QRegularExpression pattern(QStringLiteral("^\\d{8}-\\d{6}(-\\d{1,4})?$"));
    return pattern.match(name).hasMatch();
}

QStringList CameraCopies(const QString& stateFolder, const QString& host)
{
    return copiesIn(CameraCopiesFolder(stateFolder, host));
}

QStringList RemoveStalePartialCopies(const QString& cameraFolder)
{
    QStringList removed;
    // Only the names actually removed are returned.
    for (const QString& name : stalePartials(cameraFolder))
        if (removeEntry(cameraFolder + u'/' + name))
            removed.append(name);
    return removed;
}

QString KeepCameraCopy(
    const QString& stateFolder, const QString& host, const DeviceFiles& files, const QDateTime& now, QString* error)
{
    const QString folder = CameraCopiesFolder(stateFolder, host);
    if (!makeFolder(folder)) {
        setError(error, QStringLiteral("cannot make the folder %1").arg(folder));
        return {};
    }
    // This camera's stale partials are cleared before a new one is written.
    RemoveStalePartialCopies(folder);
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Written aside and renamed when whole, so a copy that broke off is never taken for one. The
    // process id (and a number for this process's threads) keeps two writers apart, and tells the
    // next send whether the writer is gone.
    static std::atomic<int> sequence{0};
    const QString partial = folder + u'/' + kPartialPrefix + QString::number(::getpid()) + u'-'
        + QString::number(++sequence) + u'-' + stamp;
    // Clears any leftover entry of the same name, because mkdir fails when the name is already
    // taken.
    removeEntry(partial);
    if (!QDir().mkdir(partial, kOwnerOnlyFolder)) {
        setError(error, QStringLiteral("cannot make the folder %1").arg(partial));
        return {};
    }
    // One file per device list, named from DeviceListFiles at the same index; the first failure
    // removes the whole partial, so no half copy stays.
    for (size_t p = 0; p < files.size(); ++p) {
        if (!writeFile(partial + u'/' + QLatin1String(DeviceListFiles[p]), files[p], error)) {
            removeEntry(partial);
            return {};
        }
    }
    // A name another program took in the meantime is passed over: a rename never replaces a copy.
    QString name = stamp;
    for (int n = 2;; ++n) {
        const QString target = folder + u'/' + name;
        // The exists test keeps the rename from landing on a copy that is already there.
        if (!QFileInfo::exists(target) && QDir().rename(partial, target))
            break;
        // The rename failed while the target is still free, so this is a real error and not a
        // taken name.
        if (!QFileInfo::exists(target)) {
            removeEntry(partial);
            setError(error, QStringLiteral("cannot rename %1 to %2").arg(partial, name));
            return {};
        }
        // The names tried run from stamp and stamp-2 up to stamp-9999; only when stamp-9999 is
        // also taken does this give up.
        if (n > 9999) {
            removeEntry(partial);
            setError(error, QStringLiteral("too many copies made in the same second in %1").arg(folder));
            return {};
        }
        name = stamp + u'-' + QString::number(n);
    }
    // After the rename, the oldest copies go until kKeptCameraCopies remain. A removal that fails
    // still shrinks the list, so the loop ends.
    QStringList copies = CameraCopies(stateFolder, host);
    while (copies.size() > kKeptCameraCopies)
        removeEntry(folder + u'/' + copies.takeFirst());
    return name;
}

CameraCopyUsage CameraCopiesUsage(const QString& stateFolder, const QStringList& hosts)
{
    // Hosts are turned into folder names so they compare directly with the folders on disk.
    QStringList listed;
    for (const QString& host : hosts)
        listed.append(CameraFolderName(host));
    CameraCopyUsage usage;
    const QString root = CameraCopiesRoot(stateFolder);
    for (const QString& camera : cameraFolders(stateFolder)) {
        qint64 bytes = 0;
        const QStringList copies = copiesIn(root + u'/' + camera);
        for (const QString& copy : copies)
            bytes += copyBytes(root + u'/' + camera + u'/' + copy);
        // A camera folder without a single copy (only partials, or nothing) is not counted at all.
        if (copies.isEmpty())
            continue;
        usage.bytes += bytes;
        usage.copies += static_cast<int>(copies.size());
        ++usage.cameras;
        if (!listed.contains(camera)) {
            ++usage.unlistedCameras;
            usage.unlistedBytes += bytes;
        }
    }
    return usage;
}

QString DescribeCameraCopyUsage(const CameraCopyUsage& usage)
{
    // For example: "3 copies of 2 cameras, 1.5 MB (1 camera no longer in the device list: 0.5
    // MB)".
    QString text = QStringLiteral("%1 %2 of %3 %4, %5")
                       .arg(usage.copies)
                       .arg(QLatin1String(usage.copies == 1 ? "copy" : "copies"))
                       .arg(usage.cameras)
                       .arg(QLatin1String(usage.cameras == 1 ? "camera" : "cameras"), megabytes(usage.bytes));
    if (usage.unlistedCameras > 0)
        text += QStringLiteral(" (%1 %2 no longer in the device list: %3)")
                    .arg(usage.unlistedCameras)
                    .arg(QLatin1String(usage.unlistedCameras == 1 ? "camera" : "cameras"),
                        megabytes(usage.unlistedBytes));
    return text;
}

CameraCopyPrune PruneCameraCopies(
    const QString& stateFolder, const CameraCopyLimits& limits, const QDateTime& now, bool dryRun)
{
    // One prune at a time in this process: parallel sends each prune after keeping.
    static std::mutex running;
    std::lock_guard lock(running);

    struct Copy {
        QString camera;
        QString name;
        qint64 bytes = 0;
        bool newest = false;
        QString why;
    };
    CameraCopyPrune result;
    const QString root = CameraCopiesRoot(stateFolder);
    // The copies of all cameras go into one list, so the limits apply across cameras, not per
    // camera.
    std::vector<Copy> all;
    for (const QString& camera : cameraFolders(stateFolder)) {
        const QString folder = root + u'/' + camera;
        for (const QString& partial : stalePartials(folder)) {
            if (dryRun || removeEntry(folder + u'/' + partial))
                result.partials.append(camera + u'/' + partial);
            else
                result.errors.append(QStringLiteral("cannot remove %1/%2").arg(folder, partial));
        }
        const QStringList copies = copiesIn(folder);
        for (qsizetype i = 0; i < copies.size(); ++i)
            all.push_back({camera, copies[i], copyBytes(folder + u'/' + copies[i]), i == copies.size() - 1, {}});
    }
    // A stable sort on names alone: copies with equal stamps from different cameras keep the
    // sorted camera order.
    std::stable_sort(all.begin(), all.end(), [](const Copy& a, const Copy& b) { return olderCopy(a.name, b.name); });
    for (const Copy& c : all)
        result.bytesBefore += c.bytes;

    // total follows the bytes that would remain once every copy marked so far is gone.
    qint64 total = result.bytesBefore;
    if (limits.maxDays > 0) {
        // Made through the one local clock: prunes run on the threads of a parallel send.
        const QDateTime oldest = LocalDateTime(now.date().addDays(-limits.maxDays), now.time());
        for (Copy& c : all) {
            const QDateTime made = copyTime(c.name);
            // A name without a readable time is never removed for age.
            if (!c.newest && made.isValid() && made < oldest) {
                c.why = QStringLiteral("older than %1 days").arg(limits.maxDays);
                total -= c.bytes;
            }
        }
    }
    // A maxBytes of -1 turns the size cap off. Copies go oldest first until the total fits, and
    // copies already marked for age are not counted twice. For example, with 10 MB in total, a 6
    // MB cap and older copies of 3 MB and 2 MB, both go and 5 MB remains.
    if (limits.maxBytes >= 0) {
        for (Copy& c : all) {
            if (total <= limits.maxBytes)
                break;
            if (c.newest || !c.why.isEmpty())
                continue;
            c.why = QStringLiteral("over the size cap of %1").arg(megabytes(limits.maxBytes));
            total -= c.bytes;
        }
    }
    // bytesAfter falls only by the copies actually removed, or by those a dry run would remove.
    result.bytesAfter = result.bytesBefore;
    for (const Copy& c : all) {
        if (c.why.isEmpty())
            continue;
        const QString path = root + u'/' + c.camera + u'/' + c.name;
        // A dry run lists what would go without touching the disk; a copy that fails to be removed
        // stays out of removed and its bytes stay counted.
        if (!dryRun && !removeEntry(path)) {
            result.errors.append(QStringLiteral("cannot remove %1").arg(path));
            continue;
        }
        result.removed.push_back({c.camera, c.name, c.bytes, c.why});
        result.bytesAfter -= c.bytes;
    }
    return result;
}

std::function<bool(const THostInfo& device, const DeviceFiles& files, QString* error)> KeepCopiesWithin(
    const QString& stateFolder, const CameraCopyLimits& limits)
{
    // The folder and limits are captured by value, so the returned function does not depend on the
    // caller's variables.
    return [stateFolder, limits](const THostInfo& d, const DeviceFiles& files, QString* error) {
        // One time serves both the copy's name and the prune's age limit.
        const QDateTime now = LocalNow();
        if (KeepCameraCopy(stateFolder, d.hostname, files, now, error).isEmpty())
            return false;
        // The copy just made is its camera's newest and stays; a copy that cannot be removed now
        // is tried again by the next send.
        PruneCameraCopies(stateFolder, limits, now);
        return true;
    };
}

CameraCopyLimits CameraCopyLimitsOf(const TOptions& options)
{
    CameraCopyLimits limits;
    // Megabytes become bytes by shifting 20 bits, so 100 gives 104857600; 0 or less gives -1,
    // which means no size cap.
    limits.maxBytes = options.cameraCopiesMaxMB > 0 ? qint64(options.cameraCopiesMaxMB) << 20 : -1;
    // A value of 0 or less means no age limit, since the prune checks maxDays > 0.
    limits.maxDays = options.cameraCopiesMaxDays;
    return limits;
}
