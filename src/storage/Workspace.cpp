/*
 * Builds the state file names from a folder, makes the four list stores and the device store, and
 * reads the state back. Loading runs in a fixed order: settings first (devices, options and the
 * separator and quote the lists were read in), then the group folders, then the four shared lists,
 * then the group lists; loadSettingsAndCheckLists and loadListsAfterSettings split that order in
 * two. The per-page flags (loaded, unreadable, left alone, rewrite) are set while lists load. Each
 * page's flags are touched only by that page's load, which lets the four lists be read in
 * parallel.
 */
#include "storage/Workspace.h"

#include "lists/HostInfo.h"
#include "process/ParallelRun.h"
#include "storage/BuildSettings.h"
#include "storage/KeptCopies.h"
#include "storage/ListFiles.h"
#include "storage/PasswordVault.h"
#include "storage/TextFile.h"
#include "storage/UTools.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <array>
#include <atomic>

#include <set>

#ifdef _WIN32
#include "storage/PlatformWin.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Tab and space would be invisible in a message, so they are named; any other character stands as
// itself.
QString charName(QChar c)
{
    if (c == u'\t')
        return QStringLiteral("tab");
    if (c == u' ')
        return QStringLiteral("space");
    return QString(c);
}

}  // namespace

StateFiles::StateFiles(const QString& stateFolder)
    : m_folder(stateFolder)
{
    // An empty folder gets no separator, so the file names become bare names relative to the
    // working folder.
    if (!m_folder.isEmpty() && !m_folder.endsWith(u'/') && !m_folder.endsWith(QDir::separator()))
        m_folder += u'/';
    const QString base = m_folder + ProductName();
    m_iniFileName = base + QStringLiteral(".ini");
    // Kept in page order 0..3, which is what lstFileNameByPage indexes.
    m_lstFileNames = {base + QStringLiteral(".lst"), base + QStringLiteral(".lst_white"),
        base + QStringLiteral(".lst_black"), base + QStringLiteral(".lst_ignore")};
}

QString StateFiles::ProductName()
{
    return QStringLiteral(KOVA_PRODUCT_NAME);
}

Workspace::Workspace(const QString& stateFolder, const StoreMaker& makeStore)
    : StateFiles(stateFolder)
{
    // Without a maker every store is a plain ListStore.
    m_makeStore = makeStore ? makeStore : [](ListStore::Kind kind) { return std::make_unique<ListStore>(kind); };
    const auto& make = m_makeStore;
    // Page 0 holds Wiegand entries and pages 1 to 3 hold plates; the device list comes from the
    // same maker.
    m_lists = {make(ListStore::Kind::Wiegand), make(ListStore::Kind::Plate), make(ListStore::Kind::Plate),
        make(ListStore::Kind::Plate)};
    m_hosts = make(ListStore::Kind::Host);
    if (!m_folder.isEmpty())
        KeepPreviousVersionsIn(m_folder);
}

