#include "lists/MergedLists.h"

#include "lists/PlateIndex.h"

namespace {

// The group's plates as bits of their hash, few enough to stay in the nearest cache: most shared
// plates are not the group's, and this tells so before the index has to be read.
class PlateFilter
{
public:
    explicit PlateFilter(const ListRows& rows)
    {
        size_t words = 16;
        while (words * 64 < rows.size() * 8)
            words *= 2;
        m_mask = words - 1;
        m_words.assign(words, 0);
        for (const ListEntry& e : rows) {
            const quint64 h = PlateKey(e.first);
            m_words[(h >> 6) & m_mask] |= quint64(1) << (h & 63);
        }
    }
    // False: the plate is surely not among the rows.
    bool mayHold(const PackedText& plate) const
    {
        const quint64 h = PlateKey(plate);
        return (m_words[(h >> 6) & m_mask] >> (h & 63)) & 1;
    }

private:
    std::vector<quint64> m_words;
    size_t m_mask = 0;
};

}  // namespace

std::vector<quint32> ReplacedRows(const ListRows& shared, const ListRows& group)
{
    std::vector<quint32> replaced;
    if (group.empty())
        return replaced;
    const PlateFilter filter(group);
    const PlateIndex index(group);
    for (size_t i = 0; i < shared.size(); ++i)
        if (filter.mayHold(shared[i].first) && index.find(shared[i].first) >= 0)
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
