// The declarations of kova-list-cli's options and commands. A new option is one record in
// Options() and its name in the commands that take it; a new command is one record in Commands()
// and a run... function in the file of its group.
#include "cli/CliCommand.h"
#include "cli/CliContext.h"

namespace KovaCli {

using namespace Qt::StringLiterals;

// Every option of the program, declared once: commands name the ones they take through OptionUse,
// and FindOption, the parser and the help look them up here by name. The function-local static is
// built on the first call and lives to the end of the program, so the OptionSpec pointers handed
// out stay valid. Names must be unique: each lookup stops at the first record with a name, so a
// second record of the same name would never be found.
const std::vector<OptionSpec>& Options()
{
    // Fields follow OptionSpec's order: name, kind, value name, help, then the choices of a Choice
    // option. Flags leave the value name empty, as ParseCliArgs refuses any value for them. A '\n'
    // in a help text is where the printed line breaks. A Text value is taken as typed here, so
    // ranges such as --parallel's are checked where a command reads the value. In password-stdin's
    // help the doubled backslash keeps a literal backslash-n in the printed example, so it works
    // when pasted into a shell.
    static const std::vector<OptionSpec> options{
        {u"state-dir"_s, ValueKind::Folder, u"DIR"_s,
            u"folder of the settings and list files (default: the window's own)"_s},
        {u"json"_s, ValueKind::Flag, {}, u"results as JSON, one object per line"_s},
        {u"help"_s, ValueKind::Flag, {}, u"this help"_s},
        {u"version"_s, ValueKind::Flag, {}, u"the program's version"_s},
        {u"user"_s, ValueKind::Text, u"NAME"_s, u"the user name the device is logged in with"_s},
        {u"password-stdin"_s, ValueKind::Flag, {},
            u"read the password as one line from standard input, the way for scripts:\n"
            "printf '%s\\n' \"$PW\" | kova-list-cli devices add HOST --user NAME --password-stdin"_s},
        {u"fingerprint"_s, ValueKind::Text, u"SHA256"_s,
            u"trust the certificate with this SHA-256 fingerprint (64 hex digits,\n"
            "':' between pairs allowed), as the camera's own page shows it; the\n"
            "device is not contacted"_s},
        {u"yes"_s, ValueKind::Flag, {},
            u"without --fingerprint: connect (only the TLS handshake, no login), print\n"
            "the certificate and trust it; without --yes it is only printed"_s},
        {u"ca-file"_s, ValueKind::File, u"FILE"_s,
            u"a PEM file of certificate authorities trusted for https devices besides the\n"
            "system's (default: the window's Options setting)"_s},
        {u"parallel"_s, ValueKind::Text, u"N"_s, u"serve up to N devices at once (default 1)"_s},
        {u"max-time"_s, ValueKind::Text, u"SECONDS"_s,
            u"give each device at most this long (login, version check and all four\n"
            "files); a device still busy then fails with that reason. No limit by default:\n"
            "in the window the transfer dialog's Cancel does this by hand."_s},
        {u"dry-run"_s, ValueKind::Flag, {},
            u"send nothing: download each device's lists and print, per list, how many\n"
            "entries a send would add, remove and change (by plate)"_s},
        {u"entries"_s, ValueKind::Flag, {},
            u"with --dry-run, the entries themselves (+ added, - removed, ~ changed)"_s},
        {u"backup"_s, ValueKind::Flag, {},
            u"keep each device's four lists before replacing them, in\n"
            "<state>/backup/cameras/<host>/<yyyyMMdd-HHmmss>/, the last 10 per device\n"
            "(default: as set in the window, on unless switched off)"_s},
        {u"no-backup"_s, ValueKind::Flag, {}, u"do not keep them"_s},
        {u"no-check"_s, ValueKind::Flag, {},
            u"do not read each list back after its upload to compare it with what\n"
            "was sent (checked unless switched off in the window)"_s},
        {u"repair"_s, ValueKind::Flag, {},
            u"then send the four lists to exactly the devices that differ, keeping\n"
            "and checking as a send does; a repaired device counts as in step"_s},
        {u"from"_s, ValueKind::Text, u"NAME"_s,
            u"the kept copy, yyyyMMdd-HHmmss (a second copy of one second ends in -2)"_s},
        {u"max-size"_s, ValueKind::Text, u"MB"_s,
            u"a new size cap, kept in the settings for the sends to come (0: none)"_s},
        {u"max-age"_s, ValueKind::Text, u"DAYS"_s, u"a new age cap, kept in the settings likewise (0: none)"_s},
        {u"list"_s, ValueKind::Choice, u"LIST"_s,
            u"the list: wiegand (the Wiegand match list), white, black or ignore"_s,
            {u"wiegand"_s, u"white"_s, u"black"_s, u"ignore"_s}},
        {u"first-line"_s, ValueKind::Text, u"N"_s, u"the first line read, from 1 (the default) to 999999"_s},
        {u"separator"_s, ValueKind::Choice, u"C"_s,
            u"the field separator: ; , tab or space (default: the current one)"_s,
            {u";"_s, u","_s, u"tab"_s, u"space"_s}},
        {u"quote"_s, ValueKind::Choice, u"C"_s, u"the quote character: \" or ' (default: the current one)"_s,
            {u"\""_s, u"'"_s}},
        {u"add"_s, ValueKind::Flag, {},
            u"add the file's entries after those the list holds instead of replacing\n"
            "them (equal plates are not merged)"_s},
        {u"encoding"_s, ValueKind::Choice, u"ENC"_s,
            u"the file's encoding: auto (the default: UTF-8 when the file is valid UTF-8,\n"
            "else Windows-1252; a byte-order mark decides first), utf-8 or windows-1252"_s,
            {u"auto"_s, u"utf-8"_s, u"windows-1252"_s}},
        {u"plate-column"_s, ValueKind::Text, u"N"_s,
            u"the column of the plate, from 1 (default 1); with this or --second-column\n"
            "columns are parted by the separator alone, blanks stay inside them"_s},
        {u"second-column"_s, ValueKind::Text, u"M"_s,
            u"the column of the Wiegand id-number or validity (default: the one after\n"
            "the plate column)"_s},
        {u"max-changes"_s, ValueKind::Text, u"N"_s,
            u"change nothing when more than N entries would be added, removed and\n"
            "changed together; exit 1 saying how many"_s},
        {u"max-change-percent"_s, ValueKind::Text, u"P"_s,
            u"the same as a percentage of the entries the list holds now (an empty list\n"
            "is filled whatever the percentage: it has nothing to lose)"_s},
        {u"send"_s, ValueKind::Flag, {},
            u"after the list was replaced, send the four lists to the devices named after\n"
            "SOURCE, or to every device, as send does; nothing is sent when nothing changed"_s},
        {u"since"_s, ValueKind::Text, u"DATE"_s, u"records from this day on (yyyy-MM-dd, local time)"_s},
        {u"until"_s, ValueKind::Text, u"DATE"_s, u"records up to the end of this day (yyyy-MM-dd)"_s},
        {u"purge-before"_s, ValueKind::Text, u"DATE"_s,
            u"remove every record older than this day (yyyy-MM-dd) from the change history"_s},
        {u"forget"_s, ValueKind::Text, u"PLATE"_s,
            u"remove every record of this plate (letter case ignored) from the change history;\n"
            "needs --yes"_s},
        {u"group"_s, ValueKind::Text, u"NAME"_s,
            u"the lists of this camera group instead of the shared ones (letter case\n"
            "ignored; see groups)"_s},
        {u"largest"_s, ValueKind::Text, u"N"_s,
            u"the most entries the camera holds in one list: a send or restore of a\n"
            "longer list fails for it with reason too-many-entries before anything is\n"
            "sent (0: no limit, the default)"_s},
        {u"allow-empty"_s, ValueKind::Flag, {},
            u"take a source that gives no entry (an empty list); otherwise such a source\n"
            "changes nothing and exits 1"_s},
    };
    // A reference to the static itself, never a copy, so the address of an element stays the same
    // on every call.
    return options;
}

// Names only, without dashes; each must also be a record of Options(), where its kind and help are
// declared.
const QStringList& CommonOptions()
{
    // help is already set by "-h" and "--help" in ParseCliArgs before any lookup, so its record
    // serves the help text and the completion.
    static const QStringList names{u"state-dir"_s, u"json"_s, u"help"_s};
    return names;
}

// version is a Flag record in Options() but is named by no Command, so it is accepted only before
// a command.
const QStringList& ProgramOptions()
{
    static const QStringList names{u"version"_s};
    return names;
}

// The locals below are shorthands for declarations many commands share. They are made on every
// call, yet only the first call reads them, when the static vector is initialized from copies of
// them.
const std::vector<Command>& Commands()
{
    // A default Words: kind None with min and max 0, which WordCountProblem reads as taking no
    // words at all.
    const Words none;
    // Exactly one host, min and max both 1, so zero or two hosts give "needs exactly one HOST".
    const Words oneDevice{WordKind::Device, u"HOST"_s, 1, 1};
    // Zero or more hosts with no upper limit; none given means every device, as the help of check,
    // send and audit says.
    const Words anyDevices{WordKind::Device, u"HOST"_s, 0, kAnyCount};
    // Exactly one file, shared by import and export.
    const Words oneFile{WordKind::File, u"FILE"_s, 1, 1};
    // These shared uses carry no help text of their own, so Options()' text is shown; where the
    // meaning is narrower a command writes its own OptionUse instead, as audit does for parallel.
    const OptionUse parallel{u"parallel"_s};
    const OptionUse maxTime{u"max-time"_s};
    const OptionUse caFile{u"ca-file"_s};
    // Every command here that takes backup also takes no-backup, and its usage shows the pair as
    // --backup|--no-backup.
    const OptionUse backup{u"backup"_s};
    const OptionUse noBackup{u"no-backup"_s};
    // no-check is taken only by the commands that upload lists: send, audit, sync and restore.
    const OptionUse noCheck{u"no-check"_s};

    // Fields follow Command's order: name, usage, help, option uses, words, run function. A name
    // with a space, such as "devices add", is one record, compared whole by FindCommand. Each
    // option use must name a record of Options(), or FindOption finds nothing for it. Sync's
    // SOURCE takes one to any words, the hosts for --send coming after the source as its usage
    // shows; devices add takes a NewDevice, so the completion does not limit it to known hosts;
    // backups takes zero or one HOST.
    static const std::vector<Command> commands{
        {u"devices"_s, u"devices"_s,
            u"Lists the devices: host name and user name, one device a line. Passwords are never shown.\n"_s, {}, none,
            &runDevicesList},
        {u"devices add"_s, u"devices add HOST --user NAME [--password-stdin] [--group NAME] [--largest N]"_s,
            u"Adds a device, or updates the user name and password of the device with the same host name\n"
            "(letter case ignored). HOST is HOST[:PORT] or http://HOST[:PORT] for plain http (the password\n"
            "travels unencrypted), https://HOST[:PORT] for TLS. The password is read from standard input,\n"
            "or asked for without echo when standard input is a terminal; it is never taken from the\n"
            "command line. With --group the device belongs to that camera group (made when new) and\n"
            "receives the shared lists with the group's merged in; without it, it keeps its group.\n"_s,
            {{u"user"_s}, {u"password-stdin"_s},
                {u"group"_s, u"the camera group the device belongs to, made when new"_s}, {u"largest"_s}},
            {WordKind::NewDevice, u"HOST"_s, 1, 1}, &runDevicesAdd},
        {u"devices remove"_s, u"devices remove HOST"_s, u"Removes a device from the device list.\n"_s, {}, oneDevice,
            &runDevicesRemove},
        {u"devices trust"_s, u"devices trust HOST [--fingerprint SHA256] [--yes] [--ca-file FILE]"_s,
            u"Trusts the certificate of an https device whose certificate no trusted authority signed (a\n"
            "camera's own, self-signed one). From then on exactly that certificate is accepted for it and\n"
            "any other fails with reason certificate-changed until it is trusted again.\n"_s,
            {{u"fingerprint"_s}, {u"yes"_s}, caFile}, oneDevice, &runDevicesTrust},
        {u"check"_s, u"check [HOST...] [--parallel N] [--max-time SECONDS] [--ca-file FILE]"_s,
            u"Logs in to the named devices, or to every device, and checks each one's software version\n"
            "(at least 4.3.2). Prints the SHA-256 fingerprint of each https device's certificate, and\n"
            "says which devices are reached over plain http.\n"_s,
            {parallel, maxTime, caFile}, anyDevices, &runCheck},
        {u"send"_s,
            u"send [HOST...] [--parallel N] [--max-time SECONDS] [--dry-run [--entries]] [--backup|--no-backup] "
            "[--no-check] [--ca-file FILE]"_s,
            u"Sends the four lists to the named devices, or to every device, then prints the summary. A\n"
            "device in a camera group is sent the shared lists with its group's merged in: the group's\n"
            "entries first, then the shared entries whose plate the group's list does not hold.\n"_s,
            {parallel, maxTime, {u"dry-run"_s}, {u"entries"_s}, backup, noBackup, noCheck, caFile}, anyDevices,
            &runSend},
        {u"audit"_s,
            u"audit [HOST...] [--parallel N] [--max-time SECONDS] [--repair [--backup|--no-backup] [--no-check]] "
            "[--ca-file FILE]"_s,
            u"Downloads the four lists of the named devices, or of every device, and compares them with the\n"
            "PC's by plate, as the preview of a send does. One line per device: \"in step\", \"differs\" with the\n"
            "entries a send would add, remove and change per list, or \"failed\" with the reason. Each device's\n"
            "result goes to the transfer log (direction audit). Nothing changes unless --repair is given.\n"
            "Exit status: 0 every device in step, 1 at least one differs, 3 at least one could not be\n"
            "reached and none differs, 2 bad usage or a state that cannot be read.\n"_s,
            {{u"parallel"_s, u"compare up to N devices at once (default 1)"_s}, maxTime, {u"repair"_s},
                {u"backup"_s, u"with --repair: keep each device's four lists first, as send does"_s},
                {u"no-backup"_s, u"with --repair: do not keep them"_s},
                {u"no-check"_s, u"with --repair: do not read each list back after its upload"_s}, caFile},
            anyDevices, &runAudit},
        {u"sync"_s,
            u"sync --list wiegand|white|black|ignore SOURCE [--plate-column N] [--second-column M] [--first-line N] "
            "[--separator C] [--quote C] [--max-changes N | --max-change-percent P] [--allow-empty] [--dry-run] "
            "[--send [HOST...] [--parallel N] [--max-time SECONDS] [--backup|--no-backup] [--no-check]] "
            "[--ca-file FILE]"_s,
            u"Replaces a list with the entries of the system that owns them: SOURCE is a delimited text file,\n"
            "- for standard input, or an http:// or https:// address (checked and limited as device answers\n"
            "are). Compares the source with the list by plate, as the preview of a send does, and prints the\n"
            "entries added, removed and changed. With no change nothing is written or sent. A source that\n"
            "cannot be read, is empty or gives no valid entry changes nothing. The separator and quote\n"
            "describe the source; the list files keep theirs. The old list file is kept in backup/, as\n"
            "before every save. Each run goes to the transfer log (direction sync).\n"
            "Exit status: 0 replaced or nothing to change, 1 refused by the guard, a source that cannot\n"
            "be read or gives no entry, a save or a device that failed, 2 bad usage or a state that cannot\n"
            "be read.\n"_s,
            {{u"list"_s}, {u"plate-column"_s}, {u"second-column"_s},
                {u"first-line"_s, u"the first line read, from 1 (the default) to 999999; 2 passes a heading"_s},
                {u"separator"_s, u"the source's field separator: ; , tab or space (default: the current one)"_s},
                {u"quote"_s, u"the source's quote character: \" or ' (default: the current one)"_s}, {u"max-changes"_s},
                {u"max-change-percent"_s}, {u"allow-empty"_s},
                {u"dry-run"_s, u"change and send nothing: print what the sync would change"_s}, {u"send"_s},
                {u"parallel"_s, u"with --send: serve up to N devices at once (default 1)"_s}, maxTime, backup, noBackup,
                noCheck,
                {u"ca-file"_s,
                    u"a PEM file of certificate authorities trusted besides the system's, for an\n"
                    "https SOURCE and https devices (default: the window's Options setting)"_s}},
            {WordKind::File, u"SOURCE"_s, 1, kAnyCount}, &runSync},
        {u"restore"_s,
            u"restore HOST [--from yyyyMMdd-HHmmss] [--max-time SECONDS] [--backup|--no-backup] [--no-check] "
            "[--ca-file FILE]"_s,
            u"Sends a kept copy of a device's lists (see send --backup) back to it: the newest, or the one\n"
            "named by --from. The lists the device holds now are kept first, as before a send.\n"_s,
            {{u"from"_s}, maxTime, backup, noBackup, noCheck, caFile}, oneDevice, &runRestore},
        {u"prune"_s, u"prune [--dry-run] [--max-size MB] [--max-age DAYS]"_s,
            u"Applies the cap on the kept copies of the cameras' lists (kept before each send) by hand, as each\n"
            "send does after keeping a copy: copies older than the age cap go, then the oldest until all\n"
            "fit the size cap (default 2048 MB and 90 days); the newest copy of each camera always stays.\n"
            "Copies broken off by a killed program are removed too. Copies of cameras no longer in the\n"
            "device list are kept like the others and counted apart. Prints what it removed and the\n"
            "space the copies take.\n"_s,
            {{u"dry-run"_s, u"remove nothing: print what would be removed"_s}, {u"max-size"_s}, {u"max-age"_s}}, none,
            &runPrune},
        {u"backups"_s, u"backups [HOST]"_s,
            u"Lists the kept copies of a device's lists (kept before each send), or of every device's,\n"
            "oldest first: device, copy name (the one restore takes), when it was kept, and the entries of each\n"
            "list in it. Exits with 1 when a copy cannot be read. Nothing is changed.\n"_s,
            {}, {WordKind::Device, u"HOST"_s, 0, 1}, &runBackups},
        {u"receive"_s, u"receive HOST [--max-time SECONDS] [--ca-file FILE]"_s,
            u"Replaces the four lists with those of one device. A list whose file does not arrive stays\n"
            "as it was.\n"_s,
            {maxTime, caFile}, oneDevice, &runReceive},
        {u"import"_s,
            u"import --list wiegand|white|black|ignore FILE [--group NAME] [--first-line N] [--separator C] "
            "[--quote C] [--add] [--encoding ENC]"_s,
            u"Replaces a list with the entries of a delimited text file, read from line N on (default 1), or\n"
            "with --add adds them after the entries it holds. Lines that break the entry rules, a second\n"
            "column that is no validity on the white, black and ignore lists, and lines split into more\n"
            "fields than the list takes are skipped and counted by reason; the first skipped lines are\n"
            "printed. The separator (; , tab or space) and quote character (\" or ') become the current\n"
            "ones, as after the window's Import. With --group the group's list (the group made when new).\n"_s,
            {{u"list"_s}, {u"group"_s, u"that camera group's list, the group made when new"_s}, {u"first-line"_s},
                {u"separator"_s}, {u"quote"_s}, {u"add"_s}, {u"encoding"_s}},
            oneFile, &runImport},
        {u"export"_s, u"export --list wiegand|white|black|ignore FILE [--group NAME]"_s,
            u"Writes a list to a text file with the current separator and quote character.\n"_s,
            {{u"list"_s}, {u"group"_s}}, oneFile, &runExport},
        {u"log"_s, u"log [--json]"_s,
            u"Prints the transfer log, oldest first: one line per device for every send and receive\n"
            "(time, direction, host, user name, result, reason code, what failed and why, entries\n"
            "per list, duration in ms), separated by tabs. Passwords are never logged.\n"_s,
            {}, none, &runLog},
        {u"find"_s, u"find TEXT [--group NAME]"_s,
            u"Prints each entry of the four lists whose plate, wiegand id-number or validity contains\n"
            "TEXT (letter case ignored; spaces and hyphens ignored in plates): list, row number,\n"
            "plate and second cell, one entry a line. Exits with 1 when no entry matches (as grep does).\n"
            "Nothing is changed.\n"_s,
            {{u"group"_s}}, {WordKind::Text, u"TEXT"_s, 1, 1}, &runFind},
        {u"lint"_s, u"lint [--group NAME]"_s,
            u"Checks the four lists as the window's \"Check lists\" does: plates on the white and the\n"
            "black list, duplicates within a list, ended validity periods, and entries a camera\n"
            "would refuse. Then each camera group's lists (or, with --group, that group's alone) and\n"
            "the plates its cameras see on the white list of one side and the black list of the other\n"
            "once the group's lists are merged with the shared ones (group-white-and-black). Exits with\n"
            "1 when there are findings. Nothing is changed.\n"_s,
            {{u"group"_s, u"check this camera group's lists and what its cameras see merged"_s}}, none, &runLint},
        {u"groups"_s, u"groups"_s,
            u"Lists the camera groups: each group's name, its devices and the entries of its four lists.\n"
            "A group's lists live in <state>/groups/<folder>/; a device in a group is sent the shared\n"
            "lists with its group's merged in. Nothing is changed.\n"_s,
            {}, none, &runGroups},
        {u"history"_s,
            u"history [PLATE] [--since DATE] [--until DATE] [--json] | history --purge-before DATE | "
            "history --forget PLATE --yes"_s,
            u"Prints the change history, oldest first: one line per changed entry (time, user, PC, list,\n"
            "added/removed/changed, plate, second column before and after, the command that did it) and\n"
            "one per list sent to a camera (\"sent\", the camera, the entries and the SHA-256 of what went\n"
            "over), separated by tabs. With PLATE: that plate's records in the four lists, and the sends of\n"
            "the lists that held it then. Damaged lines are skipped and counted. The history is kept in\n"
            "<state>/history/, a file per month; months older than history_days in the settings (default\n"
            "365) are removed at start. Nothing is changed unless --purge-before or --forget is given.\n"_s,
            {{u"since"_s}, {u"until"_s}, {u"purge-before"_s}, {u"forget"_s},
                {u"yes"_s, u"with --forget: really remove the records"_s}},
            {WordKind::Text, u"PLATE"_s, 0, 1}, &runHistory},
    };
    // Like Options(), a reference to the static, so the Command pointers FindCommand returns
    // outlive the call.
    return commands;
}

// Linear search by exact, case-sensitive name without dashes: "max-time" is found, while
// "Max-Time" and "--max-time" both give nullptr.
const OptionSpec* FindOption(const QString& name)
{
    // The pointer returned points into the static vector of Options(), valid for the rest of the
    // program.
    for (const OptionSpec& option : Options())
        if (option.name == name)
            return &option;
    // nullptr is the only sign of an unknown name; the caller must check it before use.
    return nullptr;
}

// Exact, case-sensitive match on the whole name, spaces included: "devices" and "devices add" are
// two records, and "Send" finds nothing.
const Command* FindCommand(const QString& name)
{
    for (const Command& command : Commands())
        if (command.name == name)
            return &command;
    // nullptr for any name not declared in Commands().
    return nullptr;
}

// Checks no words first, then too few and too many, and builds the message from the command's name
// and the word name; an empty QString means the count fits.
QString WordCountProblem(const Command& command, qsizetype count)
{
    const Words& w = command.words;
    // A command taking no words refuses every count but 0: "log" with one word gives "log takes no
    // arguments".
    if (w.max == 0)
        return count == 0 ? QString() : u"%1 takes no arguments"_s.arg(command.name);
    // min is checked for every command, max only when it is not kAnyCount, so sync (1 to any)
    // refuses 0 words but takes 5.
    const bool tooFew = count < w.min;
    const bool tooMany = w.max != kAnyCount && count > w.max;
    if (!tooFew && !tooMany)
        return {};
    // When min equals max the message names the exact count, whichever side failed: restore with
    // two hosts gives "restore needs exactly one HOST"; one is spelled out, other counts are
    // digits.
    if (w.min == w.max)
        return u"%1 needs exactly %2 %3"_s.arg(command.name, w.min == 1 ? u"one"_s : QString::number(w.min), w.name);
    // Here min differs from max: sync with no word gives "sync needs at least one SOURCE".
    if (tooFew)
        return u"%1 needs at least %2 %3"_s.arg(command.name, w.min == 1 ? u"one"_s : QString::number(w.min), w.name);
    // Only too many is left, and kAnyCount never sets it, so max is a real count: backups with two
    // hosts gives "backups takes at most 1 HOST".
    return u"%1 takes at most %2 %3"_s.arg(command.name, QString::number(w.max), w.name);
}

}  // namespace KovaCli
