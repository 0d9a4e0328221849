// Camera groups: their names, their four lists each, their folders under "groups/".
#include "storage/Workspace.h"

#include "lists/HostInfo.h"
#include "storage/GroupFolders.h"
#include "storage/KeptCopies.h"
#include "storage/ListFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// Finds a group by a linear scan that matches names with GroupNamesEqual. An empty name returns
// null before the scan. list() relies on this: it sends an empty group to the shared lists and
// never looks it up as a group.
Workspace::GroupLists* Workspace::groupByName(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    for (auto& g : m_groups)
        if (GroupNamesEqual(g->name, name))
            return g.get();
    return nullptr;
}

const Workspace::GroupLists* Workspace::groupByName(const QString& name) const
{
    // Delegates to the non-const lookup, so both overloads match names in exactly the same way.
    return const_cast<Workspace*>(this)->groupByName(name);
}

Workspace::GroupLists& Workspace::makeGroup(const QString& name)
{
    auto g = std::make_unique<GroupLists>();
    g->name = name;
    // Slot order is page order: page 0 gets a Wiegand store and pages 1 to 3 get plate stores,
    // each made by the m_makeStore factory.
    g->lists = {m_makeStore(ListStore::Kind::Wiegand), m_makeStore(ListStore::Kind::Plate),
        m_makeStore(ListStore::Kind::Plate), m_makeStore(ListStore::Kind::Plate)};
    // A group named again before its old folder went keeps that folder: it is written over.
    m_removedGroupFolders.removeIf(
        [&](const QString& f) { return f.compare(GroupFolderName(name), Qt::CaseInsensitive) == 0; });
    // KeepPreviousVersionsIn is called for the group's folder only when a state folder is set.
    if (!m_folder.isEmpty())
        KeepPreviousVersionsIn(groupFolder(name));
    // Inserts before the first group whose name is not less than the new one, ignoring case, so
    // m_groups stays sorted case-insensitively. For example, "Bravo" goes between "alpha" and
    // "Delta". There is no duplicate check here; addGroup, restoreGroup and findGroups call
    // groupByName first.
    const auto at = std::lower_bound(
        m_groups.begin(), m_groups.end(), name, [](const std::unique_ptr<GroupLists>& a, const QString& n) {
            return a->name.compare(n, Qt::CaseInsensitive) < 0;
        });
    return **m_groups.insert(at, std::move(g));
}

QStringList Workspace::groupNames() const
{
    QStringList names;
    names.reserve(qsizetype(m_groups.size()));
    for (const auto& g : m_groups)
        names.append(g->name);
    return names;
}

// Returns the group's stored spelling, not the argument. The two can differ wherever
// GroupNamesEqual treats names as equal. An unknown group gives an empty string.
QString Workspace::findGroup(const QString& name) const
{
    const GroupLists* g = groupByName(name);
    return g ? g->name : QString();
}

// An empty group selects the shared list for the page. Otherwise the group must exist and the page
// must be 0 to 3, or the result is null.
ListStore* Workspace::list(const QString& group, int page)
{
    if (group.isEmpty())
        return listByPage(page);
    GroupLists* g = groupByName(group);
    return g && page >= 0 && page < 4 ? g->lists[size_t(page)].get() : nullptr;
}

const ListStore* Workspace::list(const QString& group, int page) const
{
    return const_cast<Workspace*>(this)->list(group, page);
}

QString Workspace::groupFolder(const QString& name) const
{
    // The trailing slash lets callers append a file name directly, as groupListFileName does.
    return m_folder + GroupsFolderName() + u'/' + GroupFolderName(name) + u'/';
}

QString Workspace::groupListFileName(const QString& group, int page) const
{
    // A group's file for a page takes only the file-name part of the shared list's path for that
    // page. A page with no shared file name gives an empty path.
    const QString shared = lstFileNameByPage(page);
    if (shared.isEmpty())
        return {};
    return groupFolder(group) + QFileInfo(shared).fileName();
}

QString Workspace::addGroup(const QString& name)
{
    // Checks run in order: name validity, then duplicates, then creation. An empty result means
    // success, and the listener is told only then.
    if (const QString problem = GroupNameProblem(name); !problem.isEmpty())
        return problem;
    if (const GroupLists* g = groupByName(name))
        return QStringLiteral("there is a group %1 already").arg(g->name);
    makeGroup(name);
    if (m_groupsListener)
        m_groupsListener(name);
    return {};
}

