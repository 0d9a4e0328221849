#include "lists/ListChecker.h"

#include "lists/AccessListModel.h"
#include "lists/EntryFilter.h"
#include "lists/EntryRules.h"

#include <QHash>
#include <algorithm>

namespace ListChecker {
namespace {

// Open-addressing table of row ids keyed by text; nothing is allocated per row.
template <typename KeyOf> class KeyTable
{
public:
    KeyTable(size_t n, KeyOf keyOf)
        : m_keyOf(keyOf)
    {
        size_t capacity = 16;
        while (capacity < n * 2)
            capacity <<= 1;
        m_slots.assign(capacity, -1);
        m_mask = capacity - 1;
    }
    // The id stored under an equal key, or -1 after storing id.
    int findOrInsert(QStringView key, int id)
    {
        size_t slot = size_t(qHash(key)) & m_mask;
        while (m_slots[slot] >= 0) {
            if (m_keyOf(m_slots[slot]) == key)
                return m_slots[slot];
            slot = (slot + 1) & m_mask;
        }
        m_slots[slot] = id;
        return -1;
    }
    int find(QStringView key) const
    {
        size_t slot = size_t(qHash(key)) & m_mask;
        while (m_slots[slot] >= 0) {
            if (m_keyOf(m_slots[slot]) == key)
                return m_slots[slot];
            slot = (slot + 1) & m_mask;
        }
        return -1;
    }

private:
    KeyOf m_keyOf;
    std::vector<qint32> m_slots;
    size_t m_mask = 0;
};

// Rows grouped by an equal key: for each group with more than one row (or every group when
// wanted), the rows in order. keyOf(row) gives the key; rows whose key is empty are left out.
template <typename KeyOf> std::vector<std::vector<int>> groupRows(int n, KeyOf keyOf, bool onlyRepeated)
{
    KeyTable table(size_t(n), keyOf);
    std::vector<int> groupOf(size_t(n), -1);
    std::vector<std::vector<int>> groups;
    for (int r = 0; r < n; ++r) {
        const QStringView key = keyOf(r);
        if (key.isEmpty())
            continue;
        const int first = table.findOrInsert(key, r);
        if (first < 0) {
            groupOf[size_t(r)] = int(groups.size());
            groups.push_back({r});
        } else {
            groups[size_t(groupOf[size_t(first)])].push_back(r);
        }
    }
    if (onlyRepeated)
        groups.erase(
            std::remove_if(groups.begin(), groups.end(), [](const auto& g) { return g.size() < 2; }), groups.end());
    return groups;
}

int dayKey(QDate d)
{
    return d.year() * 10000 + d.month() * 100 + d.day();
}

int digitsAt(QStringView s, qsizetype from, qsizetype count)
{
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

}  // namespace

bool PeriodEnded(QStringView validity, QDate today)
{
    if (validity.size() < 17 || validity[8] != u'-')
        return false;
    const int end = digitsAt(validity, 9, 8);
    if (end < 0 || !QDate(end / 10000, end / 100 % 100, end % 100).isValid())
        return false;
    return end < dayKey(today);
}

std::vector<Finding> CheckLists(const std::array<const AccessListModel*, 4>& lists, QDate today)
{
    std::vector<Finding> out;
    const AccessListModel* white = lists[1];
    const AccessListModel* black = lists[2];

    // (a) White and black: folded plates, as the find box compares them.
    if (white && black && white->count() > 0 && black->count() > 0) {
        std::vector<QString> whiteKeys(size_t(white->count()));
        for (size_t i = 0; i < whiteKeys.size(); ++i)
            whiteKeys[i] = EntryFilter::FoldPlate(white->entry(int(i)).first);
        auto whiteKey = [&](int r) { return QStringView(whiteKeys[size_t(r)]); };
        const auto whiteGroups = groupRows(white->count(), whiteKey, false);
        std::vector<int> groupOfFirst(whiteKeys.size(), -1);
        KeyTable table(whiteKeys.size(), whiteKey);
        for (size_t g = 0; g < whiteGroups.size(); ++g) {
            table.findOrInsert(whiteKey(whiteGroups[g].front()), whiteGroups[g].front());
            groupOfFirst[size_t(whiteGroups[g].front())] = int(g);
        }
        std::vector<std::vector<int>> blackRowsOfGroup(whiteGroups.size());
        std::vector<int> hitGroups;
        for (int r = 0; r < black->count(); ++r) {
            const QString key = EntryFilter::FoldPlate(black->entry(r).first);
            if (key.isEmpty())
                continue;
            const int first = table.find(key);
            if (first < 0)
                continue;
            const int g = groupOfFirst[size_t(first)];
            if (blackRowsOfGroup[size_t(g)].empty())
                hitGroups.push_back(g);
            blackRowsOfGroup[size_t(g)].push_back(r);
        }
        std::sort(hitGroups.begin(), hitGroups.end());
        for (int g : hitGroups) {
            const std::vector<int>& w = whiteGroups[size_t(g)];
            const std::vector<int>& b = blackRowsOfGroup[size_t(g)];
            out.push_back({FindingKind::WhiteAndBlack, 1, white->entry(w.front()).first, w,
                QStringLiteral("also on the black list")});
            out.push_back({FindingKind::WhiteAndBlack, 2, black->entry(b.front()).first, b,
                QStringLiteral("also on the white list")});
        }
    }

    // (b) Duplicates within a list: exact plates, as "Delete duplicates" removes them.
    for (int page = 0; page < 4; ++page) {
        const AccessListModel* list = lists[size_t(page)];
        if (!list)
            continue;
        auto plate = [list](int r) { return QStringView(list->entry(r).first); };
        for (std::vector<int>& rows : groupRows(list->count(), plate, true)) {
            const QString detail = QStringLiteral("%1 entries").arg(rows.size());
            out.push_back({FindingKind::Duplicate, page, list->entry(rows.front()).first, std::move(rows), detail});
        }
    }

    // (c) Ended periods, one finding per entry.
    for (int page = 1; page < 4; ++page) {
        const AccessListModel* list = lists[size_t(page)];
        if (!list)
            continue;
        for (int r = 0; r < list->count(); ++r) {
            const ListEntry& e = list->entry(r);
            if (PeriodEnded(e.second, today)) {
                const QDate end = QDate::fromString(e.second.mid(9, 8), QStringLiteral("yyyyMMdd"));
                out.push_back({FindingKind::PeriodEnded, page, e.first, {r},
                    QStringLiteral("ended %1").arg(end.toString(QStringLiteral("yyyy-MM-dd")))});
            }
        }
    }

    // (d) What a camera would refuse.
    for (int page = 0; page < 4; ++page) {
        const AccessListModel* list = lists[size_t(page)];
        if (!list)
            continue;
        for (int r = 0; r < list->count(); ++r) {
            const ListEntry& e = list->entry(r);
            if (!EntryRules::IsValidPlate(e.first))
                out.push_back({FindingKind::Rejected, page, e.first, {r}, QStringLiteral("no plate")});
            else if (page == 0 && !EntryRules::IsValidWiegandNumber(e.second))
                out.push_back(
                    {FindingKind::Rejected, page, e.first, {r}, QStringLiteral("no valid wiegand id-number")});
        }
    }
    return out;
}

QString KindText(FindingKind kind)
{
    switch (kind) {
    case FindingKind::WhiteAndBlack: return QStringLiteral("On white and black list");
    case FindingKind::Duplicate: return QStringLiteral("Duplicate");
    case FindingKind::PeriodEnded: return QStringLiteral("Period ended");
    case FindingKind::Rejected: return QStringLiteral("Rejected by the camera");
    }
    return {};
}

QString KindKey(FindingKind kind)
{
    switch (kind) {
    case FindingKind::WhiteAndBlack: return QStringLiteral("white-and-black");
    case FindingKind::Duplicate: return QStringLiteral("duplicate");
    case FindingKind::PeriodEnded: return QStringLiteral("ended");
    case FindingKind::Rejected: return QStringLiteral("rejected");
    }
    return {};
}

QString ListTitle(int page)
{
    static const char* const kTitles[4] = {"Wiegand match list", "White list", "Black list", "Ignore list"};
    return page >= 0 && page < 4 ? QString::fromLatin1(kTitles[page]) : QString();
}

}  // namespace ListChecker
