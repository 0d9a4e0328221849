#pragma once
// What the program keeps between runs: the four access lists, the device list and the
// options, with the five files in the state folder they are loaded from and saved to.
// Shared by the window and the command-line program.

#include "lists/ListStore.h"
#include "lists/MergedLists.h"
#include "storage/SettingsFile.h"
#include "storage/StateFiles.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

// One of the lists a state folder keeps: the group's name (empty: the shared lists, which every
// camera receives) and the page 0..3 (Wiegand match list, white, black, ignore list).
struct GroupPage {
    QString group;
    int page = 0;
    bool operator<(const GroupPage& o) const
    {
        const int c = group.compare(o.group);
        return c != 0 ? c < 0 : page < o.page;
    }
    bool operator==(const GroupPage& o) const { return page == o.page && group == o.group; }
};

// A group's list as a snapshot writes it.
struct GroupListSnapshot {
    GroupPage which;
    QString folder;    // the group's folder, ending in '/'
    QString fileName;  // the list file in it
    std::shared_ptr<const ListRows> rows;
};

// What a snapshot's group part came to: the lists that failed and the removed groups' folders
// that are gone now.
struct GroupSaveOutcome {
    std::vector<GroupPage> failed;
    QStringList foldersRemoved;
};

// What a save writes, taken on the window's thread in O(1): the rows are shared, not copied.
// A null list (or null hosts) is not written.
struct StateSnapshot {
    QString iniFileName;
    std::array<QString, 4> lstFileNames;
    TOptions options;
    // The separator and quote the list files on disk are in: a save whose lists did not all make
    // it writes these into the settings, so the settings never name a form the lists lack.
    QChar diskDelimiter = u';';
    QChar diskQuote = u'"';
    std::array<std::shared_ptr<const ListRows>, 4> lists;
    std::shared_ptr<const ListRows> hosts;
    // With the keyring option: why the passwords could not be put in the keyring when the
    // snapshot was taken (on the window's thread); the settings file is then not written.
    QString keyringError;
    // Group lists to write, and the folders of removed (or renamed) groups, removed once every
    // group list of the snapshot is written.
    std::vector<GroupListSnapshot> groupLists;
    QStringList removedGroupFolders;
};

class Workspace : public StateFiles
{
public:
    // Makes the store of each list: plain stores by default; the window makes the models its
    // views show.
    using StoreMaker = std::function<std::unique_ptr<ListStore>(ListStore::Kind)>;
    // stateFolder holds the five files; a missing trailing separator is added.
    explicit Workspace(const QString& stateFolder, const StoreMaker& makeStore = {});
    virtual ~Workspace() = default;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // The user's folder: configuration folder, "TAVIR", product name (created when missing).
    static QString DefaultStateFolder();

    // Why a state folder must not be used, empty when it may: it belongs to another user or
    // others than its owner may write to it (they could change the devices and their passwords),
    // or it is no folder. A missing folder is fine. The message says how to put it right.
    static QString StateFolderProblem(const QString& folder);

    // Settings (devices added through AddOrUpdateHost, then marks reset), then the four lists
    // from line 1. Every step runs even when an earlier one fails; returns the messages for
    // the operator (errors and the settings notice), empty when all went well.
    QStringList load();
    // For a command that replaces lists: the settings as load() reads them, while of the four
    // list files only that they can be opened is proved, without parsing them. A list left
    // unloaded is not written by save() unless it is marked replaced (or the separator or quote
    // changed, when it is read and written again in the new form).
    QStringList loadSettingsAndCheckLists();
    // After loadSettingsAndCheckLists, the four lists as load() reads them: together the two are
    // load(), with the lists free to be read on another thread while the settings are in use.
    QStringList loadListsAfterSettings();
    // The four lists are read side by side, each on a thread of its own. Only for stores that no
    // view shows (the command line's): a model must be filled on its own thread.
    void readListsInParallel() { m_readListsInParallel = true; }
    // The four lists, then the settings, so that the settings name a separator and quote only
    // once the lists are in them (when a list fails they keep naming the form it is still in).
    // Every save is attempted; returns each failure's message.
    // A file that could not be read at load is first kept beside itself under another name,
    // and is left alone when that fails, so what it held is never lost.
    QStringList save();