QString Workspace::renameGroup(const QString& from, const QString& to)
{
    GroupLists* g = groupByName(from);
    if (!g)
        return QStringLiteral("there is no group %1").arg(from);
    if (const QString problem = GroupNameProblem(to); !problem.isEmpty())
        return problem;
    const GroupLists* other = groupByName(to);
    // The only clash that blocks the rename is one with a different group. A new spelling of the
    // same group, for example a change of letter case only, finds g itself and goes through.
    if (other && other != g)
        return QStringLiteral("there is a group %1 already").arg(other->name);
    if (g->name == to)
        return {};
    // Lists never read (a command that only checked them) are read now: the new folder gets them all.
    for (int page = 0; page < 4; ++page) {
        const auto p = size_t(page);
        if (!g->loaded[p] && !g->unreadable[p]) {
            const FileResult r = LoadListFile(
                *g->lists[p], groupListFileName(g->name, page), 1, m_options.delimiter, m_options.quoteChar);
            // A failed read leaves the group under its old name and returns the error. Pages read
            // earlier in this loop stay loaded.
            g->unreadable[p] = !r.ok;
            g->loaded[p] = r.ok;
            if (!r.ok)
                return r.error;
        }
    }
    // Both are taken before the name changes: the old folder is queued for removal and the old
    // name is used to move the device assignments.
    const QString oldFolder = GroupFolderName(g->name);
    const QString oldName = g->name;
    // The owning pointer is taken out and inserted again so that the case-insensitive order holds
    // under the new name. Only the unique_ptr moves, so g and moved point at the same object.
    auto owned = std::find_if(m_groups.begin(), m_groups.end(), [g](const auto& p) { return p.get() == g; });
    std::unique_ptr<GroupLists> moved = std::move(*owned);
    m_groups.erase(owned);
    moved->name = to;
    // An unreadable file stays in the old folder, which is then not removed.
    const bool keepOld = std::any_of(moved->unreadable.begin(), moved->unreadable.end(), [](bool u) { return u; });
    // The old folder is queued only if its folder name differs, ignoring case, from the new one. A
    // rename in letter case only therefore keeps and reuses the same folder.
    if (oldFolder.compare(GroupFolderName(to), Qt::CaseInsensitive) != 0 && !keepOld)
        m_removedGroupFolders.append(oldFolder);
    // The flags describe files in the old folder, so they start clear for the new one.
    moved->unreadable = {};
    if (!m_folder.isEmpty())
        KeepPreviousVersionsIn(groupFolder(to));
    const auto at = std::lower_bound(
        m_groups.begin(), m_groups.end(), to, [](const std::unique_ptr<GroupLists>& a, const QString& n) {
            return a->name.compare(n, Qt::CaseInsensitive) < 0;
        });
    m_groups.insert(at, std::move(moved));
    // Devices assigned to the old name follow the group to its new name.
    for (auto& [host, group] : m_options.deviceGroups)
        if (GroupNamesEqual(group, oldName))
            group = to;
    if (m_groupsListener)
        m_groupsListener(to);
    return {};
}

QString Workspace::removeGroup(const QString& name)
{
    // The removed group returned by takeGroup is dropped here, so it cannot be put back.
    return takeGroup(name) ? QString() : QStringLiteral("there is no group %1").arg(name);
}

std::unique_ptr<Workspace::RemovedGroup> Workspace::takeGroup(const QString& name)
{
    const auto it
        = std::find_if(m_groups.begin(), m_groups.end(), [&](const auto& g) { return GroupNamesEqual(g->name, name); });
    if (it == m_groups.end())
        return nullptr;
    auto removed = std::make_unique<RemovedGroup>();
    removed->name = (*it)->name;
    // The stores themselves move into the RemovedGroup, so restoreGroup can bring back the same
    // rows.
    removed->lists = std::move((*it)->lists);
    // Devices are recorded before their assignments are erased below, because restoreGroup needs
    // this list.
    removed->devices = devicesInGroup(removed->name);
    // A file that could not be read stays where it is, with its folder.
    const bool keep = std::any_of((*it)->unreadable.begin(), (*it)->unreadable.end(), [](bool u) { return u; });
    if (!keep)
        m_removedGroupFolders.append(GroupFolderName(removed->name));
    m_groups.erase(it);
    // Erasing returns the next iterator; std::next advances only when the entry is kept.
    for (auto d = m_options.deviceGroups.begin(); d != m_options.deviceGroups.end();)
        d = GroupNamesEqual(d->second, removed->name) ? m_options.deviceGroups.erase(d) : std::next(d);
    if (m_groupsListener)
        m_groupsListener(removed->name);
    return removed;
}

QString Workspace::restoreGroup(std::unique_ptr<RemovedGroup> group)
{
    if (!group)
        return QStringLiteral("there is no group to put back");
    if (const GroupLists* g = groupByName(group->name))
        return QStringLiteral("there is a group %1 already").arg(g->name);
    GroupLists& g = makeGroup(group->name);
    // The fresh stores made by makeGroup are replaced by the kept ones.
    g.lists = std::move(group->lists);
    // A device is assigned back only if it is still in the host list and has no group now. A
    // device put in another group in the meantime keeps that group.
    for (const QString& host : group->devices)
        if (m_hosts->findItem(host, 0) >= 0 && DeviceGroup(m_options, host).isEmpty())
            SetDeviceGroup(m_options, host, g.name);
    if (m_groupsListener)
        m_groupsListener(g.name);
    return {};
}

QStringList Workspace::devicesInGroup(const QString& group) const
{
    QStringList hosts;
    // Host names are read from column 0 of the host list.
    for (int row = 0; row < m_hosts->count(); ++row) {
        const QString host = m_hosts->cell(row, 0);
        if (GroupNamesEqual(DeviceGroup(m_options, host), group))
            hosts.append(host);
    }
    return hosts;
}

