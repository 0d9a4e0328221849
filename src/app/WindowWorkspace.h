#pragma once
// The window's workspace: its lists are the models the views show, so every change made through
// the workspace (a load, a receive) reaches the views. The accessors give the same lists as the
// base's, typed as those models.

#include "app/ShownListModel.h"
#include "storage/Workspace.h"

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
    AccessListModel& wiegandList() { return static_cast<AccessListModel&>(Workspace::wiegandList()); }
    AccessListModel& whiteList() { return static_cast<AccessListModel&>(Workspace::whiteList()); }
    AccessListModel& blackList() { return static_cast<AccessListModel&>(Workspace::blackList()); }
    AccessListModel& ignoreList() { return static_cast<AccessListModel&>(Workspace::ignoreList()); }
    AccessListModel& hosts() { return static_cast<AccessListModel&>(Workspace::hosts()); }
    const AccessListModel& hosts() const { return static_cast<const AccessListModel&>(Workspace::hosts()); }
};
