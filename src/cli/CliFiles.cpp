// import, export: a list from or to a delimited text file; backups: the kept camera copies.
#include "cli/CliContext.h"

#include "about/UVersionInfo.h"
#include "cli/CliArgs.h"
#include "cli/DevicePool.h"
#include "device/CameraBackup.h"
#include "device/DeviceFormat.h"
#include "device/DeviceTransfer.h"
#include "device/HttpClient.h"
#include "lists/HostInfo.h"
#include "lists/ListStore.h"
#include "storage/ImportReader.h"
#include "storage/ListFiles.h"
#include "storage/StateLock.h"
#include "storage/TextFile.h"
#include "storage/Workspace.h"

#include <QDateTime>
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

namespace {

// Returns the page index named by --list. It returns -1 after printing a usage error when the
// option is missing or names no list, so callers only need to test for a negative value.
int listOption(const Context& c, const QString& command)
{
    if (!c.args.values.contains(QStringLiteral("list"))) {
        usageError(c.out, QStringLiteral("%1 needs --list wiegand|white|black|ignore").arg(command), command);
        return -1;
    }
    // listPage maps a list name to its page index and returns a negative value for an unknown
    // name. Page 0 is the Wiegand list, as runImport's settings.wiegand shows.
    const int page = listPage(c.args.value(QStringLiteral("list")));
    if (page < 0)
        usageError(c.out,
            QStringLiteral("Unknown list %1: use wiegand, white, black or ignore")
                .arg(c.args.value(QStringLiteral("list"))),
            command);
    return page;
}

// The --list page and the one FILE that import and export take; nothing after a usage error.
struct ListAndFile {
    int page = -1;
    QString file;
};

// The file is the first positional word. Whether it exists is not checked here.
std::optional<ListAndFile> listAndFile(const Context& c, const QString& command)
{
    const int page = listOption(c, command);
    if (page < 0)
        return std::nullopt;
    return ListAndFile{page, c.words.first()};
}

}  // namespace

