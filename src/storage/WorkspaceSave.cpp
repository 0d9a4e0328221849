// Saving the state folder: the five files together, or a snapshot of them on another thread.
#include "storage/Workspace.h"

#include "lists/HostInfo.h"
#include "process/ParallelRun.h"
#include "storage/GroupFolders.h"
#include "storage/KeptCopies.h"
#include "storage/ListFiles.h"
#include "storage/PasswordVault.h"
#include "storage/TextFile.h"
#include "storage/UTools.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>

namespace {

// A keyring that did not take a password stops the settings save, so no password is ever dropped
// nor written in clear.
FileResult saveSettingsFile(
    const QString& path, const TOptions& options, const ListRows& hosts, const QString& keyringError)
{
    // A keyring error becomes the settings result, with its text, and no write is attempted.
    if (!keyringError.isEmpty())
        return FileResult{false, keyringError};
    return SaveSettings(path, options, hosts);
}

// Atomic because snapshots are written on another thread, and afterWrite reads the hook after each
// file.
std::atomic<Workspace::WriteHook> g_writeHook{nullptr};

void afterWrite(const QString& path)
{
    if (const Workspace::WriteHook hook = g_writeHook.load())
        hook(path);
}

}  // namespace

void Workspace::SetWriteHook(WriteHook hook)
{
    // Storing null turns the hook off.
    g_writeHook.store(hook);
}

void StateFiles::listsWrittenIn(QChar delimiter, QChar quote)
{
    // Called once the lists on disk use this delimiter and quote, so later saves see no change of
    // form.
    m_readDelimiter = delimiter;
    m_readQuote = quote;
    m_rewrite = {};
}

// Returns whether the file may be written over. A missing file gives true. A path that is not a
// regular file gives false. Otherwise the file is first copied under another name, readable and
// writable by the owner only.
bool Workspace::keepUnreadable(const QString& path, QStringList& messages)
{
    if (!QFile::exists(path))
        return true;
    if (const QString odd = nonRegularStateFile(path); !odd.isEmpty()) {
        messages.append(odd);
        return false;
    }
    const QString copy = UnreadableCopyPath(path);
    if (QFile::copy(path, copy)) {
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }
    messages.append(QStringLiteral("%1 was not saved: it could not be read at start-up and could not be "
                                   "kept under another name, so it is left as it is.")
                        .arg(path));
    return false;
}

QStringList Workspace::save()
{
    QStringList messages;
    // Once refused, save writes nothing and reports nothing.
    if (m_refused)
        return messages;
    // The checks run in page order; the files are then written side by side (each is encoded and
    // synced to disk on its own), and their messages still come in page order.
    const bool formChanges = m_options.delimiter != m_readDelimiter || m_options.quoteChar != m_readQuote;
    bool allInNewForm = true;
    std::array<QStringList, 4> pageMessages;
    std::array<bool, 4> write{};
    for (int page = 0; page < 4; ++page) {
        const auto p = static_cast<size_t>(page);
        const QString path = lstFileNameByPage(page);
        if (const QString odd = nonRegularStateFile(path); !odd.isEmpty()) {
            pageMessages[p].append(odd);
            continue;
        }
        // A file left alone is skipped without a message; the message was given when it was set
        // aside.
        if (m_leftAlone[p])
            continue;
        if (!m_listLoaded[p]) {
            // Untouched: its file stays as it is, unless it must take the new separator or quote.
            if (!formChanges)
                continue;
            // The untouched list is read in its old form so it can be written in the new one.
            // m_leftAlone is checked again because this read can set it.
            const FileResult r = loadListDetectingForm(page, m_readDelimiter, m_readQuote, pageMessages[p]);
            if (!r.ok) {
                if (!m_leftAlone[p])
                    pageMessages[p].append(r.error);
                // One list that cannot take the new form keeps the settings in the old form
                // further down.
                allInNewForm = false;
                continue;
            }
            m_listLoaded[p] = true;
        }
        if (m_lstUnreadable[p] && !keepUnreadable(path, pageMessages[p]))
            continue;
        write[p] = true;
    }
    std::array<FileResult, 4> saved;
    // Each task writes only its own slot of saved, so no locking is needed between them.
    RunInParallel(4, 4, [&](size_t p) {
        if (!write[p])
            return;
        saved[p]
            = SaveListFile(*listByPage(int(p)), lstFileNameByPage(int(p)), m_options.delimiter, m_options.quoteChar);
        afterWrite(lstFileNameByPage(int(p)));
    });
    for (size_t p = 0; p < 4; ++p) {
        messages.append(pageMessages[p]);
        if (!write[p])
            continue;
        if (saved[p].ok)
            m_lstUnreadable[p] = false;
        else {
            messages.append(saved[p].error);
            allInNewForm = false;
        }
    }

    saveGroups(messages);

    // Written last, reported first, as the operator reads the files: settings, then the lists.
    QStringList settingsMessages;
    const QString oddIni = nonRegularStateFile(m_iniFileName);
    if (!oddIni.isEmpty())
        settingsMessages.append(oddIni);
    else if (!m_leftAlone[kSettingsFile] && (!m_iniUnreadable || keepUnreadable(m_iniFileName, settingsMessages))) {
        TOptions written = m_options;
        // Example: the delimiter changes from ';' to ',' and one list fails to save. The settings
        // keep ';', so that list, still on disk in the old form, reads correctly.
        if (formChanges && !allInNewForm) {
            written.delimiter = m_readDelimiter;
            written.quoteChar = m_readQuote;
        }
        // storeInKeyring runs here, so a keyring failure blocks the settings write.
        const FileResult r = saveSettingsFile(m_iniFileName, written, m_hosts->entries(), storeInKeyring());
        afterWrite(m_iniFileName);
        if (r.ok) {
            m_iniUnreadable = false;
            // Only when every list was written in the new form is that form recorded as the one on
            // disk.
            if (formChanges && allInNewForm)
                listsWrittenIn(m_options.delimiter, m_options.quoteChar);
        } else
            settingsMessages.append(r.error);
    }
    return settingsMessages + messages;
}

