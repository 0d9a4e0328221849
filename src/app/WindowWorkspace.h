#pragma once
// The window's workspace: its lists are the models the views show, so every change made through
// the workspace (a load, a receive) reaches the views. The accessors give the same lists as the
// base's, typed as those models. It also knows which set of lists the pages show: the shared
// lists or one camera group's.

#include "app/ShownListModel.h"
#include "storage/Workspace.h"

#include <utility>
#include <vector>

class WindowWorkspace : public Workspace
{
public:
    explicit WindowWorkspace(const QString& stateFolder)
        : Workspace(stateFolder, [](ListStore::Kind kind) { return std::make_unique<ShownListModel>(kind); })
    {}

    AccessListModel* listByPage(int page) { return static_cast<AccessListModel*>(Workspace::listByPage(page)); }
    const AccessListModel* listByPage(int page) const
    {
        return static_cast<const AccessListModel*>(Workspace::listByPage(page));
    }
    // A group's list (the empty group: the shared ones), as the model its view shows.
    AccessListModel* list(const QString& group, int page)
    {
        return static_cast<AccessListModel*>(Workspace::list(group, page));
    }
    const AccessListModel* list(const QString& group, int page) const
    {
        return static_cast<const AccessListModel*>(Workspace::list(group, page));
    }
    AccessListModel& wiegandList() { return static_cast<AccessListModel&>(Workspace::wiegandList()); }
    AccessListModel& whiteList() { return static_cast<AccessListModel&>(Workspace::whiteList()); }
    AccessListModel& blackList() { return static_cast<AccessListModel&>(Workspace::blackList()); }
    AccessListModel& ignoreList() { return static_cast<AccessListModel&>(Workspace::ignoreList()); }
    AccessListModel& hosts() { return static_cast<AccessListModel&>(Workspace::hosts()); }
    const AccessListModel& hosts() const { return static_cast<const AccessListModel&>(Workspace::hosts()); }

    // The camera group of a device (by host name); empty: none.
    QString deviceGroup(const QString& hostname) const { return DeviceGroup(options(), hostname); }

    // The set the pages show and the list commands work on: empty for the shared lists.
    QString shownGroup() const { return m_shownGroup; }
    // false (and nothing changes) when there is no such group.
    bool showGroup(const QString& group)
    {
        if (!group.isEmpty() && !Workspace::list(group, 0))
            return false;
        m_shownGroup = group;
        return true;
    }
    // A list of the set shown (pages 0..3); the shared one when the group shown is gone.
    AccessListModel* shownList(int page)
    {
        if (AccessListModel* l = list(m_shownGroup, page))
            return l;
        return listByPage(page);
    }
    const AccessListModel* shownList(int page) const
    {
        if (const AccessListModel* l = list(m_shownGroup, page))
            return l;
        return listByPage(page);
    }
    // Where an access list is kept: its group (empty: shared) and page; page -1 when it is none
    // of them (the device list, a list of a deleted group).
    GroupPage placeOf(const AccessListModel* model) const
    {
        for (int page = 0; page < 4; ++page)
            if (listByPage(page) == model)
                return {QString(), page};
        for (const QString& group : groupNames())
            for (int page = 0; page < 4; ++page)
                if (list(group, page) == model)
                    return {group, page};
        return {QString(), -1};
    }
    // Every access list with its place: the shared ones first, then each group's.
    std::vector<std::pair<GroupPage, AccessListModel*>> allLists()
    {
        std::vector<std::pair<GroupPage, AccessListModel*>> all;
        for (int page = 0; page < 4; ++page)
            all.emplace_back(GroupPage{QString(), page}, listByPage(page));
        for (const QString& group : groupNames())
            for (int page = 0; page < 4; ++page)
                all.emplace_back(GroupPage{group, page}, list(group, page));
        return all;
    }

private:
    QString m_shownGroup;
};
