#include "lists/SyncChanges.h"

#include <QStringView>

#include <optional>
#include <unordered_map>
#include <vector>

namespace {

quint64 plateHash(QStringView plate)
{
    // FNV-1a over the UTF-16 units, as the send preview hashes its plates.
    quint64 h = 14695981039346656037ULL;
    for (const QChar c : plate) {
        h ^= c.unicode();
        h *= 1099511628211ULL;
    }
    return h ^ (h >> 29);
}

// The same over an inline text's Latin-1 bytes, which are its UTF-16 units, without widening them.
quint64 plateHash(const PackedText& plate)
{
    if (!plate.isInline())
        return plate.withView([](QStringView v) { return plateHash(v); });
    quint64 h = 14695981039346656037ULL;
    for (const char c : plate.latin1()) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h ^ (h >> 29);
}

// The rows of a list by plate, first entry of each plate: open addressing over row numbers, each
// slot with a part of its plate's hash, so a probe seldom reads a row it does not want.
class PlateIndex
{
public:
    explicit PlateIndex(const ListRows& rows)
        : m_rows(rows)
    {
        size_t capacity = 16;
        while (capacity < rows.size() * 2)
            capacity *= 2;
        m_mask = capacity - 1;
        m_slots.assign(capacity, Slot{0, -1});
        m_first.assign(rows.size(), 0);
        for (size_t i = 0; i < rows.size(); ++i) {
            const quint64 h = plateHash(rows[i].first);
            const auto tag = static_cast<quint32>(h >> 32);
            size_t slot = h & m_mask;
            for (;;) {
                const Slot s = m_slots[slot];
                if (s.row < 0) {
                    m_slots[slot] = Slot{tag, static_cast<qint32>(i)};
                    m_first[i] = 1;
                    break;
                }
                if (s.tag == tag && rows[static_cast<size_t>(s.row)].first == rows[i].first)
                    break;
                slot = (slot + 1) & m_mask;
            }
        }
    }

    bool isFirst(size_t row) const { return m_first[row] != 0; }

    // The row of the plate's first entry, or -1.
    qint32 find(const PackedText& plate) const
    {
        const quint64 h = plateHash(plate);
        const auto tag = static_cast<quint32>(h >> 32);
        size_t slot = h & m_mask;
        for (;;) {
            const Slot s = m_slots[slot];
            if (s.row < 0 || (s.tag == tag && m_rows[static_cast<size_t>(s.row)].first == plate))
                return s.row;
            slot = (slot + 1) & m_mask;
        }
    }

private:
    struct Slot {
        quint32 tag;
        qint32 row;
    };
    const ListRows& m_rows;
    std::vector<Slot> m_slots;
    std::vector<char> m_first;
    size_t m_mask = 0;
};

}  // namespace

double SyncChanges::percent() const
{
    if (before == 0)
        return 0.0;
    return 100.0 * static_cast<double>(total()) / static_cast<double>(before);
}

namespace {

// The source holds the list's plates in the list's order (an export whose entries only changed
// their second cells, the usual nightly run): only the rows whose second cells differ count, each
// when it is its plate's first, which a pass over the plates before it tells without an index of
// the whole list. nullopt when the plates are not the same.
std::optional<qsizetype> changedInPlace(const ListRows& current, const ListRows& source)
{
    if (current.size() != source.size())
        return std::nullopt;
    std::vector<size_t> differing;
    for (size_t i = 0; i < current.size(); ++i) {
        if (!(current[i].first == source[i].first))
            return std::nullopt;
        if (!(current[i].second == source[i].second))
            differing.push_back(i);
    }
    if (differing.empty())
        return 0;
    // The plates of the differing rows, by hash; a row counts unless its plate came before it.
    std::unordered_multimap<quint64, size_t> wanted;
    wanted.reserve(differing.size());
    for (const size_t i : differing)
        wanted.emplace(plateHash(current[i].first), i);
    std::unordered_map<size_t, char> notFirst;
    for (size_t j = 0; j < differing.back(); ++j) {
        const auto [from, to] = wanted.equal_range(plateHash(current[j].first));
        for (auto it = from; it != to; ++it)
            if (it->second > j && current[it->second].first == current[j].first)
                notFirst[it->second] = 1;
    }
    return static_cast<qsizetype>(differing.size() - notFirst.size());
}

}  // namespace

SyncChanges CompareByPlate(const ListRows& current, const ListRows& source)
{
    SyncChanges changes;
    changes.before = static_cast<qsizetype>(current.size());
    changes.after = static_cast<qsizetype>(source.size());
    if (const std::optional<qsizetype> changed = changedInPlace(current, source)) {
        changes.changed = *changed;
        return changes;
    }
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
