#include "storage/Workspace.h"

#include "lists/HostInfo.h"
#include "storage/BuildSettings.h"
#include "storage/KeptCopies.h"
#include "storage/ListFiles.h"
#include "storage/ParallelRun.h"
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

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A keyring that did not take a password stops the settings save, so no password is ever dropped
// nor written in clear.
FileResult saveSettingsFile(
    const QString& path, const TOptions& options, const ListRows& hosts, const QString& keyringError)
{
    if (!keyringError.isEmpty())
        return FileResult{false, keyringError};
    return SaveSettings(path, options, hosts);
}

std::atomic<Workspace::WriteHook> g_writeHook{nullptr};

void afterWrite(const QString& path)
{
    if (const Workspace::WriteHook hook = g_writeHook.load())
        hook(path);
}

QString charName(QChar c)
{
    if (c == u'\t')
        return QStringLiteral("tab");
    if (c == u' ')
        return QStringLiteral("space");
    return QString(c);
}

}  // namespace

void Workspace::SetWriteHook(WriteHook hook)
{
    g_writeHook.store(hook);
}

Workspace::Workspace(const QString& stateFolder)
    : m_folder(stateFolder)
{
    if (!m_folder.isEmpty() && !m_folder.endsWith(u'/') && !m_folder.endsWith(QDir::separator()))
        m_folder += u'/';
    const QString base = m_folder + ProductName();
    m_iniFileName = base + QStringLiteral(".ini");
    m_lstFileNames = {base + QStringLiteral(".lst"), base + QStringLiteral(".lst_white"),
        base + QStringLiteral(".lst_black"), base + QStringLiteral(".lst_ignore")};
    if (!m_folder.isEmpty())
        KeepPreviousVersionsIn(m_folder);
}

QString Workspace::ProductName()
{
    return QStringLiteral(KOVA_PRODUCT_NAME);
}

QString Workspace::StateFolderProblem(const QString& folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return {};
    QString path = folder;
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral(
            "The state folder %1 is not a folder; it is not used. Remove it or choose another folder.")
            .arg(path);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("The state folder %1 belongs to another user (uid %2, you are uid %3); it is not used, "
                              "since its owner could change the devices and their passwords. Use a folder of your "
                              "own, or take it over: chown %3 '%1'")
            .arg(path)
            .arg(st.st_uid)
            .arg(::geteuid());
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("The state folder %1 can be written by %2 (mode %3); it is not used, since they could "
                              "change the devices and their passwords. Make it private: chmod go-w '%1'")
            .arg(path, (st.st_mode & S_IWOTH) != 0 ? QStringLiteral("every user") : QStringLiteral("its group"),
                QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0'));
    return {};
}

QString Workspace::DefaultStateFolder()
{
    return GetAppDataFolder(QStringLiteral("TAVIR"), ProductName(), true);
}

AccessListModel* Workspace::listByPage(int page)
{
    switch (page) {
    case 0: return &m_wiegand;
    case 1: return &m_white;
    case 2: return &m_black;
    case 3: return &m_ignore;
    default: return nullptr;
    }
}

const AccessListModel* Workspace::listByPage(int page) const
{
    return const_cast<Workspace*>(this)->listByPage(page);
}

QString Workspace::lstFileNameByPage(int page) const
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
    if (m_refused)
        return messages;
    loadSettings(messages);
    loadLists(messages);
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
        m_listLoaded[static_cast<size_t>(page)] = false;
        QString problem = nonRegularStateFile(path);
        if (problem.isEmpty())
            problem = FileOpenProblem(path);
        m_lstUnreadable[static_cast<size_t>(page)] = !problem.isEmpty();
        if (!problem.isEmpty())
            messages.append(problem);
    }
    return messages;
}

QStringList Workspace::loadListsAfterSettings()
{
    QStringList messages;
    if (m_refused)
        return messages;
    loadLists(messages);
    return messages;
}

THostInfo Workspace::device(int row) const
{
    THostInfo d = HostAt(m_hosts, row);
    d.certificate = TrustedCertificate(m_options, d.hostname);
    d.caFile = m_options.caFile;
    return d;
}

void Workspace::loadSettings(QStringList& messages)
{
    if (const QString odd = nonRegularStateFile(m_iniFileName); !odd.isEmpty()) {
        m_iniUnreadable = true;
        messages.append(odd);
        m_hosts.resetMarks();
    } else {
        SettingsLoad settings = LoadSettings(m_iniFileName);
        m_iniUnreadable = !settings.result.ok || settings.damaged;
        if (!settings.result.ok)
            messages.append(settings.result.error);
        if (!settings.notice.isEmpty())
            messages.append(settings.notice);
        m_options = settings.options;
        for (THostInfo& host : settings.hosts) {
            if (m_options.passwordKeyring)
                host.password = keyringPassword(host.hostname);
            if (!host.password.isEmpty())
                AddOrUpdateHost(m_hosts, host);
            else if (m_hosts.findItem(host.hostname, 0) < 0)
                m_hosts.appendHost(host.hostname, host.username, QString());
        }
        m_hosts.resetMarks();
    }
    m_readDelimiter = m_options.delimiter;
    m_readQuote = m_options.quoteChar;
}

