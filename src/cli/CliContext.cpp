/*
 * Helpers shared by the command functions: usage errors, the state folder, loading and saving the
 * Workspace, parsing option values, picking devices and opening the state for a change.
 * openForChange runs its steps in a fixed order: create the folder, check its permissions, take
 * the lock, then load the state. Because of that order, no other copy can change the files between
 * this run's read and its write. The value parsers return nullopt for bad input; only
 * maxTimeOption prints a usage message itself.
 */
#include "cli/CliContext.h"

#include "about/UVersionInfo.h"
#include "cli/CliArgs.h"
#include "cli/DevicePool.h"
#include "device/DeviceFormat.h"
#include "device/DeviceTransfer.h"
#include "device/HttpClient.h"
#include "lists/HostInfo.h"
#include "lists/ListStore.h"
#include "storage/ListFiles.h"
#include "storage/StateLock.h"
#include "storage/Workspace.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

namespace KovaCli {

// Returns ExitUsage so a caller can return it directly. With command "send" the hint reads "Try
// 'kova-list-cli send --help'."; with no command it reads "Try 'kova-list-cli --help'.".
int usageError(Output& out, const QString& text, const QString& command)
{
    out.message(text);
    out.message(QStringLiteral("Try '%1 %2--help'.").arg(kProgram, command.isEmpty() ? QString() : command + u' '));
    return ExitUsage;
}

QString stateFolder(const CliArgs& args)
{
    // A --state-dir value is resolved against the current directory and ends with a slash.
    if (args.values.contains(QStringLiteral("state-dir")))
        return QDir(args.value(QStringLiteral("state-dir"))).absolutePath() + u'/';
    return Workspace::DefaultStateFolder();
}

// The folder a changing command writes to; made private to the owner, as the default one is.
bool ensureFolder(const QString& folder, Output& out)
{
    QDir dir(folder);
    // An existing folder is accepted without touching its permissions; openForChange checks them
    // next with StateFolderProblem.
    if (dir.exists())
        return true;
    // mkpath makes the parents with default permissions, and mkdir then makes only the last level
    // with owner-only rights. mkdir returns false if that folder appeared in between, which ends
    // in the message below.
    const QString parent = QFileInfo(dir.absolutePath()).absolutePath();
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (QDir().mkpath(parent) && QDir().mkdir(dir.absolutePath(), ownerOnly))
        return true;
    out.message(QStringLiteral("The state folder %1 cannot be created.").arg(folder));
    return false;
}

// Loads the state; anything that could not be read stops the command, so nothing incomplete is
// sent to a device or written back over the files.
bool loadState(Workspace& workspace, Output& out, StateLoad how)
{
    // A folder with a permission problem stops the load before any file is read.
    if (const QString problem = Workspace::StateFolderProblem(workspace.stateFolder()); !problem.isEmpty()) {
        out.message(problem);
        return false;
    }
    const QStringList messages
        = how == StateLoad::Everything ? workspace.load() : workspace.loadSettingsAndCheckLists();
    for (const QString& m : messages)
        out.message(m);
    // Said, but no stop: the devices concerned fail with no-password, the others are served.
    if (const QString notice = workspace.keyringNotice(); !notice.isEmpty())
        out.message(notice);
    // Success depends only on the load messages; the keyring notice alone does not fail the load.
    if (!messages.isEmpty())
        out.message(QStringLiteral("The state in %1 could not be read completely; nothing was done.")
                        .arg(workspace.stateFolder()));
    return messages.isEmpty();
}

// Every save message is printed; any message at all makes the result ExitFailed.
int saveState(Workspace& workspace, Output& out)
{
    const QStringList messages = workspace.save();
    for (const QString& m : messages)
        out.message(m);
    return messages.isEmpty() ? ExitOk : ExitFailed;
}

std::optional<int> parseInt(const QString& text, int min, int max)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    // Bounds are inclusive, and a bad value gets no message here. parseInt("4", 1, 256) gives 4;
    // "0" or "x" gives nullopt.
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

int listPage(const QString& name)
{
    // Compared ignoring case against kListNames: "White" gives 1, an unknown name gives -1.
    for (int page = 0; page < 4; ++page)
        if (name.compare(QLatin1String(kListNames[page]), Qt::CaseInsensitive) == 0)
            return page;
    return -1;
}

std::optional<QChar> parseChoice(const QString& text, const QString& choices)
{
    QString t = text;
    // The words tab and space, and the two-character text \t, stand for characters awkward on a
    // command line. The result must then be one character among choices: with kSeparators, "tab"
    // gives a tab, ";" gives ';', and ";;" gives nullopt.
    if (t.compare(QLatin1String("tab"), Qt::CaseInsensitive) == 0 || t == QLatin1String("\\t"))
        t = QStringLiteral("\t");
    else if (t.compare(QLatin1String("space"), Qt::CaseInsensitive) == 0)
        t = QStringLiteral(" ");
    if (t.size() == 1 && choices.contains(t[0]))
        return t[0];
    return std::nullopt;
}

// The named devices (host names compared ignoring letter case) in device-list order, as the
// window serves its selected rows; all of them when no name is given. False when a name is unknown.
bool pickDevices(const Workspace& workspace, const Context& c, std::vector<THostInfo>& devices)
{
    const ListStore& hosts = workspace.hosts();
    const QStringList& names = c.words;
    Output& out = c.out;
    // The flags start all true when no names are given, so every device is picked; otherwise only
    // the named rows are set. Marking rows keeps device-list order whatever the order of the
    // names, and a name given twice picks its row once.
    std::vector<bool> picked(static_cast<size_t>(hosts.count()), names.isEmpty());
    bool known = true;
    for (const QString& name : names) {
        const int row = hosts.findItem(name, 0);
        // Each unknown name is reported before the function returns false, not just the first one.
        if (row < 0) {
            out.message(
                QStringLiteral("Unknown device: %1 (not in the device list, see '%2 devices')").arg(name, kProgram));
            known = false;
        } else {
            picked[static_cast<size_t>(row)] = true;
        }
    }
    if (!known)
        return false;
    for (int row = 0; row < hosts.count(); ++row)
        if (picked[static_cast<size_t>(row)])
            devices.push_back(workspace.device(row));
    // --ca-file stands in for the window's setting for this run.
    if (c.args.values.contains(QStringLiteral("ca-file")))
        for (THostInfo& d : devices)
            d.caFile = c.args.value(QStringLiteral("ca-file"));
    return true;
}

std::optional<int> parallelOption(const Context& c)
{
    // Without --parallel one device is served at a time; a value outside 1 to kMaxParallel gives
    // nullopt with no message.
    if (!c.args.values.contains(QStringLiteral("parallel")))
        return 1;
    return parseInt(c.args.value(QStringLiteral("parallel")), 1, kMaxParallel);
}

std::optional<std::chrono::milliseconds> maxTimeOption(Context& c, const QString& command)
{
    if (!c.args.values.contains(QStringLiteral("max-time")))
        return std::chrono::milliseconds(0);
    bool ok = false;
    const double seconds = c.args.value(QStringLiteral("max-time")).toDouble(&ok);
    // Written as !(seconds > 0) so a NaN value is refused too.
    if (!ok || !(seconds > 0) || seconds > 86400) {
        usageError(c.out, QStringLiteral("--max-time needs a number of seconds above 0, at most 86400"), command);
        return std::nullopt;
    }
    // Rounded to whole milliseconds with a floor of 1, so a tiny positive value never becomes the
    // zero that means no limit. For example 2.5 gives 2500 ms and 0.0001 gives 1 ms.
    return std::chrono::milliseconds(qMax<qint64>(1, qRound64(seconds * 1000)));
}

QString lines(QString text)
{
    // Each carriage return becomes a line feed, so "a\r\nb" turns into "a\n\nb".
    text.replace(u'\r', u'\n');
    return text;
}

// Defined here, where StateLock and Workspace are complete types, because destroying a unique_ptr
// needs the full type.
LockedState::LockedState() = default;
LockedState::LockedState(LockedState&&) noexcept = default;
LockedState::~LockedState() = default;

LockedState openForChange(const Context& c, StateLoad how)
{
    // s.status tells the caller whether to go on. It is ExitFailed when the folder cannot be made
    // or the lock is held elsewhere, ExitUsage for a permission problem or unreadable state, and
    // ExitOk otherwise.
    LockedState s;
    const QString folder = stateFolder(c.args);
    if (!ensureFolder(folder, c.out)) {
        s.status = ExitFailed;
        return s;
    }
    // Nothing, not even the lock file, goes into a folder others could tamper with.
    if (const QString problem = Workspace::StateFolderProblem(folder); !problem.isEmpty()) {
        c.out.message(problem);
        s.status = ExitUsage;
        return s;
    }
    // The lock is taken before the Workspace is loaded, so the state read is the state this run
    // later writes back.
    s.lock = std::make_unique<StateLock>(folder);
    if (!s.lock->tryLock()) {
        c.out.message(s.lock->message());
        s.status = ExitFailed;
        return s;
    }
    s.workspace = std::make_unique<Workspace>(folder);
    // On a failed load the lock and the Workspace stay in the returned value; only status says to
    // stop.
    if (!loadState(*s.workspace, c.out, how))
        s.status = ExitUsage;
    return s;
}

}  // namespace KovaCli
