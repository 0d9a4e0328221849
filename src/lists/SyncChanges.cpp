#include "lists/SyncChanges.h"

#include "lists/PlateIndex.h"

#include <QHash>
#include <QSet>
#include <QStringView>

#include <algorithm>

#include <optional>
#include <unordered_map>
#include <vector>

double SyncChanges::percent() const
{
    if (before == 0)
        return 0.0;
    return 100.0 * static_cast<double>(total()) / static_cast<double>(before);
}

namespace {

// A few plates' hashes, open addressing in a table that stays in the cache: most plates of a
// large list are asked about and are not among them.
class HashFilter
{
public:
    explicit HashFilter(size_t expected)
    {
        size_t capacity = 16;
        while (capacity < expected * 4)
            capacity *= 2;
        m_mask = capacity - 1;
        m_slots.assign(capacity, 0);
    }
    void insert(quint64 h)
    {
        h = h ? h : 1;  // 0 marks an empty slot
        size_t slot = h & m_mask;
        while (m_slots[slot] != 0 && m_slots[slot] != h)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = h;
    }
    bool contains(quint64 h) const
    {
        h = h ? h : 1;
        for (size_t slot = h & m_mask; m_slots[slot] != 0; slot = (slot + 1) & m_mask)
            if (m_slots[slot] == h)
                return true;
        return false;
    }

private:
    std::vector<quint64> m_slots;
    size_t m_mask = 0;
};

// Of the rows at these positions, those that are their plate's first entry in the rows.
qsizetype firstEntries(const ListRows& rows, const std::vector<size_t>& positions)
{
    if (positions.empty())
        return 0;
    std::unordered_multimap<quint64, size_t> wanted;
    wanted.reserve(positions.size());
    HashFilter filter(positions.size());
    for (const size_t i : positions) {
        const quint64 h = PlateHash(rows[i].first);
        wanted.emplace(h, i);
        filter.insert(h);
    }
    std::unordered_map<size_t, char> notFirst;
    for (size_t j = 0; j < positions.back(); ++j) {
        const quint64 h = PlateHash(rows[j].first);
        if (!filter.contains(h))
            continue;
        const auto [from, to] = wanted.equal_range(h);
        for (auto it = from; it != to; ++it)
            if (it->second > j && rows[it->second].first == rows[j].first)
                notFirst[it->second] = 1;
    }
    return static_cast<qsizetype>(positions.size() - notFirst.size());
}

// The source in the list's order with few plates out of place (the usual nightly export: second
// cells changed in place, a few plates replaced, some added at the end). A plate never out of
// place stands at the same rows on both sides, so it only changes when its first row's second
// cell does; the few plates out of place are counted by their first entries, found in one pass
// over each side. Without an index of the whole list. nullopt when too many plates are out of place.
std::optional<SyncChanges> compareMostlyInPlace(const ListRows& current, const ListRows& source, SyncChanges changes)
{
    const size_t n = current.size();
    const size_t m = source.size();
    const size_t k = std::min(n, m);
    const size_t most = std::max(n, m) / 16 + 64;
    if (std::max(n, m) - k > most)
        return std::nullopt;
    std::vector<size_t> outOfPlace;
    std::vector<size_t> differing;
    for (size_t i = 0; i < k; ++i) {
        if (!(current[i].first == source[i].first)) {
            outOfPlace.push_back(i);
            if (outOfPlace.size() > most)
                return std::nullopt;
        } else if (!(current[i].second == source[i].second)) {
            differing.push_back(i);
        }
    }
    // The plates out of place, on either side, by hash and then by text.
    HashFilter involvedHashes(2 * (outOfPlace.size() + (n - k) + (m - k)));
    QSet<QString> involved;
    const auto involve = [&](const PackedText& plate) {
        involvedHashes.insert(PlateHash(plate));
        involved.insert(plate.toString());
    };
    for (const size_t i : outOfPlace) {
        involve(current[i].first);
        involve(source[i].first);
    }
    for (size_t i = k; i < n; ++i)
        involve(current[i].first);
    for (size_t i = k; i < m; ++i)
        involve(source[i].first);
    const auto isInvolved = [&](const PackedText& plate) {
        return !involved.isEmpty() && involvedHashes.contains(PlateHash(plate)) && involved.contains(plate.toString());
    };
    if (!involved.isEmpty()) {
        const auto firstSeconds = [&](const ListRows& rows) {
            QHash<QString, PackedText> first;
            for (const ListEntry& e : rows)
                if (isInvolved(e.first)) {
                    const QString plate = e.first.toString();
                    if (!first.contains(plate))
                        first.insert(plate, e.second);
                }
            return first;
        };
        const QHash<QString, PackedText> now = firstSeconds(current);
        const QHash<QString, PackedText> incoming = firstSeconds(source);
        for (auto it = incoming.constBegin(); it != incoming.constEnd(); ++it) {
            const auto had = now.constFind(it.key());
            if (had == now.constEnd())
                ++changes.added;
            else if (!(had.value() == it.value()))
                ++changes.changed;
        }
        for (auto it = now.constBegin(); it != now.constEnd(); ++it)
            if (!incoming.contains(it.key()))
                ++changes.removed;
        std::erase_if(differing, [&](size_t i) { return isInvolved(current[i].first); });
    }
    changes.changed += firstEntries(current, differing);
    return changes;
}

}  // namespace

SyncChanges CompareByPlate(const ListRows& current, const ListRows& source)
{
    SyncChanges changes;
    changes.before = static_cast<qsizetype>(current.size());
    changes.after = static_cast<qsizetype>(source.size());
    if (const std::optional<SyncChanges> inPlace = compareMostlyInPlace(current, source, changes))
        return *inPlace;
    const PlateIndex now(current);
    // The list's rows a source entry has matched: a second source entry of the same plate is
    // passed over, and the rows left unmatched are the ones removed.
    std::vector<char> matched(current.size(), 0);
    // The source's plates the list lacks, usually few: indexed as they come, to count each once.
    ListRows added;
    for (size_t i = 0; i < source.size(); ++i) {
        const PackedText& plate = source[i].first;
        // An export in the list's own order finds its row in the same place, without a lookup.
        const qint32 at = i < current.size() && now.isFirst(i) && current[i].first == plate ? static_cast<qint32>(i)
                                                                                            : now.find(plate);
        if (at < 0) {
            added.push_back(source[i]);
            continue;
        }
        char& seen = matched[static_cast<size_t>(at)];
        if (seen)
            continue;
        seen = 1;
        if (!(current[static_cast<size_t>(at)].second == source[i].second))
            ++changes.changed;
    }
    const PlateIndex newPlates(added);
    for (size_t i = 0; i < added.size(); ++i)
        if (newPlates.isFirst(i))
            ++changes.added;
    for (size_t i = 0; i < current.size(); ++i)
        if (now.isFirst(i) && !matched[i])
            ++changes.removed;
    return changes;
}

QString SyncGuard::refusal(const SyncChanges& changes) const
{
    const qsizetype total = changes.total();
    const QString what = QStringLiteral("%1 %2 would change (%3% of %4)")
                             .arg(total)
                             .arg(total == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
                             .arg(QString::number(changes.percent(), 'f', changes.percent() < 10 ? 1 : 0))
                             .arg(changes.before);
    if (maxChanges && total > *maxChanges)
        return QStringLiteral("%1, more than --max-changes %2 allows").arg(what).arg(*maxChanges);
    if (maxPercent && changes.percent() > *maxPercent)
        return QStringLiteral("%1, more than --max-change-percent %2 allows").arg(what, QString::number(*maxPercent));
    return {};
}