QString Workspace::keyringPassword(const QString& hostname)
{
    const PasswordVault::Result r = PasswordVault::ReadPassword(hostname);
    if (!r.ok) {
        m_keyringNotice = QStringLiteral("The system keyring did not answer (%1): the devices whose passwords it "
                                         "keeps fail with reason no-password; no password is stored in clear.")
                              .arg(r.error);
    } else if (r.password.isEmpty() && m_keyringNotice.isEmpty()) {
        m_keyringNotice = QStringLiteral("The system keyring holds no password for %1: it fails with reason "
                                         "no-password until its password is entered again.")
                              .arg(hostname);
    }
    if (!r.password.isEmpty())
        m_inKeyring[PasswordVault::EntryKey(hostname)] = r.password;
    return r.password;
}

QString Workspace::storeInKeyring() const
{
    if (!m_options.passwordKeyring)
        return {};
    for (const ListEntry& e : m_hosts.entries()) {
        const QString host = e.captionText();
        const QString password = e.second.toString();
        // Empty: the keyring did not give it at load; its entry stays as it is.
        const QString key = PasswordVault::EntryKey(host);
        if (password.isEmpty() || m_inKeyring[key] == password)
            continue;
        const PasswordVault::Result r = PasswordVault::WritePassword(host, password);
        if (!r.ok)
            return QStringLiteral("the system keyring did not take the password of %1 (%2); it is not stored in "
                                  "clear, and the settings file is left as it was")
                .arg(host, r.error);
        m_inKeyring[key] = password;
    }
    // A removed device's password leaves the keyring with it (one that will not go is tried again
    // at the next save).
    std::set<QString> current;
    for (const ListEntry& e : m_hosts.entries())
        current.insert(PasswordVault::EntryKey(e.captionText()));
    for (auto it = m_inKeyring.begin(); it != m_inKeyring.end();) {
        if (!current.count(it->first) && PasswordVault::RemovePassword(it->first).ok)
            it = m_inKeyring.erase(it);
        else
            ++it;
    }
    return {};
}

QString Workspace::setPasswordKeyring(bool on)
{
    if (on == m_options.passwordKeyring)
        return {};
    const ListRows& rows = m_hosts.entries();
    if (on) {
        // Every password must be in the keyring before the settings file stops holding it.
        m_options.passwordKeyring = true;
        if (const QString error = storeInKeyring(); !error.isEmpty()) {
            m_options.passwordKeyring = false;
            return QStringLiteral("The passwords stay in the settings file: %1.").arg(error);
        }
        return {};
    }
    for (const ListEntry& e : rows)
        if (e.second.toString().isEmpty())
            return QStringLiteral("The password of %1 could not be read from the system keyring; the passwords stay "
                                  "there until it answers (or the device's password is entered again).")
                .arg(e.captionText());
    if (m_refused || !mayWrite(kSettingsFile))
        return QStringLiteral("The settings file is not written; the passwords stay in the system keyring.");
    // The keyring's copies go only once the settings file holds the passwords again.
    m_options.passwordKeyring = false;
    const FileResult saved = SaveSettings(m_iniFileName, m_options, rows);
    if (!saved.ok) {
        m_options.passwordKeyring = true;
        return QStringLiteral("The passwords stay in the system keyring: %1").arg(saved.error);
    }
    QStringList kept;
    for (const ListEntry& e : rows)
        if (!PasswordVault::RemovePassword(e.captionText()).ok)
            kept.append(e.captionText());
    m_inKeyring.clear();
    if (!kept.isEmpty())
        return QStringLiteral("The passwords are in the settings file again; the system keyring still holds a copy "
                              "for %1.")
            .arg(kept.join(QStringLiteral(", ")));
    return {};
}

void Workspace::loadLists(QStringList& messages)
{
    for (int page = 0; page < 4; ++page) {
        if (const QString odd = nonRegularStateFile(lstFileNameByPage(page)); !odd.isEmpty()) {
            m_lstUnreadable[static_cast<size_t>(page)] = true;
            messages.append(odd);
            continue;
        }
        const FileResult r = loadListDetectingForm(page, m_options.delimiter, m_options.quoteChar, messages);
        if (m_leftAlone[static_cast<size_t>(page)])
            continue;
        m_lstUnreadable[static_cast<size_t>(page)] = !r.ok;
        m_listLoaded[static_cast<size_t>(page)] = true;
        if (!r.ok)
            messages.append(r.error);
    }
}