// Checks every option before taking the lock, then reads and parses the file and, with --add, puts
// the existing entries in front. It then replaces the list, saves, writes a change-history entry
// for shared lists, and reports counts and skipped lines. The exit status is the save's status.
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
        // --first-line ranges from 1 to kMaxFirstLine, and 1 means reading starts at the file's
        // first line.
        const std::optional<int> n = parseInt(c.args.value(QStringLiteral("first-line")), 1, kMaxFirstLine);
        if (!n)
            return usageError(
                c.out, QStringLiteral("--first-line needs a number from 1 to %1").arg(kMaxFirstLine), command);
        firstLine = *n;
    }
    std::optional<QChar> separator;
    if (c.args.values.contains(QStringLiteral("separator"))) {
        // parseChoice maps the typed value to a character from kSeparators and gives nullopt for
        // anything else. The same holds for --quote with kQuotes.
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

    TextEncoding encoding = TextEncoding::Automatic;
    if (c.args.values.contains(QStringLiteral("encoding"))) {
        const std::optional<TextEncoding> e = EncodingFromName(c.args.value(QStringLiteral("encoding")));
        if (!e)
            return usageError(c.out, QStringLiteral("--encoding must be auto, utf-8 or windows-1252"), command);
        encoding = *e;
    }
    const bool add = c.args.flags.contains(QStringLiteral("add"));

    // This early check lets a missing file fail without waiting for the lock. The file is read
    // again under the lock, and that read can still fail.
    if (!QFileInfo::exists(file)) {
        c.out.message(QStringLiteral("Cannot read %1: no such file").arg(file));
        return ExitUsage;
    }

    // The list imported into is replaced whole; the others stay as their files are.
    // --add keeps the entries there: the list is read first. A replaced one need not be.
    LockedState s = openForChange(c, add ? StateLoad::Everything : StateLoad::SettingsOnly);
    if (s.status != ExitOk)
        return s.status;
    Workspace& workspace = *s.workspace;
    // --group: the group's list, the group made when it is new.
    const std::optional<QString> group = groupOption(c, workspace, command, true);
    if (!group)
        return ExitUsage;
    // An empty group name means the shared lists. A new group is only added to the workspace here
    // and is written later, together with everything else, by saveState.
    if (!group->isEmpty() && workspace.findGroup(*group).isEmpty()) {
        if (const QString problem = workspace.addGroup(*group); !problem.isEmpty())
            return usageError(c.out, problem, command);
        c.out.message(QStringLiteral("New group %1").arg(*group));
    }
    TOptions& options = workspace.options();
    // As after the window's Import: the separator and quote chosen become the current ones.
    if (separator)
        options.delimiter = *separator;
    if (quote)
        options.quoteChar = *quote;

    // Gets the named group's list for this page, or the shared list when the group name is empty.
    ListStore& list = *workspace.list(*group, page);
    // The change history records the shared lists' changes (its records name the list, not a group).
    const std::shared_ptr<const ListRows> before = group->isEmpty() ? savedListRows(workspace, page) : nullptr;
    FileBytesResult read = ReadFileBytes(file);
    if (!read.exists || !read.ok) {
        c.out.message(QStringLiteral("Cannot read %1: %2").arg(file, read.error));
        return ExitUsage;
    }
    ImportSettings settings;
    settings.wiegand = page == 0;
    settings.firstLine = firstLine;
    // The options already hold the --separator and --quote values when they were given. The parse
    // and the saved options therefore use the same characters.
    settings.delimiter = options.delimiter;
    settings.quote = options.quoteChar;
    ListRows rows;
    // BytesForEncoding applies the chosen encoding, Automatic by default, before the text is
    // parsed. rows receives only the accepted entries.
    const ImportResult imported = ReadImport(BytesForEncoding(std::move(read.bytes), encoding), settings, rows);
    const FileResult& loaded = imported.file;
    if (!loaded.ok) {
        c.out.message(QStringLiteral("Cannot read %1: %2").arg(file, loaded.error));
        return ExitUsage;
    }
    // taken counts only the file's accepted rows, before the existing entries are put in front
    // with --add.
    const int taken = static_cast<int>(rows.size());
    if (add) {
        // After the entries there, in file order; equal plates are not merged.
        ListRows both = list.entries();
        both.reserve(both.size() + rows.size());
        for (ListEntry& e : rows) {
            // Row numbers continue after the existing entries. With 3 entries already in the list,
            // the first imported row gets 4 and the next gets 5.
            e.rowNumber = static_cast<qint32>(both.size() + 1);
            both.push_back(std::move(e));
        }
        rows = std::move(both);
    }
    // The list is cleared, then filled, and marked as replaced, for the group list or the shared
    // one, before the save.
    list.clearList();
    list.replaceAll(std::move(rows));
    if (group->isEmpty())
        workspace.markListReplaced(page);
    else
        workspace.markGroupListReplaced(*group, page);
    const int skipped = static_cast<int>(loaded.linesSkipped);

    // The change-history entry is written only when the save succeeded and a snapshot exists. It
    // is labelled with the file's absolute path.
    const int status = saveState(workspace, c.out);
    if (status == ExitOk && before)
        journalListChanges(
            c, workspace, {{page, before}}, QStringLiteral("import %1").arg(QFileInfo(file).absoluteFilePath()));
    if (c.out.json()) {
        QJsonObject byReason;
        // skippedBy is indexed by SkipReason. Only reasons with a nonzero count go into the JSON
        // object.
        for (size_t i = 0; i < loaded.skippedBy.size(); ++i)
            if (loaded.skippedBy[i] > 0)
                byReason.insert(SkipReasonText(static_cast<SkipReason>(i)), static_cast<qint64>(loaded.skippedBy[i]));
        QJsonArray lines;
        for (const SkippedLine& s : imported.firstSkipped)
            lines.append(QJsonObject{{"line", static_cast<qint64>(s.line)}, {"text", s.text},
                {"reason", SkipReasonText(s.reason)}, {"field", s.field}});
        // The JSON object is printed even when the save failed, with "saved" set to false. The
        // text result line is printed only on success.
        QJsonObject o{{"type", "import"}, {"list", kListNames[page]}, {"file", file}, {"firstLine", firstLine},
            {"taken", taken}, {"skipped", skipped}, {"cleaned", static_cast<qint64>(loaded.entriesCleaned)},
            {"added", add}, {"entries", list.count()}, {"skippedBy", byReason}, {"skippedLines", lines},
            {"saved", status == ExitOk}};
        if (!group->isEmpty())
            o.insert(QStringLiteral("group"), *group);
        c.out.object(o);
    } else if (status == ExitOk) {
        // For a group list, the title gets " of the group NAME". The word follows taken: 1 gives
        // "line", any other count gives "lines".
        c.out.result(QStringLiteral("Imported %1 into the %2: %3 %4 taken, %5 skipped%6")
                         .arg(file,
                             QLatin1String(kListTitles[page])
                                 + (group->isEmpty() ? QString() : QStringLiteral(" of the group %1").arg(*group)))
                         .arg(taken)
                         .arg(taken == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                         .arg(skipped)
                         .arg(cleanedNote(loaded.entriesCleaned)));
        // Why, on the error stream: the result line stays one line for scripts.
        if (skipped > 0) {
            c.out.message(QStringLiteral("Skipped: ") + SkipCountsText(loaded.skippedBy));
            for (const SkippedLine& s : imported.firstSkipped)
                c.out.message(SkippedLineText(s));
        }
    }
    return status;
}

// Writes one list to a delimited text file using the current delimiter and quote character. It
// takes no lock and changes no state.
int runExport(Context& c)
{
    const QString command = QStringLiteral("export");
    const std::optional<ListAndFile> target = listAndFile(c, command);
    if (!target)
        return ExitUsage;
    const int page = target->page;
    const QString file = target->file;

    Workspace workspace(stateFolder(c.args));
    // The default load is used here rather than SettingsOnly, because the list's entries are what
    // gets written.
    if (!loadState(workspace, c.out))
        return ExitUsage;
    // With create set to false, an unknown group is an error, and the message names the existing
    // groups.
    const std::optional<QString> group = groupOption(c, workspace, command, false);
    if (!group)
        return ExitUsage;
    const ListStore& list = *workspace.list(*group, page);
    const FileResult saved = SaveListFile(list, file, workspace.options().delimiter, workspace.options().quoteChar);
    // A failed write gives ExitFailed, not a usage error.
    if (!saved.ok) {
        c.out.message(saved.error);
        return ExitFailed;
    }
    if (c.out.json())
        c.out.object({{"type", "export"}, {"list", kListNames[page]}, {"file", file}, {"entries", list.count()}});
    else
        c.out.result(QStringLiteral("File saved %1 (%2 %3 of the %4)")
                         .arg(file)
                         .arg(list.count())
                         .arg(list.count() == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
                         .arg(QLatin1String(kListTitles[page])));
    return ExitOk;
}

// Lists, for each picked device, every kept camera copy with its time and its entry count per
// list. It returns ExitFailed when any copy cannot be read or checked, and ExitOk otherwise,
// including when there are no copies.
int runBackups(Context& c)
{
    Workspace workspace(stateFolder(c.args));
    std::vector<THostInfo> devices;
    if (!loadState(workspace, c.out) || !pickDevices(workspace, c, devices))
        return ExitUsage;
    const QString state = workspace.stateFolder();
    bool allRead = true;
    int shown = 0;
    for (const THostInfo& d : devices) {
        for (const QString& name : CameraCopies(state, d.hostname)) {
            ++shown;
            // The name is the local time it was kept ("-2" when that second was taken twice).
            const QDateTime kept = QDateTime::fromString(name.left(15), QStringLiteral("yyyyMMdd-HHmmss"));
            const QString time = kept.isValid() ? kept.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
            DeviceFiles files;
            std::array<qsizetype, kDevicePageCount> entries{};
            QString error;
            // The copy is read, then checked, and the check fills entries with the count for each
            // page. If either step fails, error is set and ok is false.
            const bool ok
                = ReadCameraCopy(state, d.hostname, name, files, &error) && CheckCameraCopy(files, entries, &error);
            allRead = allRead && ok;
            if (c.out.json()) {
                QJsonObject o{{"type", "backup"}, {"host", d.hostname}, {"name", name}, {"time", time}, {"ok", ok}};
                if (ok) {
                    QJsonObject counts;
                    for (int p = 0; p < kDevicePageCount; ++p)
                        counts.insert(
                            QLatin1String(kListNames[p]), static_cast<qint64>(entries[static_cast<size_t>(p)]));
                    o.insert(QStringLiteral("entries"), counts);
                } else {
                    o.insert(QStringLiteral("error"), error);
                }
                c.out.object(o);
                continue;
            }
            QStringList counts;
            // The counts are built even for an unreadable copy but are shown only when ok is true.
            // Otherwise the fourth column is "unreadable: " followed by the error.
            for (int p = 0; p < kDevicePageCount; ++p)
                counts.append(
                    QStringLiteral("%1 %2").arg(QLatin1String(kListNames[p])).arg(entries[static_cast<size_t>(p)]));
            c.out.result(QStringLiteral("%1\t%2\t%3\t%4")
                             .arg(d.hostname, name, time,
                                 ok ? counts.join(QStringLiteral(", ")) : QStringLiteral("unreadable: ") + error));
        }
    }
    // The "No kept copies" note is printed only in text mode, on the message stream. In JSON mode
    // the output is simply empty.
    if (!c.out.json() && shown == 0)
        c.out.message(QStringLiteral("No kept copies"));
    return allRead ? ExitOk : ExitFailed;
}

}  // namespace KovaCli
