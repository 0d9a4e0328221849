#pragma once
// What a camera receives: the shared lists with its group's lists merged in, per list.
//
// The merged list holds the group's entries first, all of them in the group list's order, then
// the shared entries whose plate (exact text) is not on the group's list, in the shared list's
// order. So where a plate is on both, the group's entry is the one sent, and a camera without a
// group receives the shared lists unchanged. Built in one pass over each list, with one
// allocation for the rows and one for the plate index; the entries are copied, not re-made (their
// texts are shared, not allocated again).

#include "lists/ListEntry.h"

#include <QString>

#include <array>
#include <map>
#include <memory>

// The four lists by page: Wiegand match list, white, black, ignore list.
using FourLists = std::array<ListRows, 4>;

// One list merged (see above).
ListRows MergeGroupList(const ListRows& shared, const ListRows& group);

// The lists each camera receives in one transfer: the shared ones, and for each group its merged
// lists, each merged once however many cameras the group has.
class CameraListSet
{
public:
    CameraListSet();
    explicit CameraListSet(FourLists shared);

    // Merges the group's four lists with the shared ones now; a group added again replaces them.
    // The group's name is matched ignoring letter case, as group names are.
    void addGroup(const QString& group, const FourLists& groupLists);
    // The same from the group's rows where they are (none of them null).
    void addGroup(const QString& group, const std::array<const ListRows*, 4>& groupLists);

    const FourLists& shared() const { return *m_shared; }
    // The lists a camera of the group receives: the shared ones for no group or one not added.
    const FourLists& forGroup(const QString& group) const;
    bool hasGroup(const QString& group) const;
    bool empty() const { return m_merged.empty(); }

private:
    std::shared_ptr<const FourLists> m_shared;
    std::map<QString, std::shared_ptr<const FourLists>> m_merged;  // by the name in lower case
};