QString Workspace::StateFolderProblem(const QString& folder)
{
#ifdef _WIN32
    // Windows has no owner-or-mode rule to read; its access list tells who else may write.
    const QFileInfo info(folder);
    if (!info.exists())
        return {};
    QString path = folder;
    // The trailing separator is dropped only for the message; a length of 1 keeps a root "/" as it
    // is.
    if (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    if (!info.isDir())
        return QStringLiteral(
            "The state folder %1 is not a folder; it is not used. Remove it or choose another folder.")
            .arg(path);
    if (const QString who = PlatformWin::OthersWhoMayWrite(path); !who.isEmpty())
        return QStringLiteral("The state folder %1 can be written by %2; it is not used, since they could change the "
                              "devices and their passwords. Make it private: take the write permission of Everyone "
                              "and Users away in its Properties, Security.")
            .arg(QDir::toNativeSeparators(path), who);
    return {};
#else
    struct stat st {};
    // Any failure of stat, a missing folder included, gives no problem: the folder is then
    // accepted.
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return {};
    QString path = folder;
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral(
            "The state folder %1 is not a folder; it is not used. Remove it or choose another folder.")
            .arg(path);
    // The owner is compared with the effective user id, not the real one.
    if (st.st_uid != ::geteuid())
        return QStringLiteral("The state folder %1 belongs to another user (uid %2, you are uid %3); it is not used, "
                              "since its owner could change the devices and their passwords. Use a folder of your "
                              "own, or take it over: chown %3 '%1'")
            .arg(path)
            .arg(st.st_uid)
            .arg(::geteuid());
    // Write permission for the group or for others is refused. The message names "every user" when
    // the others bit is set, and prints the mode as four octal digits, for example 0775.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("The state folder %1 can be written by %2 (mode %3); it is not used, since they could "
                              "change the devices and their passwords. Make it private: chmod go-w '%1'")
            .arg(path, (st.st_mode & S_IWOTH) != 0 ? QStringLiteral("every user") : QStringLiteral("its group"),
                QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0'));
    return {};
#endif
}

QString Workspace::DefaultStateFolder()
{
    return GetAppDataFolder(QStringLiteral("TAVIR"), ProductName(), true);
}

ListStore* Workspace::listByPage(int page)
{
    // Any page outside 0..3 gives nullptr rather than an index out of range.
    return page >= 0 && page < 4 ? m_lists[size_t(page)].get() : nullptr;
}

const ListStore* Workspace::listByPage(int page) const
{
    // The non-const overload only looks the store up, so casting away const changes nothing.
    return const_cast<Workspace*>(this)->listByPage(page);
}

QString StateFiles::lstFileNameByPage(int page) const
{
    return page >= 0 && page < 4 ? m_lstFileNames[static_cast<size_t>(page)] : QString();
}

QString Workspace::nonRegularStateFile(const QString& path)
{
    // Not followed: a link would have another file read and rewritten in the state's name.
    const QString kind = NonRegularFileKind(path, false);
    return kind.isEmpty() ? QString() : NotRegularFileMessage(path, kind);
}

QStringList Workspace::load()
{
    QStringList messages;
    // A refused workspace reads nothing and reports nothing.
    if (m_refused)
        return messages;
    loadSettings(messages);
    findGroups();
    loadLists(messages);
    loadGroupLists(messages);
    return messages;
}

QStringList Workspace::loadSettingsAndCheckLists()
{
    QStringList messages;
    if (m_refused)
        return messages;
    loadSettings(messages);
    for (int page = 0; page < 4; ++page) {
        const QString path = lstFileNameByPage(page);
        // Each page starts as unloaded, so the later save leaves its file alone unless the list is
        // replaced. A page is flagged unreadable when its file is not regular or cannot be opened.
        m_listLoaded[static_cast<size_t>(page)] = false;
        QString problem = nonRegularStateFile(path);
        if (problem.isEmpty())
            problem = FileOpenProblem(path);
        m_lstUnreadable[static_cast<size_t>(page)] = !problem.isEmpty();
        if (!problem.isEmpty())
            messages.append(problem);
    }
    findGroups();
    // Every group list is marked unloaded too, since none of them is read here.
    for (auto& g : m_groups)
        g->loaded = {};
    return messages;
}

QStringList Workspace::loadListsAfterSettings()
{
    QStringList messages;
    if (m_refused)
        return messages;
    loadLists(messages);
    loadGroupLists(messages);
    return messages;
}

THostInfo Workspace::device(int row) const
{
    THostInfo d = HostAt(*m_hosts, row);
    // The stored row carries none of these: they are looked up in the options by host name each
    // time.
    d.certificate = TrustedCertificate(m_options, d.hostname);
    d.caFile = m_options.caFile;
    d.group = DeviceGroup(m_options, d.hostname);
    d.largestList = LargestList(m_options, d.hostname);
    return d;
}

void Workspace::loadSettings(QStringList& messages)
{
    if (const QString odd = nonRegularStateFile(m_iniFileName); !odd.isEmpty()) {
        // A settings path that is no regular file is not read; m_options keeps whatever it held
        // before.
        m_iniUnreadable = true;
        messages.append(odd);
        m_hosts->resetMarks();
    } else {
        SettingsLoad settings = LoadSettings(m_iniFileName);
        // A file that loaded but was damaged also counts as unreadable.
        m_iniUnreadable = !settings.result.ok || settings.damaged;
        if (!settings.result.ok)
            messages.append(settings.result.error);
        if (!settings.notice.isEmpty())
            messages.append(settings.notice);
        m_options = settings.options;
        for (THostInfo& host : settings.hosts) {
            // With the keyring option, the keyring's password replaces whatever the file gave,
            // even when the keyring gives none.
            if (m_options.passwordKeyring)
                host.password = keyringPassword(host.hostname);
            int row = -1;
            // A host without a password is only appended when no row has its name yet, so an
            // existing row keeps its password.
            if (!host.password.isEmpty())
                row = AddOrUpdateHost(*m_hosts, host);
            else if (m_hosts->findItem(host.hostname, 0) < 0)
                row = m_hosts->appendHost(host.hostname, host.username, QString());
            // The selection as the last run left it.
            if (row >= 0)
                m_hosts->setSelected(row, host.selected);
        }
        m_hosts->resetMarks();
    }
    // Recorded so that listFormChanged can tell when the options name another form than the files
    // on disk are in.
    m_readDelimiter = m_options.delimiter;
    m_readQuote = m_options.quoteChar;
}

void Workspace::loadLists(QStringList& messages)
{
    std::array<QStringList, 4> said;
    // Each call writes only said[p] and element p of the per-page flags, which is what makes the
    // parallel run possible.
    const auto loadPage = [&](size_t p) {
        const int page = static_cast<int>(p);
        if (const QString odd = nonRegularStateFile(lstFileNameByPage(page)); !odd.isEmpty()) {
            m_lstUnreadable[p] = true;
            said[p].append(odd);
            return;
        }
        const FileResult r = loadListDetectingForm(page, m_options.delimiter, m_options.quoteChar, said[p]);
        // The list was cleared and flagged by loadListDetectingForm; m_listLoaded stays false, so
        // save never writes it.
        if (m_leftAlone[p])
            return;
        m_lstUnreadable[p] = !r.ok;
        m_listLoaded[p] = true;
        if (!r.ok)
            said[p].append(r.error);
    };
    // Plain stores (no views) may be filled side by side: each page touches only its own store
    // and its own elements of the per-page flags.
    if (m_readListsInParallel)
        RunInParallel(said.size(), static_cast<int>(said.size()), loadPage);
    else
        for (size_t p = 0; p < said.size(); ++p)
            loadPage(p);
    // Messages come out in page order whatever order the threads finished in.
    for (const QStringList& m : said)
        messages.append(m);
}

FileResult Workspace::loadListDetectingForm(int page, QChar delimiter, QChar quote, QStringList& messages)
{
    ListStore& list = *listByPage(page);
    const QString path = lstFileNameByPage(page);
    const auto p = static_cast<size_t>(page);
    const bool wiegand = list.kind() == ListStore::Kind::Wiegand;
    // Reset first, so a form found by an earlier load does not carry over.
    m_rewrite[p] = false;
    FileResult r = LoadListFile(list, path, 1, delimiter, quote);
    if (!r.ok)
        return r;
    const FormSample sample = SampleListForm(path, wiegand, delimiter, quote);
    // When the sample in the settings' form is not mostly misread, that load stands.
    if (!sample.mostMisread())
        return r;
    // A save stopped between the list files and the settings (a kill, a full disk) can leave a
    // list in another form than the settings name: read it in the form it parses in.
    qsizetype best = sample.misread;
    // A null bestDelimiter means no other form did better.
    QChar bestDelimiter;
    QChar bestQuote;
    // Seven other separator and quote pairs are tried. A pair wins only with strictly fewer
    // misread lines than the best so far and without being mostly misread, so on a tie the earlier
    // pair in this order is kept.
    for (const QChar d : {QChar(u';'), QChar(u','), QChar(u'\t'), QChar(u' ')}) {
        for (const QChar q : {QChar(u'"'), QChar(u'\'')}) {
            if (d == delimiter && q == quote)
                continue;
            const FormSample other = SampleListForm(path, wiegand, d, q);
            if (other.misread < best && !other.mostMisread()) {
                best = other.misread;
                bestDelimiter = d;
                bestQuote = q;
            }
        }
    }
    if (!bestDelimiter.isNull()) {
        r = LoadListFile(list, path, 1, bestDelimiter, bestQuote);
        // Only a successful re-read is marked for rewriting in the settings' form.
        m_rewrite[p] = r.ok;
        messages.append(
            QStringLiteral("%1 is written with the separator %2 and the quote %3, not with %4 and %5 as "
                           "the settings say (a save was stopped part-way); it is read in its own form "
                           "and written again in the settings' form.")
                .arg(path, charName(bestDelimiter), charName(bestQuote), charName(delimiter), charName(quote)));
        return r;
    }
    // Half or fewer lines skipped keeps the load. For example, with 10 lines considered, 5 skipped
    // is kept (10 <= 10), while 6 skipped (12 > 10) falls through to clearing the list.
    if (r.linesSkipped * 2 <= r.linesConsidered)
        return r;
    // Most lines skipped in every form: loading it would show a list that is mostly missing, and
    // saving it would make that final. It is neither loaded nor written.
    list.clearList();
    m_lstUnreadable[p] = true;
    m_leftAlone[p] = true;
    messages.append(QStringLiteral("%1 does not read as a list with the separator %2 and the quote %3 the settings "
                                   "name (%4 of %5 lines are skipped); it is not loaded and is left as it is.")
                        .arg(path, charName(delimiter), charName(quote))
                        .arg(r.linesSkipped)
                        .arg(r.linesConsidered));
    // The message is already in messages, and loadPage returns early for a page left alone, so
    // this error is not reported twice.
    r.ok = false;
    r.error = messages.last();
    return r;
}

int Workspace::firstPage() const
{
    // With counts 5, 3, 4, 2 this gives page 2: 3 > 5 fails, 4 > 3 picks page 2, and 2 > 4 fails,
    // even though page 0 holds the most.
    int page = 0;
    if (m_lists[1]->count() > m_lists[0]->count())
        page = 1;
    if (m_lists[2]->count() > m_lists[1]->count())
        page = 2;
    if (m_lists[3]->count() > m_lists[2]->count())
        page = 3;
    return page;
}