    // The files of which (pages 0..3, kSettingsFile) as they are now. With the keyring option,
    // taking the settings puts changed passwords in the keyring first (this thread only).
    // groupLists: the group lists to take as well (those of unknown groups are left out); the
    // folders of groups removed since they were last written always come along.
    StateSnapshot snapshot(const std::array<bool, 5>& which, const std::set<GroupPage>& groupLists = {}) const;
    // Writes a snapshot; may run on any thread. Every file is attempted; failed[i] tells which
    // did not make it, the messages why ("<file> could not be saved: <why>"); groups what came of
    // the group lists and removed folders.
    static QStringList WriteSnapshot(
        const StateSnapshot& s, std::array<bool, 5>* failed = nullptr, GroupSaveOutcome* groups = nullptr);
    // After a snapshot's write: these removed folders need no removing any more.
    void groupFoldersRemoved(const QStringList& folders);
    // The list files are on disk in another separator or quote than the options name: every list,
    // the groups' too, is to be written again.
    bool listFormChanged() const
    {
        return m_options.delimiter != m_readDelimiter || m_options.quoteChar != m_readQuote;
    }
    // For a writer holding the lock, right after load: keeps every file that could not be read
    // (or is damaged) under another name now, so later saves may replace it. Returns what the
    // operator is told: where each was kept, or that it is left alone (and will not be written).
    QStringList keepUnreadableNow();

    // Called after each state file has been written (or failed to be), with its path: lets a
    // test stop the program between two writes. Null by default.
    using WriteHook = void (*)(const QString& path);
    static void SetWriteHook(WriteHook hook);

    // The list page shown first: neighbours in page order are compared, later steps win and ties
    // keep the earlier page (a chain, not a search for the longest list).
    int firstPage() const;

    // Pages 0 to 3: Wiegand match list, white, black, ignore list; nullptr otherwise.
    ListStore* listByPage(int page);
    const ListStore* listByPage(int page) const;

    ListStore& wiegandList() { return *m_lists[0]; }
    ListStore& whiteList() { return *m_lists[1]; }
    ListStore& blackList() { return *m_lists[2]; }
    ListStore& ignoreList() { return *m_lists[3]; }
    ListStore& hosts() { return *m_hosts; }
    const ListStore& hosts() const { return *m_hosts; }
    // The device on a row of the device list, with the certificate and authorities trusted for it.
    THostInfo device(int row) const;

    // With the keyring option on, why a device's password could not be read from the keyring at
    // load (those devices carry no password and fail with no-password); empty otherwise.
    QString keyringNotice() const { return m_keyringNotice; }
    // Switches the keyring option. On: every password is put in the keyring first. Off: the
    // settings file is written with the passwords at once, then the keyring's copies are removed.
    // Returns why the switch did not happen (or was incomplete), empty when it went through.
    QString setPasswordKeyring(bool on);

    TOptions& options() { return m_options; }
    const TOptions& options() const { return m_options; }

