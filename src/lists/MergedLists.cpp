#include "lists/MergedLists.h"

#include <QHash>

#include <vector>

namespace {

size_t plateHash(const ListEntry& e)
{
    return e.first.withView([](QStringView v) { return qHash(v); });
}

// An open-addressed index of the group's plates: slot holds the row + 1, 0 is free. The first
// row of a plate is kept; that is all a lookup needs (is the plate on the group's list).
class PlateIndex
{
public:
    explicit PlateIndex(const ListRows& rows)
        : m_rows(rows)
    {
        size_t size = 16;
        while (size < rows.size() * 2)
            size *= 2;
        m_mask = size - 1;
        m_slots.assign(size, 0);
        for (size_t row = 0; row < rows.size(); ++row) {
            size_t slot = plateHash(rows[row]) & m_mask;
            while (m_slots[slot] != 0) {
                if (rows[m_slots[slot] - 1].first == rows[row].first)
                    break;
                slot = (slot + 1) & m_mask;
            }
            if (m_slots[slot] == 0)
                m_slots[slot] = static_cast<quint32>(row + 1);
        }
    }

    bool contains(const ListEntry& e) const
    {
        size_t slot = plateHash(e) & m_mask;
        while (m_slots[slot] != 0) {
            if (m_rows[m_slots[slot] - 1].first == e.first)
                return true;
            slot = (slot + 1) & m_mask;
        }
        return false;
    }

private:
    const ListRows& m_rows;
    std::vector<quint32> m_slots;
    size_t m_mask = 0;
};

}  // namespace

ListRows MergeGroupList(const ListRows& shared, const ListRows& group)
{
    if (group.empty())
        return shared;
    ListRows merged;
    merged.reserve(group.size() + shared.size());
    merged.insert(merged.end(), group.begin(), group.end());
    const PlateIndex index(group);
    for (const ListEntry& e : shared)
        if (!index.contains(e))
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
