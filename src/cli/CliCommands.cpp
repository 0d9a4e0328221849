#include "cli/CliCommands.h"

#include "about/UVersionInfo.h"
#include "cli/CliArgs.h"
#include "cli/DevicePool.h"
#include "device/DeviceFormat.h"
#include "device/DeviceTransfer.h"
#include "device/HttpClient.h"
#include "lists/AccessListModel.h"
#include "lists/HostInfo.h"
#include "storage/ListFiles.h"
#include "storage/StateLock.h"
#include "storage/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QFileDevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

namespace KovaCli {
namespace {

const QString kProgram = QStringLiteral("kova-list-cli");

// The import dialog's choices: separators ";", ",", tab, space; quotes '"' and "'".
const QString kSeparators = QStringLiteral(";,\t ");
const QString kQuotes = QStringLiteral("\"'");
constexpr int kMaxFirstLine = 999999;
constexpr int kMaxParallel = 256;

const char* const kListNames[4] = {"wiegand", "white", "black", "ignore"};
const char* const kListTitles[4] = {"Wiegand match list", "white list", "black list", "ignore list"};

// Output lines are whole and in order even when several devices finish at once.
class Output
{
public:
    Output(CliIo& io, bool json)
        : m_io(io)
        , m_json(json)
    {
    }

    bool json() const { return m_json; }