StateSnapshot Workspace::snapshot(const std::array<bool, 5>& which, const std::set<GroupPage>& groupLists) const
{
    StateSnapshot s;
    s.iniFileName = m_iniFileName;
    s.lstFileNames = m_lstFileNames;
    s.options = m_options;
    s.diskDelimiter = m_readDelimiter;
    s.diskQuote = m_readQuote;
    // Lists that may not be written stay null, and WriteSnapshot skips them.
    for (int page = 0; page < 4; ++page)
        if (which[size_t(page)] && mayWrite(page))
            s.lists[size_t(page)] = listByPage(page)->shareRows();
    if (which[kSettingsFile] && mayWrite(kSettingsFile)) {
        s.hosts = m_hosts->shareRows();
        // The keyring is written on the calling thread while the snapshot is taken. The writing
        // thread only gets the error.
        s.keyringError = storeInKeyring();
    }
    for (const GroupPage& gp : groupLists) {
        const GroupLists* g = groupByName(gp.group);
        // Only loaded, readable pages of groups that still exist are copied. Requests for other
        // pages are dropped without a message.
        if (!g || gp.page < 0 || gp.page > 3 || !g->loaded[size_t(gp.page)] || g->unreadable[size_t(gp.page)])
            continue;
        s.groupLists.push_back(GroupListSnapshot{GroupPage{g->name, gp.page}, groupFolder(g->name),
            groupListFileName(g->name, gp.page), g->lists[size_t(gp.page)]->shareRows()});
    }
    for (const QString& folder : m_removedGroupFolders) {
        // A group holds that folder again (named anew, or renamed in letter case only): it stays.
        const bool held = std::any_of(m_groups.begin(), m_groups.end(),
            [&](const auto& g) { return GroupFolderName(g->name).compare(folder, Qt::CaseInsensitive) == 0; });
        // Full paths are built here, so the writer needs no Workspace.
        if (!held && !m_folder.isEmpty())
            s.removedGroupFolders.append(m_folder + GroupsFolderName() + u'/' + folder);
    }
    return s;
}

