#pragma once
// What a camera receives: the shared lists with its group's lists merged in, per list.
//
// The merged list holds the group's entries first, all of them in the group list's order, then
// the shared entries whose plate (exact text) is not on the group's list, in the shared list's
// order. So where a plate is on both, the group's entry is the one sent, and a camera without a
// group receives the shared lists unchanged. A send only writes the merged list out, so it reads
// it where it lies (MergedRows: the group's rows, then the shared rows less the few the group
// replaces) rather than copying a million rows; the copy is made only for who asks for the rows.

#include "lists/ListEntry.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The four lists by page: Wiegand match list, white, black, ignore list.
using FourLists = std::array<ListRows, 4>;

// The rows of the shared list whose plate the group's list holds, in ascending order: the ones a
// merge leaves out. None when the group's list is empty.
std::vector<quint32> ReplacedRows(const ListRows& shared, const ListRows& group);

// One merged list read where its rows lie, without a copy: the group's rows, then the shared
// rows but the replaced ones. Holds on to nothing; what it points at outlives it.
class MergedRows
{
public:
    // A camera without a group: the shared rows as they are.
    explicit MergedRows(const ListRows& shared)
        : m_shared(&shared)
    {}
    // replaced: ReplacedRows(shared, group).
    MergedRows(const ListRows& shared, const ListRows& group, const std::vector<quint32>& replaced)
        : m_shared(&shared)
        , m_group(&group)
        , m_replaced(&replaced)
    {}

    size_t size() const
    {
        return m_group ? m_group->size() + (m_shared->size() - m_replaced->size()) : m_shared->size();
    }

    // Calls f with each row in the merged order.
    template <typename F> void forEach(F&& f) const
    {
        if (m_group)
            for (const ListEntry& e : *m_group)
                f(e);
        size_t from = 0;
        if (m_replaced) {
            for (const quint32 skip : *m_replaced) {
                for (size_t i = from; i < skip; ++i)
                    f((*m_shared)[i]);
                from = size_t(skip) + 1;
            }
        }
        for (size_t i = from; i < m_shared->size(); ++i)
            f((*m_shared)[i]);
    }

private:
    const ListRows* m_shared;
    const ListRows* m_group = nullptr;
    const std::vector<quint32>* m_replaced = nullptr;
};

// One list merged (see above), as rows of its own.
ListRows MergeGroupList(const ListRows& shared, const ListRows& group);

// The lists each camera receives in one transfer: the shared ones, and for each group its merged
// lists, each merged once however many cameras the group has. Safe to read from several threads.
class CameraListSet
{
public:
    CameraListSet();
    explicit CameraListSet(FourLists shared);

    // Takes the group's four lists in (a copy) and finds the shared rows they replace now; a
    // group added again replaces them. The group's name is matched ignoring letter case, as group
    // names are.
    void addGroup(const QString& group, const FourLists& groupLists);
    // The same from the group's rows where they are (none of them null).
    void addGroup(const QString& group, const std::array<const ListRows*, 4>& groupLists);

    const FourLists& shared() const { return *m_shared; }
    // The lists a camera of the group receives: the shared ones for no group or one not added.
    // A group's merged rows are made on the first call and kept for the next ones.
    const FourLists& forGroup(const QString& group) const;
    // One of those lists (page 0..3) where its rows lie: what a send writes out.
    MergedRows rows(const QString& group, size_t page) const;
    bool hasGroup(const QString& group) const;
    bool empty() const { return m_groups.empty(); }

private:
    // A group's own lists and what they replace; its merged rows once asked for.
    struct Group {
        FourLists own;
        std::array<std::vector<quint32>, 4> replaced;
        std::once_flag mergedOnce;
        FourLists merged;
    };
    Group* find(const QString& group) const;

    std::shared_ptr<const FourLists> m_shared;
    std::map<QString, std::shared_ptr<Group>> m_groups;  // by the name in lower case
};
