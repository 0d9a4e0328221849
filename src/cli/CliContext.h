#pragma once
// What the commands of kova-list-cli share: the output, the parsed words, opening the state and
// picking devices. Each command group lives in its own file (devices, transfer, files).

#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "device/DeviceTransfer.h"
#include "lists/HostInfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <vector>

class ListStore;
class StateLock;
class Workspace;

namespace KovaCli {

inline const QString kProgram = QStringLiteral("kova-list-cli");

// The import dialog's choices: separators ";", ",", tab, space; quotes '"' and "'".
inline const QString kSeparators = QStringLiteral(";,\t ");
inline const QString kQuotes = QStringLiteral("\"'");
constexpr int kMaxFirstLine = 999999;
constexpr int kMaxParallel = 256;

inline const char* const kListNames[4] = {"wiegand", "white", "black", "ignore"};
inline const char* const kListTitles[4] = {"Wiegand match list", "white list", "black list", "ignore list"};

// Output lines are whole and in order even when several devices finish at once.
class Output
{
public:
    Output(CliIo& io, bool json)
        : m_io(io)
        , m_json(json)
    {}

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

int usageError(Output& out, const QString& text, const QString& command = {});
QString stateFolder(const CliArgs& args);
// The folder a changing command writes to; made private to the owner, as the default one is.
bool ensureFolder(const QString& folder, Output& out);
// Loads the state; anything that could not be read stops the command, so nothing incomplete is
// sent to a device or written back over the files.
// How much of the state a command reads: everything, or the settings with the list files only
// proved readable (for commands that leave the lists alone or replace them whole).
enum class StateLoad { Everything, SettingsOnly };
bool loadState(Workspace& workspace, Output& out, StateLoad how = StateLoad::Everything);
int saveState(Workspace& workspace, Output& out);
std::optional<int> parseInt(const QString& text, int min, int max);
int listPage(const QString& name);
std::optional<QChar> parseChoice(const QString& text, const QString& choices);
// The named devices (host names compared ignoring letter case) in device-list order, as the
// window serves its selected rows; all of them when no name is given. False when a name is unknown.
// Each with the certificate trusted for it and the authorities file (--ca-file, else the setting).
bool pickDevices(const Workspace& workspace, const Context& c, std::vector<THostInfo>& devices);
std::optional<int> parallelOption(const Context& c);
// --max-time SECONDS (more than 0, up to a day; fractions allowed): the time each device gets,
// zero when not given; nullopt (after a usage message) when the value is bad.
std::optional<std::chrono::milliseconds> maxTimeOption(Context& c, const QString& command);
QString lines(QString text);
// " (N entries had control characters ... removed)", empty for none.
QString cleanedNote(qsizetype cleaned);

// --backup / --no-backup and --no-check over the settings' keep_camera_lists and check_after_send;
// nullopt (after a usage message) when both --backup and --no-backup are given.
std::optional<SendOptions> sendSafetyOptions(Context& c, const Workspace& workspace, const QString& command);
// The four lists sent to the devices, each device its group's merged lists, keeping and checking as
// set (--backup, --no-backup, --no-check), a line per device and the summary; each device's line
// goes to the transfer log.
int sendToDevices(Context& c, const Workspace& workspace, const std::vector<THostInfo>& devices,
    const CameraListSet& lists, int parallel, std::chrono::milliseconds maxTime, const QString& command);
// Each device's result (action "send", "restore") into "device-results.txt", as the window keeps
// them: its "Last result" column and the mark of a camera left holding a mix.
void recordDeviceResults(Context& c, const QString& stateFolder, const std::vector<THostInfo>& devices,
    const std::vector<bool>& results, const std::vector<DeviceReport>& reports, const QString& action);
// send --dry-run: downloads each camera's lists and prints what a send of its group's merged lists
// would change.
int runSendPreview(Context& c, const std::vector<THostInfo>& devices, const CameraListSet& lists, int parallel,
    std::chrono::milliseconds maxTime);

// A changing command holds the lock from before it reads the state until it has written it.
struct LockedState {
    std::unique_ptr<StateLock> lock;
    std::unique_ptr<Workspace> workspace;
    int status = ExitOk;

    LockedState();
    LockedState(LockedState&&) noexcept;
    ~LockedState();
};
LockedState openForChange(const Context& c, StateLoad how = StateLoad::Everything);

// The commands, one group per file.
int runDevicesList(Context& c);
int runDevicesAdd(Context& c);
int runDevicesRemove(Context& c);
int runDevicesTrust(Context& c);
int runCheck(Context& c);
int runSend(Context& c);
int runReceive(Context& c);
int runImport(Context& c);
int runExport(Context& c);
int runLog(Context& c);
int runFind(Context& c);
int runLint(Context& c);
int runRestore(Context& c);
int runPrune(Context& c);
int runBackups(Context& c);
int runAudit(Context& c);
int runSync(Context& c);
int runHistory(Context& c);
int runGroups(Context& c);

// --group NAME of a list command (CliGroups.cpp): the group's name as spelled in the state, empty
// without --group; nullopt (after the message) for a name that is not allowed, or for one no group
// has unless create (the name is then given as typed, for the command to create the group).
std::optional<QString> groupOption(const Context& c, const Workspace& workspace, const QString& command, bool create);

// The change history of the command line's own changes (CliHistory.cpp); a journal that cannot be
// written is reported, the change stays made.
// A list as its file holds it now, for a command that replaces the list without loading it.
std::shared_ptr<const ListRows> savedListRows(const Workspace& workspace, int page);
// Records what changed in the listed pages since the rows given (by plate), done by command.
void journalListChanges(Context& c, const Workspace& workspace,
    const std::vector<std::pair<int, std::shared_ptr<const ListRows>>>& before, const QString& command);
// One record per device and list that went over, with the digest of the list sent.
void journalSends(Context& c, const Workspace& workspace, const std::vector<THostInfo>& devices,
    const std::vector<DeviceReport>& reports, const CameraListSet& lists);

}  // namespace KovaCli
