#include "lists/SyncChanges.h"

#include <QStringView>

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

quint64 plateHash(const PackedText& plate)
{
    return plate.withView([](QStringView v) { return plateHash(v); });
}

// The rows of a list by plate, first entry of each plate; open addressing over row numbers.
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
        m_slots.assign(capacity, -1);
        m_first.assign(rows.size(), 0);
        for (size_t i = 0; i < rows.size(); ++i) {
            size_t slot = plateHash(rows[i].first) & m_mask;
            for (;;) {
                const qint32 at = m_slots[slot];
                if (at < 0) {
                    m_slots[slot] = static_cast<qint32>(i);
                    m_first[i] = 1;
                    break;
                }
                if (rows[static_cast<size_t>(at)].first == rows[i].first)
                    break;
                slot = (slot + 1) & m_mask;
            }
        }
    }

    bool isFirst(size_t row) const { return m_first[row] != 0; }

    // The row of the plate's first entry, or -1.
    qint32 find(const PackedText& plate) const
    {
        size_t slot = plateHash(plate) & m_mask;
        for (;;) {
            const qint32 at = m_slots[slot];
            if (at < 0 || m_rows[static_cast<size_t>(at)].first == plate)
                return at;
            slot = (slot + 1) & m_mask;
        }
    }

private:
    const ListRows& m_rows;
    std::vector<qint32> m_slots;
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

SyncChanges CompareByPlate(const ListRows& current, const ListRows& source)
{
    SyncChanges changes;
    changes.before = static_cast<qsizetype>(current.size());
    changes.after = static_cast<qsizetype>(source.size());
    const PlateIndex now(current);
    const PlateIndex incoming(source);
    for (size_t i = 0; i < source.size(); ++i) {
        if (!incoming.isFirst(i))
            continue;
        const qint32 at = now.find(source[i].first);
        if (at < 0)
            ++changes.added;
        else if (!(current[static_cast<size_t>(at)].second == source[i].second))
            ++changes.changed;
    }
    for (size_t i = 0; i < current.size(); ++i)
        if (now.isFirst(i) && incoming.find(current[i].first) < 0)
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