QString Workspace::setDeviceGroup(const QString& hostname, const QString& group)
{
    // An empty group clears the device's assignment.
    if (group.isEmpty()) {
        SetDeviceGroup(m_options, hostname, {});
        return {};
    }
    // A known group is assigned under its stored spelling. An unknown group is created first,
    // under the spelling given.
    QString name = findGroup(group);
    if (name.isEmpty()) {
        if (const QString problem = addGroup(group); !problem.isEmpty())
            return problem;
        name = group;
    }
    SetDeviceGroup(m_options, hostname, name);
    return {};
}

void Workspace::markGroupListReplaced(const QString& group, int page)
{
    // Marking the page as loaded lets snapshot() include it. It also stops renameGroup from
    // reading the file over the replaced rows.
    if (GroupLists* g = groupByName(group); g && page >= 0 && page < 4)
        g->loaded[size_t(page)] = true;
}

void Workspace::findGroups()
{
    // Rebuilds the groups from disk, and forgets any folder removals still pending.
    m_groups.clear();
    m_removedGroupFolders.clear();
    if (m_folder.isEmpty())
        return;
    const QDir dir(m_folder + GroupsFolderName());
    if (dir.exists()) {
        for (const QString& folder : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString name = GroupNameFromFolder(folder);
            // A folder the program did not make (or a name that is not allowed) is left alone.
            if (name.isEmpty() || !GroupNameProblem(name).isEmpty() || groupByName(name))
                continue;
            makeGroup(name);
        }
    }
    // A device may name a group whose folder is gone: the group is there, with empty lists.
    for (const auto& [host, group] : m_options.deviceGroups)
        if (!groupByName(group) && GroupNameProblem(group).isEmpty())
            makeGroup(group);
}

void Workspace::loadGroupLists(QStringList& messages)
{
    for (auto& g : m_groups) {
        for (int page = 0; page < 4; ++page) {
            const auto p = size_t(page);
            const QString path = groupListFileName(g->name, page);
            // A path that is not a regular file marks the page unreadable, so snapshot() never
            // writes it.
            if (const QString odd = nonRegularStateFile(path); !odd.isEmpty()) {
                g->unreadable[p] = true;
                messages.append(odd);
                continue;
            }
            const FileResult r = LoadListFile(*g->lists[p], path, 1, m_options.delimiter, m_options.quoteChar);
            g->unreadable[p] = !r.ok;
            g->loaded[p] = r.ok;
            if (!r.ok)
                messages.append(r.error);
        }
    }
}

void Workspace::saveGroups(QStringList& messages)
{
    // Every page of every group is requested. snapshot() drops pages that are not loaded or are
    // unreadable.
    std::set<GroupPage> all;
    for (const auto& g : m_groups)
        for (int page = 0; page < 4; ++page)
            all.insert(GroupPage{g->name, page});
    // The default `which` array is all false, so the snapshot holds no shared lists and no
    // settings. It holds only group lists and the folder removals.
    const StateSnapshot s = snapshot({}, all);
    GroupSaveOutcome outcome;
    WriteGroupLists(s, &outcome, messages);
    // Folders that were actually removed are forgotten, so they are not tried again.
    groupFoldersRemoved(outcome.foldersRemoved);
}

void Workspace::groupFoldersRemoved(const QStringList& folders)
{
    for (const QString& path : folders) {
        // The outcome holds full paths, while m_removedGroupFolders holds folder names only. So
        // only the last path component is compared.
        const QString name = QFileInfo(path).fileName();
        m_removedGroupFolders.removeAll(name);
    }
}

FourLists Workspace::groupRows(const QString& group) const
{
    FourLists rows;
    // For an unknown group, or a page with no list, that page is left empty.
    for (int page = 0; page < 4; ++page)
        if (const ListStore* l = list(group, page))
            rows[size_t(page)] = l->entries();
    return rows;
}

CameraListSet Workspace::cameraLists(const std::vector<THostInfo>& devices) const
{
    // The shared lists come from groupRows({}), which copies the shared rows.
    return mergeGroupsInto(CameraListSet(groupRows({})), devices);
}

CameraListSet Workspace::takeCameraLists(const std::vector<THostInfo>& devices)
{
    FourLists shared;
    // The shared rows are taken out of their stores rather than copied.
    for (int page = 0; page < 4; ++page)
        shared[size_t(page)] = listByPage(page)->takeRows();
    return mergeGroupsInto(CameraListSet(std::move(shared)), devices);
}

CameraListSet Workspace::mergeGroupsInto(CameraListSet set, const std::vector<THostInfo>& devices) const
{
    for (const THostInfo& d : devices) {
        const GroupLists* g = groupByName(d.group);
        // Each group is added once, however many devices name it. A device with no group, or an
        // unknown group, is skipped.
        if (!g || set.hasGroup(g->name))
            continue;
        // The set gets pointers to the groups' stored rows, not copies. They are valid only while
        // those stores live.
        set.addGroup(g->name,
            {&g->lists[0]->entries(), &g->lists[1]->entries(), &g->lists[2]->entries(), &g->lists[3]->entries()});
    }
    return set;
}
