/*
 * Dispatches a kova-list-cli command line to the command that serves it, and builds the help and
 * version texts. RunCli first refuses any password given as an option. It then parses the words
 * against every option name the program knows and answers --version and help requests itself. Next
 * it joins "devices" with its sub-command word to find the table entry, and rejects options that
 * entry does not list. The table from commands() drives both the lookup and the help texts. The
 * chosen command gets the Context with the remaining positional words and returns the exit status.
 */
#include "cli/CliCommands.h"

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

#include "cli/CliContext.h"
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

namespace KovaCli {
namespace {

// Appended to every command's help and to the main help; --state-dir and --json pass the option
// check in RunCli for every command.
const QString kCommonOptions
    = QStringLiteral("  --state-dir DIR   folder of the settings and list files (default: the window's own)\n"
                     "  --json            results as JSON, one object per line\n"
                     "  -h, --help        this help\n");

// Shared help lines for the commands whose option list holds ca-file; each one concatenates them
// after its own text.
const QString kCaFileHelp
    = QStringLiteral("  --ca-file FILE    a PEM file of certificate authorities trusted for https devices besides the\n"
                     "                    system's (default: the window's Options setting)\n");

// Shared by every command that accepts max-time, concatenated after the command's own option lines
// so the option block reads in one piece.
const QString kMaxTimeHelp = QStringLiteral(
    "  --max-time SECONDS  give each device at most this long (login, version check and all four\n"
    "                    files); a device still busy then fails with that reason. No limit by default:\n"
    "                    in the window the transfer dialog's Cancel does this by hand.\n");

// Each entry holds four things. The first is the name RunCli matches, with a sub-command joined by
// one space as in "devices add". The second is the option names, without dashes, that the command
// accepts besides --state-dir and --json. The third is the usage line and help text, and the
// fourth is the function that runs it. The order here is the order of the usage lines in the main
// help.
const std::vector<Command>& commands()
{
    // A function-local static is built once on first call, and C++ makes that initialization
    // thread-safe. The "devices" entry also serves "devices list", because RunCli drops the word
    // list.
    static const std::vector<Command> list{
        {QStringLiteral("devices"), {}, QStringLiteral("devices"),
            QStringLiteral(
                "Lists the devices: host name and user name, one device a line. Passwords are never shown.\n"),
            &runDevicesList},
        {QStringLiteral("devices add"), {QStringLiteral("user"), QStringLiteral("password-stdin")},
            QStringLiteral("devices add HOST --user NAME [--password-stdin]"),
            QStringLiteral(
                "Adds a device, or updates the user name and password of the device with the same host name\n"
                "(letter case ignored). HOST is HOST[:PORT] or http://HOST[:PORT] for plain http (the password\n"
                "travels unencrypted), https://HOST[:PORT] for TLS. The password is read from standard input,\n"
                "or asked for without echo when standard input is a terminal; it is never taken from the\n"
                "command line.\n"
                "  --password-stdin  read the password as one line from standard input, the way for scripts:\n"
                "                    printf '%s\\n' \"$PW\" | kova-list-cli devices add HOST --user NAME "
                "--password-stdin\n"),
            &runDevicesAdd},
        {QStringLiteral("devices remove"), {}, QStringLiteral("devices remove HOST"),
            QStringLiteral("Removes a device from the device list.\n"), &runDevicesRemove},
        {QStringLiteral("devices trust"),
            {QStringLiteral("fingerprint"), QStringLiteral("yes"), QStringLiteral("ca-file")},
            QStringLiteral("devices trust HOST [--fingerprint SHA256] [--yes]"),
            QStringLiteral(
                "Trusts the certificate of an https device whose certificate no trusted authority signed (a\n"
                "camera's own, self-signed one). From then on exactly that certificate is accepted for it and\n"
                "any other fails with reason certificate-changed until it is trusted again.\n"
                "  --fingerprint SHA256  trust the certificate with this SHA-256 fingerprint (64 hex digits,\n"
                "                    ':' between pairs allowed), as the camera's own page shows it; the\n"
                "                    device is not contacted\n"
                "  --yes             without --fingerprint: connect (only the TLS handshake, no login), print\n"
                "                    the certificate and trust it; without --yes it is only printed\n")
                + kCaFileHelp,
            &runDevicesTrust},
        {QStringLiteral("check"), {QStringLiteral("parallel"), QStringLiteral("max-time"), QStringLiteral("ca-file")},
            QStringLiteral("check HOST... [--parallel N] [--max-time SECONDS] [--ca-file FILE]"),
            QStringLiteral("Logs in to each device and checks its software version (at least 4.3.2). Prints the\n"
                           "SHA-256 fingerprint of each https device's certificate, and says which devices are\n"
                           "reached over plain http.\n"
                           "  --parallel N      serve up to N devices at once (default 1)\n")
                + kMaxTimeHelp + kCaFileHelp,
            &runCheck},
        {QStringLiteral("send"),
            {QStringLiteral("parallel"), QStringLiteral("max-time"), QStringLiteral("dry-run"),
                QStringLiteral("entries"), QStringLiteral("backup"), QStringLiteral("no-backup"),
                QStringLiteral("no-check"), QStringLiteral("ca-file")},
            QStringLiteral("send [HOST...] [--parallel N] [--max-time SECONDS] [--dry-run [--entries]] "
                           "[--backup|--no-backup] [--no-check] [--ca-file FILE]"),
            QStringLiteral("Sends the four lists to the named devices, or to every device, then prints the summary.\n"
                           "  --parallel N      serve up to N devices at once (default 1)\n")
                + kMaxTimeHelp
                + QStringLiteral(
                    "  --dry-run         send nothing: download each device's lists and print, per list, how many\n"
                    "                    entries a send would add, remove and change (by plate)\n"
                    "  --entries         with --dry-run, the entries themselves (+ added, - removed, ~ changed)\n"
                    "  --backup          keep each device's four lists before replacing them, in\n"
                    "                    <state>/backup/cameras/<host>/<yyyyMMdd-HHmmss>/, the last 10 per device\n"
                    "                    (default: as set in the window, on unless switched off)\n"
                    "  --no-backup       do not keep them\n"
                    "  --no-check        do not read each list back after its upload to compare it with what\n"
                    "                    was sent (checked unless switched off in the window)\n")
                + kCaFileHelp,
            &runSend},
        {QStringLiteral("audit"),
            {QStringLiteral("parallel"), QStringLiteral("max-time"), QStringLiteral("repair"), QStringLiteral("backup"),
                QStringLiteral("no-backup"), QStringLiteral("no-check"), QStringLiteral("ca-file")},
            QStringLiteral("audit [HOST...] [--parallel N] [--max-time SECONDS] [--repair [--backup|--no-backup] "
                           "[--no-check]]"),
            QStringLiteral(
                "Downloads the four lists of the named devices, or of every device, and compares them with the\n"
                "PC's by plate, as the preview of a send does. One line per device: \"in step\", \"differs\" with the\n"
                "entries a send would add, remove and change per list, or \"failed\" with the reason. Each device's\n"
                "result goes to the transfer log (direction audit). Nothing changes unless --repair is given.\n"
                "Exit status: 0 every device in step, 1 at least one differs, 3 at least one could not be\n"
                "reached and none differs, 2 bad usage or a state that cannot be read.\n"
                "  --parallel N      compare up to N devices at once (default 1)\n")
                + kMaxTimeHelp
                + QStringLiteral(
                    "  --repair          then send the four lists to exactly the devices that differ, keeping\n"
                    "                    and checking as a send does; a repaired device counts as in step\n"
                    "  --backup, --no-backup, --no-check  as for send, with --repair\n")
                + kCaFileHelp,
            &runAudit},
        {QStringLiteral("restore"),
            {QStringLiteral("from"), QStringLiteral("max-time"), QStringLiteral("backup"), QStringLiteral("no-backup"),
                QStringLiteral("no-check"), QStringLiteral("ca-file")},
            QStringLiteral("restore HOST [--from yyyyMMdd-HHmmss] [--max-time SECONDS] [--backup|--no-backup] "
                           "[--no-check]"),
            QStringLiteral(
                "Sends a kept copy of a device's lists (see send --backup) back to it: the newest, or the one\n"
                "named by --from. The lists the device holds now are kept first, as before a send.\n"
                "  --from NAME       the kept copy, yyyyMMdd-HHmmss (a second copy of one second ends in -2)\n")
                + kMaxTimeHelp + QStringLiteral("  --backup, --no-backup, --no-check, --ca-file  as for send\n"),
            &runRestore},
        {QStringLiteral("prune"), {QStringLiteral("dry-run"), QStringLiteral("max-size"), QStringLiteral("max-age")},
            QStringLiteral("prune [--dry-run] [--max-size MB] [--max-age DAYS]"),
            QStringLiteral(
                "Applies the cap on the kept copies of the cameras' lists (kept before each send) by hand, as each\n"
                "send does after keeping a copy: copies older than the age cap go, then the oldest until all\n"
                "fit the size cap (default 2048 MB and 90 days); the newest copy of each camera always stays.\n"
                "Copies broken off by a killed program are removed too. Copies of cameras no longer in the\n"
                "device list are kept like the others and counted apart. Prints what it removed and the\n"
                "space the copies take.\n"
                "  --dry-run         remove nothing: print what would be removed\n"
                "  --max-size MB     a new size cap, kept in the settings for the sends to come (0: none)\n"
                "  --max-age DAYS    a new age cap, kept in the settings likewise (0: none)\n"),
            &runPrune},
        {QStringLiteral("receive"), {QStringLiteral("max-time"), QStringLiteral("ca-file")},
            QStringLiteral("receive HOST [--max-time SECONDS] [--ca-file FILE]"),
            QStringLiteral("Replaces the four lists with those of one device. A list whose file does not arrive stays\n"
                           "as it was.\n")
                + kMaxTimeHelp + kCaFileHelp,
            &runReceive},
        {QStringLiteral("import"),
            {QStringLiteral("list"), QStringLiteral("first-line"), QStringLiteral("separator"),
                QStringLiteral("quote")},
            QStringLiteral(
                "import --list wiegand|white|black|ignore FILE [--first-line N] [--separator C] [--quote C]"),
            QStringLiteral(
                "Replaces a list with the entries of a delimited text file, read from line N on (default 1).\n"
                "Lines that break the entry rules are skipped and counted. The separator (; , tab or space)\n"
                "and quote character (\" or ') become the current ones, as after the window's Import.\n"),
            &runImport},
        {QStringLiteral("export"), {QStringLiteral("list")},
            QStringLiteral("export --list wiegand|white|black|ignore FILE"),
            QStringLiteral("Writes a list to a text file with the current separator and quote character.\n"),
            &runExport},
        {QStringLiteral("log"), {}, QStringLiteral("log [--json]"),
            QStringLiteral("Prints the transfer log, oldest first: one line per device for every send and receive\n"
                           "(time, direction, host, user name, result, reason code, what failed and why, entries\n"
                           "per list, duration in ms), separated by tabs. Passwords are never logged.\n"),
            &runLog},
        {QStringLiteral("find"), {}, QStringLiteral("find TEXT"),
            QStringLiteral("Prints each entry of the four lists whose plate, wiegand id-number or validity contains\n"
                           "TEXT (letter case ignored; spaces and hyphens ignored in plates): list, row number,\n"
                           "plate and second cell, one entry a line. Nothing is changed.\n"),
            &runFind},
        {QStringLiteral("lint"), {}, QStringLiteral("lint"),
            QStringLiteral("Checks the four lists as the window's \"Check lists\" does: plates on the white and the\n"
                           "black list, duplicates within a list, ended validity periods, and entries a camera\n"
                           "would refuse. Exits with 1 when there are findings. Nothing is changed.\n"),
            &runLint},
    };
    // Returned by reference, so RunCli can keep a pointer into the table for the rest of the run.
    return list;
}

// The four-argument arg replaces %1 to %4 in a single pass, so the inserted usage and help texts
// are not scanned again for placeholders.
QString commandHelp(const Command& cmd)
{
    return QStringLiteral("Usage: %1 %2\n\n%3\nOptions:\n%4").arg(kProgram, cmd.usage, cmd.help, kCommonOptions);
}

QString mainHelp()
{
    // The first literal gets the program name through its own arg call before the command lines
    // are appended.
    QString text = QStringLiteral("Usage: %1 [--state-dir DIR] [--json] COMMAND [ARGS]\n\n"
                                  "Keeps the access lists and the device list of KOVA List from scripts.\n\n"
                                  "Commands:\n")
                       .arg(kProgram);
    // One usage line per table entry, in table order, so this list follows commands() with nothing
    // to keep in step by hand.
    for (const Command& cmd : commands())
        text += QStringLiteral("  %1\n").arg(cmd.usage);
    // A member call binds tighter than +, so arg applies only to the last literal, whose %1 is the
    // program name; kCommonOptions is joined unchanged.
    text += QStringLiteral("\nOptions:\n") + kCommonOptions
        + QStringLiteral(
            "  --version         the program's version\n\n"
            "'%1 COMMAND --help' tells more about a command.\n"
            "Exit status: 0 everything succeeded; 1 a device or file failed, lint has findings, or the state\n"
            "folder is locked by another copy; 2 bad usage, an unknown device or unreadable files; 3 (audit)\n"
            "a device could not be reached and none differs.\n")
              .arg(kProgram);
    return text;
}

QString versionText()
{
    // Falls back to the bare program name when the version resource throws EVersionInfoError or
    // holds an empty product version, so --version still prints a line in those cases.
    try {
        TVersionInfo info;
        const QString version = info.ProductVersion();
        if (!version.isEmpty())
            return QStringLiteral("%1 %2").arg(kProgram, version);
    } catch (const EVersionInfoError&) {}
    return kProgram;
}

}  // namespace

// The result is one of three things. It is ExitUsage for a password option, a parse error, no
// command word without --help, an unknown command or an option the command does not take. It is
// ExitOk for --version and for help. Otherwise it is whatever the chosen command returns.
int RunCli(const QStringList& args, CliIo& io)
{
    // Command lines end up in shell histories and process lists.
    for (const QString& word : args) {
        // Words after -- are not treated as options, so the scan stops there.
        if (word == QLatin1String("--"))
            break;
        // Matched before parsing, so a password in either form (--password PW or --password=PW) is
        // refused with this message instead of a parser error; --password-stdin matches neither
        // test. The Output is made without JSON mode because the flags are not parsed yet.
        if (word == QLatin1String("--password") || word.startsWith(QLatin1String("--password="))) {
            Output out(io, false);
            out.message(
                QStringLiteral("A password is never taken from the command line: '%1 devices add' reads it from "
                               "standard input.")
                    .arg(kProgram));
            return ExitUsage;
        }
    }

    // Passed to ParseCliArgs together with flagOptions, split by whether an option takes a value.
    // These sets hold every option any command accepts; whether one fits the chosen command is
    // checked later against Command::options.
    static const QSet<QString> valueOptions{QStringLiteral("state-dir"), QStringLiteral("user"), QStringLiteral("list"),
        QStringLiteral("first-line"), QStringLiteral("separator"), QStringLiteral("quote"), QStringLiteral("parallel"),
        QStringLiteral("max-time"), QStringLiteral("from"), QStringLiteral("max-size"), QStringLiteral("max-age"),
        QStringLiteral("fingerprint"), QStringLiteral("ca-file")};
    // Of these, only --version and --json are acted on in this function; the others are left to
    // the commands.
    static const QSet<QString> flagOptions{QStringLiteral("json"), QStringLiteral("version"), QStringLiteral("dry-run"),
        QStringLiteral("entries"), QStringLiteral("backup"), QStringLiteral("no-backup"), QStringLiteral("no-check"),
        QStringLiteral("yes"), QStringLiteral("password-stdin"), QStringLiteral("repair")};
    CliArgs parsed = ParseCliArgs(args, valueOptions, flagOptions);
    // JSON mode is known before any error is reported, so the usage messages below go through the
    // same Output the command uses.
    Output out(io, parsed.flags.contains(QStringLiteral("json")));
    // words stays empty until the command name has been taken off the positional list.
    Context ctx{std::move(parsed), {}, out, io};

    // A parse error wins over both --version and --help.
    if (!ctx.args.error.isEmpty())
        return usageError(out, ctx.args.error);
    if (ctx.args.flags.contains(QStringLiteral("version"))) {
        out.result(versionText());
        return ExitOk;
    }
    // Help asked for with no command goes to standard output with status 0; a bare invocation
    // prints the same text to standard error and fails with ExitUsage.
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
    // Only add, remove, trust and list are taken as sub-commands of devices; any other word after
    // devices stays a positional word. For example "devices trust cam1 --yes" looks up "devices
    // trust" with words [cam1], and "devices list" looks up plain "devices".
    if (name == QLatin1String("devices") && !words.isEmpty()
        && (words.first() == QLatin1String("add") || words.first() == QLatin1String("remove")
            || words.first() == QLatin1String("trust") || words.first() == QLatin1String("list"))) {
        const QString sub = words.takeFirst();
        if (sub != QLatin1String("list"))
            name += u' ' + sub;
    }
    // Linear search over the table; the names in it are distinct, so at most one entry matches.
    const Command* command = nullptr;
    for (const Command& cmd : commands())
        if (cmd.name == name)
            command = &cmd;
    // An unknown name gets the hint without a command, since there is no command help to point to.
    if (!command)
        return usageError(out, QStringLiteral("Unknown command %1").arg(name));
    // Help is answered before the option check, so "send --repair --help" prints the send help
    // instead of refusing --repair.
    if (ctx.args.help) {
        out.result(commandHelp(*command));
        return ExitOk;
    }
    // Every option given must be global (--state-dir, --json) or listed by the command; --version
    // has already returned above. For example --fingerprint with check fails here with ExitUsage
    // and a hint at 'check --help'.
    for (const QString& option : ctx.args.given) {
        if (option != QLatin1String("state-dir") && option != QLatin1String("json")
            && !command->options.contains(option))
            return usageError(
                out, QStringLiteral("Option --%1 does not apply to %2").arg(option, command->name), command->name);
    }
    // The command sees only the words after its name and sub-command.
    ctx.words = words;
    return command->run(ctx);
}

}  // namespace KovaCli
