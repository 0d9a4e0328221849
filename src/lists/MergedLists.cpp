/*
 * Builds the lists a camera receives by merging a group's lists into the shared ones. ReplacedRows
 * marks the shared rows whose plate the group holds, walking the shared rows in order so the
 * result is ascending, as MergedRows needs to skip them. MergedRows then reads the group's rows
 * and the rest of the shared rows where they lie, and copyRows turns that into rows of their own.
 * CameraListSet works out each group's replaced rows once, when the group is added, against the
 * shared lists it holds, and makes the merged copy only when forGroup first asks.
 */
#include "lists/MergedLists.h"

#include "lists/PlateIndex.h"

std::vector<quint32> ReplacedRows(const ListRows& shared, const ListRows& group)
{
    std::vector<quint32> replaced;
    if (group.empty())
        return replaced;
    // Most shared plates are not the group's: the filter says so before the index is read.
    PlateFilter filter(group.size(), 8);
    for (const ListEntry& e : group)
        filter.add(PlateKey(e.first));
    const PlateIndex index(group);
    // A shared row counts only when the filter may hold its plate and the index then finds the
    // exact text.
    for (size_t i = 0; i < shared.size(); ++i)
        if (filter.mayHold(PlateKey(shared[i].first)) && index.find(shared[i].first) >= 0)
            replaced.push_back(static_cast<quint32>(i));
    return replaced;
}

namespace {

ListRows copyRows(const MergedRows& rows)
{
    ListRows merged;
    merged.reserve(rows.size());
    rows.forEach([&merged](const ListEntry& e) { merged.push_back(e); });
    return merged;
}

}  // namespace

ListRows MergeGroupList(const ListRows& shared, const ListRows& group)
{
    const std::vector<quint32> replaced = ReplacedRows(shared, group);
    return copyRows(MergedRows(shared, group, replaced));
}

CameraListSet::CameraListSet()
    : m_shared(std::make_shared<const FourLists>())
{}

CameraListSet::CameraListSet(FourLists shared)
    : m_shared(std::make_shared<const FourLists>(std::move(shared)))
{}

void CameraListSet::addGroup(const QString& group, const FourLists& groupLists)
{
    addGroup(group, {&groupLists[0], &groupLists[1], &groupLists[2], &groupLists[3]});
}

void CameraListSet::addGroup(const QString& group, const std::array<const ListRows*, 4>& groupLists)
{
    auto g = std::make_shared<Group>();
    for (size_t page = 0; page < 4; ++page) {
        g->own[page] = *groupLists[page];
        g->replaced[page] = ReplacedRows((*m_shared)[page], g->own[page]);
    }
    // Keyed by the lowered name, so a group added again under any letter case replaces the earlier
    // one.
    m_groups[group.toLower()] = std::move(g);
}

CameraListSet::Group* CameraListSet::find(const QString& group) const
{
    if (group.isEmpty())
        return nullptr;
    const auto it = m_groups.find(group.toLower());
    return it == m_groups.end() ? nullptr : it->second.get();
}

const FourLists& CameraListSet::forGroup(const QString& group) const
{
    Group* g = find(group);
    if (!g)
        return *m_shared;
    // Made once, by whichever thread asks first; the others wait for it. Copies of the set share
    // the group, and with it these rows.
    std::call_once(g->mergedOnce, [this, g] {
        for (size_t page = 0; page < 4; ++page)
            g->merged[page] = copyRows(MergedRows((*m_shared)[page], g->own[page], g->replaced[page]));
    });
    return g->merged;
}

MergedRows CameraListSet::rows(const QString& group, size_t page) const
{
    if (const Group* g = find(group))
        return MergedRows((*m_shared)[page], g->own[page], g->replaced[page]);
    return MergedRows((*m_shared)[page]);
}

bool CameraListSet::hasGroup(const QString& group) const
{
    return find(group) != nullptr;
}
