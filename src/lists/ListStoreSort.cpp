// Sorting: keys are computed once per sort, then one stable sort and one layout change.
#include "lists/ListStore.h"

#include "lists/EntryRules.h"

#include <QHash>

#include <algorithm>
#include <unordered_map>

void ListSorting::setSortState(int column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
}

bool ListSorting::isNumberColumn(int column) const
{
    switch (kind()) {
    case Kind::Wiegand: return column == 0 || column == 2;
    case Kind::Plate: return column == 0;
    case Kind::Host: return false;  // host names sort as text
    }
    return false;
}

void ListSorting::columnClicked(int column)
{
    if (column == m_sortColumn) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortColumn = column;
        m_sortAscending = true;
    }
    sortBy(m_sortColumn, m_sortAscending);
}

int ListSorting::compareRows(int a, int b) const
{
    if (m_sortColumn < 0 || m_sortColumn > 2)
        return 0;
    int r = 0;
    if (isNumberColumn(m_sortColumn)) {
        const qint64 x = m_sortColumn == 0 && entry(a).caption.isNull()
            ? entry(a).rowNumber
            : EntryRules::ParseWiegandNumber(cell(a, m_sortColumn));
        const qint64 y = m_sortColumn == 0 && entry(b).caption.isNull()
            ? entry(b).rowNumber
            : EntryRules::ParseWiegandNumber(cell(b, m_sortColumn));
        r = x < y ? -1 : (x > y ? 1 : 0);
    } else {
        r = EntryRules::CompareText(cell(a, m_sortColumn), cell(b, m_sortColumn));
    }
    return m_sortAscending ? r : -r;
}

namespace {

// Sort key of a text cell: the first eight code units, a-z folded, packed so that comparing
// the two words compares those units in order. Only equal keys need the whole texts.
struct TextKey {
    quint64 hi = 0;
    quint64 lo = 0;
    qint32 row = 0;
};

TextKey makeTextKey(QStringView s, int row)
{
    TextKey k;
    k.row = row;
    for (qsizetype i = 0; i < 8; ++i) {
        quint64 u = 0;
        if (i < s.size()) {
            u = s[i].unicode();
            if (u >= 'a' && u <= 'z')
                u -= 32;
        }
        if (i < 4)
            k.hi = (k.hi << 16) | u;
        else
            k.lo = (k.lo << 16) | u;
    }
    return k;
}

// Stable order of rows by rank: one counting pass, rows of equal rank keep their order.
std::vector<int> orderByRank(const std::vector<quint32>& rank, quint32 rankCount, bool ascending)
{
    std::vector<size_t> start(size_t(rankCount) + 1, 0);
    for (quint32 r : rank)
        ++start[(ascending ? r : rankCount - 1 - r) + 1];
    for (size_t r = 1; r < start.size(); ++r)
        start[r] += start[r - 1];
    std::vector<int> order(rank.size());
    for (size_t i = 0; i < rank.size(); ++i)
        order[start[ascending ? rank[i] : rankCount - 1 - rank[i]]++] = static_cast<int>(i);
    return order;
}

// A column with few distinct texts (a validity column holds a handful) is ranked once: each
// distinct text is compared with the others instead of a million texts with each other. Texts
// equal under CompareText share a rank, so the order is the one the comparison gives. Returns
// false, having looked at only a part of the column, when it holds too many distinct texts.
template <typename TextAt> bool rankFewTexts(size_t n, TextAt text, std::vector<quint32>& rank, quint32& rankCount)
{
    const size_t limit = std::max<size_t>(1024, n / 16);
    struct Hash {
        size_t operator()(const PackedText& t) const
        {
            return t.withView([](QStringView v) { return size_t(qHash(v)); });
        }
    };
    std::unordered_map<PackedText, quint32, Hash> ids;
    rank.resize(n);
    const PackedText* previous = nullptr;
    quint32 previousId = 0;
    for (size_t i = 0; i < n; ++i) {
        const PackedText& t = text(i);
        // Equal texts often come in runs; the hash is skipped for them.
        if (previous && t == *previous) {
            rank[i] = previousId;
            continue;
        }
        auto it = ids.find(t);
        if (it == ids.end()) {
            if (ids.size() >= limit)
                return false;
            it = ids.emplace(t, quint32(ids.size())).first;
        }
        rank[i] = previousId = it->second;
        previous = &t;
    }
    std::vector<QString> distinct(ids.size());
    for (const auto& [t, id] : ids)
        distinct[id] = t.toString();
    std::vector<quint32> byText(distinct.size());
    for (size_t k = 0; k < byText.size(); ++k)
        byText[k] = quint32(k);
    std::sort(byText.begin(), byText.end(),
        [&](quint32 a, quint32 b) { return EntryRules::CompareText(distinct[a], distinct[b]) < 0; });
    std::vector<quint32> rankOfId(distinct.size());
    quint32 r = 0;
    for (size_t k = 0; k < byText.size(); ++k) {
        if (k > 0 && EntryRules::CompareText(distinct[byText[k - 1]], distinct[byText[k]]) != 0)
            ++r;
        rankOfId[byText[k]] = r;
    }
    rankCount = distinct.empty() ? 0 : r + 1;
    for (quint32& x : rank)
        x = rankOfId[x];
    return true;
}

}  // namespace