    void result(const QString& text) { write(m_io.out, text); }
    void object(const QJsonObject& object)
    {
        write(m_io.out, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    void message(const QString& text) { write(m_io.err, text); }

private:
    void write(std::ostream& stream, const QString& text)
    {
        std::lock_guard lock(m_mutex);
        const QByteArray bytes = text.toUtf8();
        stream.write(bytes.constData(), bytes.size());
        if (!text.endsWith(u'\n'))
            stream.put('\n');
        stream.flush();
    }

    CliIo& m_io;
    bool m_json;
    std::mutex m_mutex;
};

struct Context {
    CliArgs args;
    QStringList words;  // positional words after the command's own
    Output& out;
    CliIo& io;
};

struct Command {
    QString name;  // "devices add", "send", ...
    QSet<QString> options;
    QString usage;
    QString help;
    int (*run)(Context&);
};

int usageError(Output& out, const QString& text, const QString& command = {})
{
    out.message(text);
    out.message(QStringLiteral("Try '%1 %2--help'.").arg(kProgram, command.isEmpty() ? QString() : command + u' '));
    return ExitUsage;
}

QString stateFolder(const CliArgs& args)
{
    if (args.values.contains(QStringLiteral("state-dir")))
        return QDir(args.value(QStringLiteral("state-dir"))).absolutePath() + u'/';
    return Workspace::DefaultStateFolder();
}

// The folder a changing command writes to; made private to the owner, as the default one is.
bool ensureFolder(const QString& folder, Output& out)
{
    QDir dir(folder);
    if (dir.exists())
        return true;
    const QString parent = QFileInfo(dir.absolutePath()).absolutePath();
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (QDir().mkpath(parent) && QDir().mkdir(dir.absolutePath(), ownerOnly))
        return true;
    out.message(QStringLiteral("The state folder %1 cannot be created.").arg(folder));
    return false;
}

// Loads the state; anything that could not be read stops the command, so nothing incomplete is
// sent to a device or written back over the files.
bool loadState(Workspace& workspace, Output& out)
{
    const QStringList messages = workspace.load();
    for (const QString& m : messages)
        out.message(m);
    if (!messages.isEmpty())
        out.message(QStringLiteral("The state in %1 could not be read completely; nothing was done.")
                        .arg(workspace.stateFolder()));
    return messages.isEmpty();
}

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
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

int listPage(const QString& name)
{
    for (int page = 0; page < 4; ++page)
        if (name.compare(QLatin1String(kListNames[page]), Qt::CaseInsensitive) == 0)
            return page;
    return -1;
}

std::optional<QChar> parseChoice(const QString& text, const QString& choices)
{
    QString t = text;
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
bool pickDevices(const AccessListModel& hosts, const QStringList& names, std::vector<THostInfo>& devices, Output& out)
{
    std::vector<bool> picked(static_cast<size_t>(hosts.count()), names.isEmpty());
    bool known = true;
    for (const QString& name : names) {
        const int row = hosts.findItem(name, 0);
        if (row < 0) {
            out.message(QStringLiteral("Unknown device: %1 (not in the device list, see '%2 devices')").arg(name, kProgram));
            known = false;
        } else {
            picked[static_cast<size_t>(row)] = true;
        }
    }
    if (!known)
        return false;
    for (int row = 0; row < hosts.count(); ++row)
        if (picked[static_cast<size_t>(row)])
            devices.push_back(HostAt(hosts, row));
    return true;
}

std::optional<int> parallelOption(const Context& c)
{
    if (!c.args.values.contains(QStringLiteral("parallel")))
        return 1;
    return parseInt(c.args.value(QStringLiteral("parallel")), 1, kMaxParallel);
}

QString lines(QString text)
{
    text.replace(u'\r', u'\n');
    return text;
}

// devices ---------------------------------------------------------------------------------------

int runDevicesList(Context& c)
{
    if (!c.words.isEmpty())
        return usageError(c.out, QStringLiteral("Unexpected argument %1").arg(c.words.first()), QStringLiteral("devices"));
    Workspace workspace(stateFolder(c.args));
    if (!loadState(workspace, c.out))
        return ExitUsage;
    const AccessListModel& hosts = workspace.hosts();
    for (int row = 0; row < hosts.count(); ++row) {
        const THostInfo d = HostAt(hosts, row);
        if (c.out.json())
            c.out.object({{"type", "device"}, {"host", d.hostname}, {"user", d.username}});
        else
            c.out.result(d.hostname + u'\t' + d.username);
    }
    return ExitOk;
}

// A changing command holds the lock from before it reads the state until it has written it.
struct LockedState {
    std::unique_ptr<StateLock> lock;
    std::unique_ptr<Workspace> workspace;
    int status = ExitOk;
};

LockedState openForChange(const Context& c)
{
    LockedState s;
    const QString folder = stateFolder(c.args);
    if (!ensureFolder(folder, c.out)) {
        s.status = ExitFailed;
        return s;
    }
    s.lock = std::make_unique<StateLock>(folder);
    if (!s.lock->tryLock()) {
        c.out.message(s.lock->message());
        s.status = ExitFailed;
        return s;
    }
    s.workspace = std::make_unique<Workspace>(folder);
    if (!loadState(*s.workspace, c.out))
        s.status = ExitUsage;
    return s;
}

int runDevicesAdd(Context& c)
{
    if (c.words.size() != 1)
        return usageError(c.out, QStringLiteral("devices add needs exactly one HOST"), QStringLiteral("devices add"));
    const QString host = c.words.first();
    const QString user = c.args.value(QStringLiteral("user"));
    if (host.isEmpty())
        return usageError(c.out, QStringLiteral("The host name must not be empty"), QStringLiteral("devices add"));
    if (user.isEmpty())
        return usageError(c.out, QStringLiteral("devices add needs --user NAME"), QStringLiteral("devices add"));

    // Asked for before the lock is taken, so a person typing holds up no other copy.
    const std::optional<QString> password =
        c.io.readPassword ? c.io.readPassword(QStringLiteral("Password for %1 on %2: ").arg(user, host)) : std::nullopt;
    if (!password) {
        c.out.message(QStringLiteral("No password could be read from standard input."));
        return ExitUsage;
    }
    if (password->isEmpty()) {
        c.out.message(QStringLiteral("The password must not be empty."));
        return ExitUsage;
    }

    LockedState s = openForChange(c);
    if (s.status != ExitOk)
        return s.status;
    AccessListModel& hosts = s.workspace->hosts();
    const bool existed = hosts.findItem(host, 0) >= 0;
    const int row = AddOrUpdateHost(hosts, THostInfo{host, user, *password});
    const int status = saveState(*s.workspace, c.out);
    if (status != ExitOk)
        return status;
    const QString stored = hosts.cell(row, 0);
    if (c.out.json())
        c.out.object({{"type", "device"}, {"host", stored}, {"user", user}, {"action", existed ? "updated" : "added"}});
    else
        c.out.result(QStringLiteral("%1 device %2 (user %3)").arg(existed ? QStringLiteral("Updated") : QStringLiteral("Added"), stored, user));
    return ExitOk;
}

int runDevicesRemove(Context& c)
{
    if (c.words.size() != 1)
        return usageError(c.out, QStringLiteral("devices remove needs exactly one HOST"), QStringLiteral("devices remove"));
    LockedState s = openForChange(c);
    if (s.status != ExitOk)
        return s.status;
    AccessListModel& hosts = s.workspace->hosts();
    const int row = hosts.findItem(c.words.first(), 0);
    if (row < 0) {
        c.out.message(QStringLiteral("Unknown device: %1 (not in the device list, see '%2 devices')").arg(c.words.first(), kProgram));
        return ExitUsage;
    }
    const QString stored = hosts.cell(row, 0);
    hosts.deleteRows({row});
    const int status = saveState(*s.workspace, c.out);
    if (status != ExitOk)
        return status;
    if (c.out.json())
        c.out.object({{"type", "device"}, {"host", stored}, {"action", "removed"}});
    else
        c.out.result(QStringLiteral("Removed device %1").arg(stored));
    return ExitOk;
}

// check, send -----------------------------------------------------------------------------------

// Serves the devices; prints a line per device as it finishes. Returns each device's result.
std::vector<bool> serveDevices(Context& c, const std::vector<THostInfo>& devices, int parallel,
                               const std::function<bool(DeviceTransfer&, const THostInfo&)>& job,
                               const QString& okWord)
{
    std::vector<QStringList> errors(devices.size());
    DevicePoolCallbacks callbacks;
    callbacks.message = [&](int index, const QString& message) {
        errors[static_cast<size_t>(index)].append(message);
        c.out.message(message);
    };
    callbacks.done = [&](int index, bool ok) {
        const THostInfo& d = devices[static_cast<size_t>(index)];
        if (c.out.json()) {
            c.out.object({{"type", "device"},
                          {"host", d.hostname},
                          {"ok", ok},
                          {"errors", QJsonArray::fromStringList(errors[static_cast<size_t>(index)])}});
        } else {
            c.out.result(QStringLiteral("%1: %2").arg(d.hostname, ok ? okWord : QStringLiteral("failed")));
        }
    };
    return RunOnDevices(devices, parallel, job, callbacks);
}

// What check and send share: the --parallel option, the state read in full, the devices picked.
struct DeviceRun {
    int parallel = 1;
    std::unique_ptr<Workspace> workspace;
    std::vector<THostInfo> devices;
};

std::optional<DeviceRun> openDeviceRun(Context& c, const QString& command)
{
    const std::optional<int> parallel = parallelOption(c);
    if (!parallel) {
        usageError(c.out, QStringLiteral("--parallel needs a number from 1 to %1").arg(kMaxParallel), command);
        return std::nullopt;
    }
    DeviceRun run;
    run.parallel = *parallel;
    run.workspace = std::make_unique<Workspace>(stateFolder(c.args));
    if (!loadState(*run.workspace, c.out) || !pickDevices(run.workspace->hosts(), c.words, run.devices, c.out))
        return std::nullopt;
    return run;
}

int runCheck(Context& c)
{
    if (c.words.isEmpty())
        return usageError(c.out, QStringLiteral("check needs at least one HOST"), QStringLiteral("check"));
    const std::optional<DeviceRun> run = openDeviceRun(c, QStringLiteral("check"));
    if (!run)
        return ExitUsage;

    const std::vector<bool> results = serveDevices(
        c, run->devices, run->parallel,
        [](DeviceTransfer& t, const THostInfo& d) { return t.DeviceLogin(d) && t.CheckDeviceVersion(d); },
        QStringLiteral("ok"));
    for (bool ok : results)
        if (!ok)
            return ExitFailed;
    return ExitOk;
}

int runSend(Context& c)
{
    const std::optional<DeviceRun> run = openDeviceRun(c, QStringLiteral("send"));
    if (!run)
        return ExitUsage;
    const Workspace& workspace = *run->workspace;
    const std::vector<THostInfo>& devices = run->devices;
    if (devices.empty()) {
        c.out.message(QStringLiteral("The device list is empty: there is nothing to send to (see '%1 devices add')").arg(kProgram));
        return ExitUsage;
    }

    DeviceListSnapshot lists;
    for (int page = 0; page < kDevicePageCount; ++page)
        lists[static_cast<size_t>(page)] = workspace.listByPage(page)->entries();

    const std::vector<bool> results = serveDevices(
        c, devices, run->parallel, [&lists](DeviceTransfer& t, const THostInfo& d) { return t.SendToDevice(d, lists); },
        QStringLiteral("sent"));

    // The window's summary, devices in list order; failure marks live only in the window.
    SendAllResult all;
    QJsonArray failed;
    QJsonArray succeeded;
    for (size_t i = 0; i < devices.size(); ++i) {
        DeviceOutcome outcome;
        outcome.host = devices[i].hostname;
        outcome.state = results[i] ? DeviceOutcome::State::Succeeded : DeviceOutcome::State::Failed;
        (results[i] ? succeeded : failed).append(outcome.host);
        all.devices.push_back(outcome);
    }
    const SendSummary summary = ComposeSendSummary(all);
    if (c.out.json()) {
        c.out.object({{"type", "summary"},
                      {"ok", failed.isEmpty()},
                      {"failed", failed},
                      {"succeeded", succeeded},
                      {"text", lines(summary.text)}});
    } else if (summary.show) {
        c.out.result(lines(summary.text));
    }
    return failed.isEmpty() ? ExitOk : ExitFailed;
}

// receive ---------------------------------------------------------------------------------------

int runReceive(Context& c)
{
    if (c.words.size() != 1)
        return usageError(c.out, QStringLiteral("receive needs exactly one HOST"), QStringLiteral("receive"));
    LockedState s = openForChange(c);
    if (s.status != ExitOk)
        return s.status;
    Workspace& workspace = *s.workspace;
    std::vector<THostInfo> devices;
    if (!pickDevices(workspace.hosts(), c.words, devices, c.out))
        return ExitUsage;
    const THostInfo device = devices.front();

    HttpClient http;
    bool reachedFiles = false;
    TransferEvents events;
    events.error = [&](const QString& message) { c.out.message(message); };
    events.progress = [&](const TransferProgress& p) {
        if (p.step == TransferProgress::Step::Download)
            reachedFiles = true;
    };
    DeviceTransfer transfer(http, std::move(events));
    ReceiveResult received = transfer.ReceiveFromDevice(device);

    // Each list whose file arrived replaces the PC's; the others stay as they were.
    bool allArrived = reachedFiles;
    bool anyArrived = false;
    for (int page = 0; page < kDevicePageCount && reachedFiles; ++page) {
        auto& arrived = received.lists[static_cast<size_t>(page)];
        const QString file = QLatin1String(DeviceListFiles[static_cast<size_t>(page)]);
        int count = 0;
        if (arrived) {
            AccessListModel* list = workspace.listByPage(page);
            list->clearList();
            list->replaceAll(std::move(*arrived));
            count = list->count();
            anyArrived = true;
        } else {
            allArrived = false;
        }
        if (c.out.json()) {
            QJsonObject o{{"type", "file"}, {"host", device.hostname}, {"list", kListNames[page]}, {"file", file}, {"ok", arrived.has_value()}};
            if (arrived)
                o.insert(QStringLiteral("entries"), count);
            c.out.object(o);
        } else {
            c.out.result(arrived ? QStringLiteral("%1: %2 %3").arg(file).arg(count).arg(count == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
                                 : QStringLiteral("%1: not received, the %2 stays as it was").arg(file, QLatin1String(kListTitles[page])));
        }
    }

    int status = allArrived ? ExitOk : ExitFailed;
    bool saved = true;
    if (anyArrived && saveState(workspace, c.out) != ExitOk) {
        status = ExitFailed;
        saved = false;
    }
    if (c.out.json())
        c.out.object({{"type", "result"}, {"host", device.hostname}, {"ok", status == ExitOk}, {"done", received.ok && saved}});
    else if (received.ok && saved)
        c.out.result(QStringLiteral("Done"));
    return status;
}

// import, export --------------------------------------------------------------------------------

int listOption(const Context& c, const QString& command)
{
    if (!c.args.values.contains(QStringLiteral("list"))) {
        usageError(c.out, QStringLiteral("%1 needs --list wiegand|white|black|ignore").arg(command), command);
        return -1;
    }
    const int page = listPage(c.args.value(QStringLiteral("list")));
    if (page < 0)
        usageError(c.out, QStringLiteral("Unknown list %1: use wiegand, white, black or ignore").arg(c.args.value(QStringLiteral("list"))), command);
    return page;
}

// The --list page and the one FILE that import and export take; nothing after a usage error.
struct ListAndFile {
    int page = -1;
    QString file;
};

std::optional<ListAndFile> listAndFile(const Context& c, const QString& command)
{
    const int page = listOption(c, command);
    if (page < 0)
        return std::nullopt;
    if (c.words.size() != 1) {
        usageError(c.out, QStringLiteral("%1 needs exactly one FILE").arg(command), command);
        return std::nullopt;
    }
    return ListAndFile{page, c.words.first()};
}

int runImport(Context& c)
{
    const QString command = QStringLiteral("import");
    const std::optional<ListAndFile> target = listAndFile(c, command);
    if (!target)
        return ExitUsage;
    const int page = target->page;
    const QString file = target->file;

    int firstLine = 1;
    if (c.args.values.contains(QStringLiteral("first-line"))) {
        const std::optional<int> n = parseInt(c.args.value(QStringLiteral("first-line")), 1, kMaxFirstLine);
        if (!n)
            return usageError(c.out, QStringLiteral("--first-line needs a number from 1 to %1").arg(kMaxFirstLine), command);
        firstLine = *n;
    }
    std::optional<QChar> separator;
    if (c.args.values.contains(QStringLiteral("separator"))) {
        separator = parseChoice(c.args.value(QStringLiteral("separator")), kSeparators);
        if (!separator)
            return usageError(c.out, QStringLiteral("--separator must be ; , tab or space"), command);
    }
    std::optional<QChar> quote;
    if (c.args.values.contains(QStringLiteral("quote"))) {
        quote = parseChoice(c.args.value(QStringLiteral("quote")), kQuotes);
        if (!quote)
            return usageError(c.out, QStringLiteral("--quote must be \" or '"), command);
    }

    if (!QFileInfo::exists(file)) {
        c.out.message(QStringLiteral("Cannot read %1: no such file").arg(file));
        return ExitUsage;
    }

    LockedState s = openForChange(c);
    if (s.status != ExitOk)
        return s.status;
    Workspace& workspace = *s.workspace;
    TOptions& options = workspace.options();
    // As after the window's Import: the separator and quote chosen become the current ones.
    if (separator)
        options.delimiter = *separator;
    if (quote)
        options.quoteChar = *quote;

    AccessListModel& list = *workspace.listByPage(page);
    const FileResult loaded = LoadListFile(list, file, firstLine, options.delimiter, options.quoteChar);
    if (!loaded.ok) {
        c.out.message(QStringLiteral("Cannot read %1: %2").arg(file, loaded.error));
        return ExitUsage;
    }
    const int taken = list.count();
    const int skipped = static_cast<int>(loaded.linesSkipped);

    const int status = saveState(workspace, c.out);
    if (c.out.json()) {
        c.out.object({{"type", "import"}, {"list", kListNames[page]}, {"file", file}, {"firstLine", firstLine},
                      {"taken", taken}, {"skipped", skipped}, {"saved", status == ExitOk}});
    } else if (status == ExitOk) {
        c.out.result(QStringLiteral("Imported %1 into the %2: %3 lines taken, %4 skipped")
                         .arg(file, QLatin1String(kListTitles[page]))
                         .arg(taken)
                         .arg(skipped));
    }
    return status;
}

int runExport(Context& c)
{
    const QString command = QStringLiteral("export");
    const std::optional<ListAndFile> target = listAndFile(c, command);
    if (!target)
        return ExitUsage;
    const int page = target->page;
    const QString file = target->file;

    Workspace workspace(stateFolder(c.args));
    if (!loadState(workspace, c.out))
        return ExitUsage;
    const AccessListModel& list = *workspace.listByPage(page);
    const FileResult saved = SaveListFile(list, file, workspace.options().delimiter, workspace.options().quoteChar);
    if (!saved.ok) {
        c.out.message(saved.error);
        return ExitFailed;
    }
    if (c.out.json())
        c.out.object({{"type", "export"}, {"list", kListNames[page]}, {"file", file}, {"entries", list.count()}});
    else
        c.out.result(QStringLiteral("File saved %1 (%2 entries of the %3)").arg(file).arg(list.count()).arg(QLatin1String(kListTitles[page])));
    return ExitOk;
}

// help ------------------------------------------------------------------------------------------

const QString kCommonOptions = QStringLiteral(
    "  --state-dir DIR   folder of the settings and list files (default: the window's own)\n"
    "  --json            results as JSON, one object per line\n"
    "  -h, --help        this help\n");

const std::vector<Command>& commands()
{
    static const std::vector<Command> list{
        {QStringLiteral("devices"), {}, QStringLiteral("devices"),
         QStringLiteral("Lists the devices: host name and user name, one device a line. Passwords are never shown.\n"),
         &runDevicesList},
        {QStringLiteral("devices add"), {QStringLiteral("user")}, QStringLiteral("devices add HOST --user NAME"),
         QStringLiteral("Adds a device, or updates the user name and password of the device with the same host name\n"
                        "(letter case ignored). The password is read from standard input, or asked for without echo\n"
                        "when standard input is a terminal; it is never taken from the command line.\n"),
         &runDevicesAdd},
        {QStringLiteral("devices remove"), {}, QStringLiteral("devices remove HOST"),
         QStringLiteral("Removes a device from the device list.\n"), &runDevicesRemove},
        {QStringLiteral("check"), {QStringLiteral("parallel")}, QStringLiteral("check HOST... [--parallel N]"),
         QStringLiteral("Logs in to each device and checks its software version (at least 4.3.2).\n"
                        "  --parallel N      serve up to N devices at once (default 1)\n"),
         &runCheck},
        {QStringLiteral("send"), {QStringLiteral("parallel")}, QStringLiteral("send [HOST...] [--parallel N]"),
         QStringLiteral("Sends the four lists to the named devices, or to every device, then prints the summary.\n"
                        "  --parallel N      serve up to N devices at once (default 1)\n"),
         &runSend},
        {QStringLiteral("receive"), {}, QStringLiteral("receive HOST"),
         QStringLiteral("Replaces the four lists with those of one device. A list whose file does not arrive stays\n"
                        "as it was.\n"),
         &runReceive},
        {QStringLiteral("import"), {QStringLiteral("list"), QStringLiteral("first-line"), QStringLiteral("separator"), QStringLiteral("quote")},
         QStringLiteral("import --list wiegand|white|black|ignore FILE [--first-line N] [--separator C] [--quote C]"),
         QStringLiteral("Replaces a list with the entries of a delimited text file, read from line N on (default 1).\n"
                        "Lines that break the entry rules are skipped and counted. The separator (; , tab or space)\n"
                        "and quote character (\" or ') become the current ones, as after the window's Import.\n"),
         &runImport},
        {QStringLiteral("export"), {QStringLiteral("list")}, QStringLiteral("export --list wiegand|white|black|ignore FILE"),
         QStringLiteral("Writes a list to a text file with the current separator and quote character.\n"), &runExport},
    };
    return list;
}

QString commandHelp(const Command& cmd)
{
    return QStringLiteral("Usage: %1 %2\n\n%3\nOptions:\n%4").arg(kProgram, cmd.usage, cmd.help, kCommonOptions);
}

QString mainHelp()
{
    QString text = QStringLiteral("Usage: %1 [--state-dir DIR] [--json] COMMAND [ARGS]\n\n"
                                  "Keeps the access lists and the device list of KOVA List from scripts.\n\n"
                                  "Commands:\n")
                       .arg(kProgram);
    for (const Command& cmd : commands())
        text += QStringLiteral("  %1\n").arg(cmd.usage);
    text += QStringLiteral("\nOptions:\n") + kCommonOptions
          + QStringLiteral("  --version         the program's version\n\n"
                           "'%1 COMMAND --help' tells more about a command.\n"
                           "Exit status: 0 everything succeeded, 1 a device or file failed, 2 bad usage or unreadable files.\n")
                .arg(kProgram);
    return text;
}

QString versionText()
{
    try {
        TVersionInfo info;
        const QString version = info.ProductVersion();
        if (!version.isEmpty())
            return QStringLiteral("%1 %2").arg(kProgram, version);
    } catch (const EVersionInfoError&) {
    }
    return kProgram;
}

} // namespace

int RunCli(const QStringList& args, CliIo& io)
{
    // Command lines end up in shell histories and process lists.
    for (const QString& word : args) {
        if (word == QLatin1String("--"))
            break;
        if (word == QLatin1String("--password") || word.startsWith(QLatin1String("--password="))) {
            Output out(io, false);
            out.message(QStringLiteral("A password is never taken from the command line: '%1 devices add' reads it from "
                                       "standard input.").arg(kProgram));
            return ExitUsage;
        }
    }

    static const QSet<QString> valueOptions{QStringLiteral("state-dir"), QStringLiteral("user"), QStringLiteral("list"),
                                            QStringLiteral("first-line"), QStringLiteral("separator"),
                                            QStringLiteral("quote"), QStringLiteral("parallel")};
    static const QSet<QString> flagOptions{QStringLiteral("json"), QStringLiteral("version")};
    CliArgs parsed = ParseCliArgs(args, valueOptions, flagOptions);
    Output out(io, parsed.flags.contains(QStringLiteral("json")));
    Context ctx{std::move(parsed), {}, out, io};

    if (!ctx.args.error.isEmpty())
        return usageError(out, ctx.args.error);
    if (ctx.args.flags.contains(QStringLiteral("version"))) {
        out.result(versionText());
        return ExitOk;
    }
    if (ctx.args.positional.isEmpty()) {
        if (ctx.args.help) {
            out.result(mainHelp());
            return ExitOk;
        }
        out.message(mainHelp());
        return ExitUsage;
    }

    QStringList words = ctx.args.positional;
    QString name = words.takeFirst();
    if (name == QLatin1String("devices") && !words.isEmpty()
        && (words.first() == QLatin1String("add") || words.first() == QLatin1String("remove")
            || words.first() == QLatin1String("list"))) {
        const QString sub = words.takeFirst();
        if (sub != QLatin1String("list"))
            name += u' ' + sub;
    }
    const Command* command = nullptr;
    for (const Command& cmd : commands())
        if (cmd.name == name)
            command = &cmd;
    if (!command)
        return usageError(out, QStringLiteral("Unknown command %1").arg(name));
    if (ctx.args.help) {
        out.result(commandHelp(*command));
        return ExitOk;
    }
    for (const QString& option : ctx.args.given) {
        if (option != QLatin1String("state-dir") && option != QLatin1String("json") && !command->options.contains(option))
            return usageError(out, QStringLiteral("Option --%1 does not apply to %2").arg(option, command->name), command->name);
    }
    ctx.words = words;
    return command->run(ctx);
}

} // namespace KovaCli