// Works only from the snapshot, so it can run on another thread. Both failed and groups may be
// null.
QStringList Workspace::WriteSnapshot(const StateSnapshot& s, std::array<bool, 5>* failed, GroupSaveOutcome* groups)
{
    QStringList messages;
    auto note = [&](int file, const QString& path, const FileResult& r) {
        if (failed)
            (*failed)[size_t(file)] = !r.ok;
        if (!r.ok)
            messages.append(QStringLiteral("%1 could not be saved: %2").arg(QFileInfo(path).fileName(), r.error));
    };
    // The lists first: the settings name the new separator and quote only once the lists are in them.
    bool listFailed = false;
    for (size_t page = 0; page < 4; ++page) {
        if (!s.lists[page])
            continue;
        const FileResult r
            = SaveListFile(*s.lists[page], s.lstFileNames[page], s.options.delimiter, s.options.quoteChar);
        afterWrite(s.lstFileNames[page]);
        listFailed = listFailed || !r.ok;
        note(int(page), s.lstFileNames[page], r);
    }
    // Failed group lists count as list failures for the settings form, like failed shared lists.
    listFailed = !WriteGroupLists(s, groups, messages) || listFailed;
    if (s.hosts) {
        TOptions written = s.options;
        const bool formChanges = written.delimiter != s.diskDelimiter || written.quoteChar != s.diskQuote;
        if (formChanges && listFailed) {
            written.delimiter = s.diskDelimiter;
            written.quoteChar = s.diskQuote;
        }
        const FileResult r = saveSettingsFile(s.iniFileName, written, *s.hosts, s.keyringError);
        afterWrite(s.iniFileName);
        note(kSettingsFile, s.iniFileName, r);
        // Written in the old form: saved again, in the new one, once the lists make it.
        if (r.ok && formChanges && listFailed && failed)
            (*failed)[kSettingsFile] = true;
    }
    return messages;
}

bool Workspace::WriteGroupLists(const StateSnapshot& s, GroupSaveOutcome* outcome, QStringList& messages)
{
    bool allWritten = true;
    for (const GroupListSnapshot& g : s.groupLists) {
        FileResult r;
        // mkpath makes any missing parent folders too.
        if (!QDir().mkpath(g.folder)) {
            r.ok = false;
            r.error = QStringLiteral("the folder %1 could not be made").arg(g.folder);
        } else {
            r = SaveListFile(*g.rows, g.fileName, s.options.delimiter, s.options.quoteChar);
        }
        // The hook runs even after a failure.
        afterWrite(g.fileName);
        if (!r.ok) {
            allWritten = false;
            if (outcome)
                outcome->failed.push_back(g.which);
            messages.append(QStringLiteral("%1 of the group %2 could not be saved: %3")
                                .arg(QFileInfo(g.fileName).fileName(), g.which.group, r.error));
        }
    }
    // If any group list failed, no folder is removed, because an old folder may hold the only copy
    // of those rows.
    if (!allWritten)
        return false;
    // Only once the renamed groups' lists are in their new folders does the old one go.
    for (const QString& folder : s.removedGroupFolders) {
        QDir dir(folder);
        // A folder that is already gone counts as removed.
        if (!dir.exists() || dir.removeRecursively()) {
            if (outcome)
                outcome->foldersRemoved.append(folder);
        } else {
            messages.append(QStringLiteral("The folder %1 of a removed group could not be removed.").arg(folder));
        }
    }
    return true;
}

QStringList Workspace::keepUnreadableNow()
{
    QStringList messages;
    auto keep = [&](int file, const QString& path, bool& unreadable) {
        // Only unreadable files that are not left alone are handled. A missing file simply clears
        // its flag.
        if (!unreadable || m_leftAlone[size_t(file)])
            return;
        if (!QFile::exists(path)) {
            unreadable = false;
            return;
        }
        if (!QFileInfo(path).isFile()) {
            // A folder or device where the file should be: the read error said so already, and
            // nothing is written over it.
            m_leftAlone[size_t(file)] = true;
            return;
        }
        const QString copy = UnreadableCopyPath(path);
        if (QFile::copy(path, copy)) {
            QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            messages.append(QStringLiteral("%1 has been kept as %2.").arg(path, copy));
            unreadable = false;
        } else {
            messages.append(QStringLiteral("%1 could not be kept under another name, so it is left as it is "
                                           "and will not be saved.")
                                .arg(path));
            m_leftAlone[size_t(file)] = true;
        }
    };
    // The settings file is handled first, then the four lists in page order.
    keep(kSettingsFile, m_iniFileName, m_iniUnreadable);
    for (int page = 0; page < 4; ++page)
        keep(page, m_lstFileNames[size_t(page)], m_lstUnreadable[size_t(page)]);
    return messages;
}

bool StateFiles::mayWrite(int file) const
{
    // A number outside the range 0 to kSettingsFile may never be written.
    if (file < 0 || file > kSettingsFile)
        return false;
    if (m_leftAlone[size_t(file)])
        return false;
    return file == kSettingsFile ? !m_iniUnreadable : !m_lstUnreadable[size_t(file)];
}
