#include "lists/MergedLists.h"

#include "lists/PlateIndex.h"

ListRows MergeGroupList(const ListRows& shared, const ListRows& group)
{
    if (group.empty())
        return shared;
    ListRows merged;
    merged.reserve(group.size() + shared.size());
    merged.insert(merged.end(), group.begin(), group.end());
    const PlateIndex index(group);
    for (const ListEntry& e : shared)
        if (index.find(e.first) < 0)
            merged.push_back(e);
    return merged;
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
    auto merged = std::make_shared<FourLists>();
    for (size_t page = 0; page < 4; ++page)
        (*merged)[page] = MergeGroupList((*m_shared)[page], *groupLists[page]);
    m_merged[group.toLower()] = std::move(merged);
}

const FourLists& CameraListSet::forGroup(const QString& group) const
{
    if (group.isEmpty())
        return *m_shared;
    const auto it = m_merged.find(group.toLower());
    return it == m_merged.end() ? *m_shared : *it->second;
}

bool CameraListSet::hasGroup(const QString& group) const
{
    return !group.isEmpty() && m_merged.count(group.toLower()) != 0;
}