std::vector<int> ListSorting::sortBy(int column, bool ascending)
{
    if (column < 0 || column > 2 || m_rows.size() < 2)
        return {};
    const size_t n = m_rows.size();
    std::vector<int> order(n);

    if (isNumberColumn(column)) {
        // Read every number once instead of in every comparison.
        std::vector<std::pair<qint64, qint32>> keys(n);
        for (size_t i = 0; i < n; ++i) {
            const ListEntry& e = m_rows[i];
            const qint64 key = (column == 0 && e.caption.isNull())
                ? e.rowNumber
                : (column == 0 ? EntryRules::ParseWiegandNumber(e.captionText())
                               : EntryRules::ParseWiegandNumber(PackedText::View(column == 1 ? e.first : e.second)));
            keys[i] = {key, static_cast<qint32>(i)};
        }
        std::stable_sort(keys.begin(), keys.end(),
            [ascending](const auto& a, const auto& b) { return ascending ? a.first < b.first : b.first < a.first; });
        for (size_t i = 0; i < n; ++i)
            order[i] = keys[i].second;
    } else {
        // Host names (the device list's text caption) are few; they are packed for the sort.
        std::vector<PackedText> captions;
        if (column == 0) {
            captions.reserve(n);
            for (const ListEntry& e : m_rows)
                captions.emplace_back(e.captionText());
        }
        auto text = [&](int i) -> const PackedText& {
            const ListEntry& e = m_rows[size_t(i)];
            return column == 1 ? e.first : (column == 2 ? e.second : captions[size_t(i)]);
        };
        std::vector<quint32> rank;
        quint32 rankCount = 0;
        if (rankFewTexts(
                n, [&](size_t i) -> const PackedText& { return text(int(i)); }, rank, rankCount)) {
            order = orderByRank(rank, rankCount, ascending);
        } else {
            std::vector<quint32>().swap(rank);
            std::vector<TextKey> keys(n);
            for (size_t i = 0; i < n; ++i)
                keys[i] = makeTextKey(PackedText::View(text(int(i))), int(i));
            std::stable_sort(keys.begin(), keys.end(), [&](const TextKey& a, const TextKey& b) {
                int c;
                if (a.hi != b.hi)
                    c = a.hi < b.hi ? -1 : 1;
                else if (a.lo != b.lo)
                    c = a.lo < b.lo ? -1 : 1;
                else
                    c = EntryRules::CompareText(PackedText::View(text(a.row)), PackedText::View(text(b.row)));
                return ascending ? c < 0 : c > 0;
            });
            for (size_t i = 0; i < n; ++i)
                order[i] = keys[i].row;
        }
    }

    applyOrder(order, false);
    return order;
}

void ListSorting::applyOrder(const std::vector<int>& order, bool inverse)
{
    const size_t n = order.size();
    if (n != m_rows.size() || n < 2)
        return;
    aboutToReorder();
    ListRows sorted;
    if (inverse) {
        // Undo: the row now at i goes back to order[i].
        sorted.resize(n);
        for (size_t i = 0; i < n; ++i)
            sorted[size_t(order[i])] = std::move(m_rows[i]);
    } else {
        sorted.reserve(n);
        for (int i : order)
            sorted.push_back(std::move(m_rows[size_t(i)]));
    }
    m_rows.swap(sorted);

    didReorder(order, inverse);
    notifySelectionReset();
    touched();
}