    // Camera groups (GroupFolders.h for their folders). A group is kept as long as it is not
    // removed, with or without entries and devices: its folder under "groups/" holds its four
    // list files, written even when empty, and the folders found there at load are the groups
    // (with any group a device names).
    // The names, sorted ignoring letter case.
    QStringList groupNames() const;
    // The group's name as it is spelled, found ignoring letter case; empty when there is none.
    QString findGroup(const QString& name) const;
    // A list by group and page: the empty group gives the shared lists (listByPage); nullptr for
    // a group that does not exist or a page outside 0..3.
    ListStore* list(const QString& group, int page);
    const ListStore* list(const QString& group, int page) const;
    ListStore* list(const GroupPage& which) { return list(which.group, which.page); }
    // Each returns why nothing changed, empty when it went through. addGroup refuses a name that
    // GroupNameProblem refuses or that an existing group has (ignoring case). renameGroup keeps
    // the group's lists (the same stores) and moves its devices along; its old folder is removed
    // once the lists are written in the new one. removeGroup drops the group's lists, its devices
    // join no group, and its folder is removed at the next save.
    QString addGroup(const QString& name);
    QString renameGroup(const QString& from, const QString& to);
    QString removeGroup(const QString& name);
    // A group taken out whole, for an undo to put back: its very stores and its devices.
    struct RemovedGroup {
        QString name;
        std::array<std::unique_ptr<ListStore>, 4> lists;
        QStringList devices;  // host names
    };
    // As removeGroup, but the stores are handed over rather than destroyed; null when there is no
    // such group.
    std::unique_ptr<RemovedGroup> takeGroup(const QString& name);
    // Puts a taken group back: the same stores under its name, its devices (those still in the
    // device list and in no other group) in it again, its lists to be written. Returns why not
    // (a group of that name exists meanwhile), empty when done.
    QString restoreGroup(std::unique_ptr<RemovedGroup> group);
    // The group's folder (ending in '/') and a list file in it.
    QString groupFolder(const QString& name) const;
    QString groupListFileName(const QString& group, int page) const;
    // The host names of the devices in the group (ignoring case), in device list order.
    QStringList devicesInGroup(const QString& group) const;
    // Puts the device in a group (created when new) or, with an empty name, in none. Returns why
    // not, empty when done. The settings file is to be saved afterwards.
    QString setDeviceGroup(const QString& hostname, const QString& group);
    // Called after a group is added, renamed or removed, with its (new) name.
    void setGroupsListener(std::function<void(const QString& group)> listener)
    {
        m_groupsListener = std::move(listener);
    }
    // The lists each of the devices receives (the device's group from device(row)): the shared
    // lists, and the merged lists of each group they name, each merged once.
    CameraListSet cameraLists(const std::vector<THostInfo>& devices) const;
    // The same with the shared lists' rows taken out of their stores (left empty), not copied.
    CameraListSet takeCameraLists(const std::vector<THostInfo>& devices);
    // The four lists of a group (the shared ones for the empty group) as they stand; empty lists
    // for a group that does not exist.
    FourLists groupRows(const QString& group) const;
    // The group's list holds what is to be saved (imported, replaced).
    void markGroupListReplaced(const QString& group, int page);

private:
    struct GroupLists {
        QString name;
        std::array<std::unique_ptr<ListStore>, 4> lists;
        // Holds its file's entries (or ones that replace them): only such a list is written.
        std::array<bool, 4> loaded{true, true, true, true};
        // Its file could not be read: it is never written over.
        std::array<bool, 4> unreadable{};
    };
    GroupLists* groupByName(const QString& name);
    const GroupLists* groupByName(const QString& name) const;
    GroupLists& makeGroup(const QString& name);
    // The group folders found under "groups/" and the groups the devices name; no list is read.
    void findGroups();
    void loadGroupLists(QStringList& messages);
    void saveGroups(QStringList& messages);
    CameraListSet mergeGroupsInto(CameraListSet set, const std::vector<THostInfo>& devices) const;
    // Writes the snapshot's group lists, then (when they all made it) removes the removed groups'
    // folders. False when a list failed.
    static bool WriteGroupLists(const StateSnapshot& s, GroupSaveOutcome* outcome, QStringList& messages);

    // The message for a state file that is no regular file (a link, FIFO, device, socket or
    // folder); empty for a regular file or none. Such a file is never read or written.
    static QString nonRegularStateFile(const QString& path);
    void loadSettings(QStringList& messages);
    void loadLists(QStringList& messages);
    // Reads a list in the settings' form, or, when its file does not parse in that form but does
    // in another separator and quote, in that one (and says so).
    FileResult loadListDetectingForm(int page, QChar delimiter, QChar quote, QStringList& messages);
    QString keyringPassword(const QString& hostname);
    // With the keyring option: puts each password the keyring does not hold yet in it; why one
    // could not be put there, empty when all are.
    QString storeInKeyring() const;
    // Keeps a file that failed to load beside itself; false when that was not possible.
    bool keepUnreadable(const QString& path, QStringList& messages);

    // Wiegand match list, white, black, ignore list.
    std::array<std::unique_ptr<ListStore>, 4> m_lists;
    std::unique_ptr<ListStore> m_hosts;
    TOptions m_options;
    QString m_keyringNotice;
    bool m_readListsInParallel = false;
    // The passwords known to be in the keyring, by entry key, so a save asks it only for changes.
    mutable std::map<QString, QString> m_inKeyring;
    StoreMaker m_makeStore;
    std::vector<std::unique_ptr<GroupLists>> m_groups;
    // Folder names of groups removed or renamed away from since the last write of the groups.
    QStringList m_removedGroupFolders;
    std::function<void(const QString&)> m_groupsListener;
};