FileResult Workspace::loadListDetectingForm(int page, QChar delimiter, QChar quote, QStringList& messages)
{
    AccessListModel& list = *listByPage(page);
    const QString path = lstFileNameByPage(page);
    const auto p = static_cast<size_t>(page);
    const bool wiegand = list.kind() == AccessListModel::Kind::Wiegand;
    m_rewrite[p] = false;
    FileResult r = LoadListFile(list, path, 1, delimiter, quote);
    if (!r.ok)
        return r;
    const FormSample sample = SampleListForm(path, wiegand, delimiter, quote);
    if (!sample.mostMisread())
        return r;
    // A save stopped between the list files and the settings (a kill, a full disk) can leave a
    // list in another form than the settings name: read it in the form it parses in.
    qsizetype best = sample.misread;
    QChar bestDelimiter;
    QChar bestQuote;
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
        m_rewrite[p] = r.ok;
        messages.append(
            QStringLiteral("%1 is written with the separator %2 and the quote %3, not with %4 and %5 as "
                           "the settings say (a save was stopped part-way); it is read in its own form "
                           "and written again in the settings' form.")
                .arg(path, charName(bestDelimiter), charName(bestQuote), charName(delimiter), charName(quote)));
        return r;
    }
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
    r.ok = false;
    r.error = messages.last();
    return r;
}

void Workspace::listsWrittenIn(QChar delimiter, QChar quote)
{
    m_readDelimiter = delimiter;
    m_readQuote = quote;
    m_rewrite = {};
}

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
        if (m_leftAlone[p])
            continue;
        if (!m_listLoaded[p]) {
            // Untouched: its file stays as it is, unless it must take the new separator or quote.
            if (!formChanges)
                continue;
            const FileResult r = loadListDetectingForm(page, m_readDelimiter, m_readQuote, pageMessages[p]);
            if (!r.ok) {
                if (!m_leftAlone[p])
                    pageMessages[p].append(r.error);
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

    // Written last, reported first, as the operator reads the files: settings, then the lists.
    QStringList settingsMessages;
    const QString oddIni = nonRegularStateFile(m_iniFileName);
    if (!oddIni.isEmpty())
        settingsMessages.append(oddIni);
    else if (!m_leftAlone[kSettingsFile] && (!m_iniUnreadable || keepUnreadable(m_iniFileName, settingsMessages))) {
        TOptions written = m_options;
        if (formChanges && !allInNewForm) {
            written.delimiter = m_readDelimiter;
            written.quoteChar = m_readQuote;
        }
        const FileResult r = saveSettingsFile(m_iniFileName, written, m_hosts.entries(), storeInKeyring());
        afterWrite(m_iniFileName);
        if (r.ok) {
            m_iniUnreadable = false;
            if (formChanges && allInNewForm)
                listsWrittenIn(m_options.delimiter, m_options.quoteChar);
        } else
            settingsMessages.append(r.error);
    }
    return settingsMessages + messages;
}

int Workspace::firstPage() const
{
    int page = 0;
    if (m_white.count() > m_wiegand.count())
        page = 1;
    if (m_black.count() > m_white.count())
        page = 2;
    if (m_ignore.count() > m_black.count())
        page = 3;
    return page;
}

StateSnapshot Workspace::snapshot(const std::array<bool, 5>& which) const
{
    StateSnapshot s;
    s.iniFileName = m_iniFileName;
    s.lstFileNames = m_lstFileNames;
    s.options = m_options;
    s.diskDelimiter = m_readDelimiter;
    s.diskQuote = m_readQuote;
    for (int page = 0; page < 4; ++page)
        if (which[size_t(page)] && mayWrite(page))
            s.lists[size_t(page)] = listByPage(page)->shareRows();
    if (which[kSettingsFile] && mayWrite(kSettingsFile)) {
        s.hosts = m_hosts.shareRows();
        s.keyringError = storeInKeyring();
    }
    return s;
}

QStringList Workspace::WriteSnapshot(const StateSnapshot& s, std::array<bool, 5>* failed)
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

QStringList Workspace::keepUnreadableNow()
{
    QStringList messages;
    auto keep = [&](int file, const QString& path, bool& unreadable) {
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
    keep(kSettingsFile, m_iniFileName, m_iniUnreadable);
    for (int page = 0; page < 4; ++page)
        keep(page, m_lstFileNames[size_t(page)], m_lstUnreadable[size_t(page)]);
    return messages;
}

bool Workspace::mayWrite(int file) const
{
    if (file < 0 || file > kSettingsFile)
        return false;
    if (m_leftAlone[size_t(file)])
        return false;
    return file == kSettingsFile ? !m_iniUnreadable : !m_lstUnreadable[size_t(file)];
}
