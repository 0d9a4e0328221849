// Bulk commands: each changes the rows in one pass and tells the view once.
#include "lists/AccessListModel.h"

#include "lists/EntryRules.h"
#include "lists/ListChecker.h"

#include <algorithm>

int AccessListModel::deleteSelected()
{
    if (m_selectedCount == 0)
        return 0;
    beginResetModel();
    const size_t before = m_rows.size();
    m_rows.erase(
        std::remove_if(m_rows.begin(), m_rows.end(), [](const ListEntry& e) { return e.selected; }), m_rows.end());
    m_selectedCount = 0;
    endResetModel();
    emit selectionReset();
    touched();
    return static_cast<int>(before - m_rows.size());
}

int AccessListModel::deleteRows(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= count(); }), rows.end());
    if (rows.empty())
        return 0;
    beginResetModel();
    size_t out = 0;
    size_t k = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (k < rows.size() && static_cast<size_t>(rows[k]) == i) {
            ++k;
            continue;
        }
        if (out != i)
            m_rows[out] = std::move(m_rows[i]);
        ++out;
    }
    m_rows.resize(out);
    recountSelection();
    endResetModel();
    emit selectionReset();
    touched();
    return static_cast<int>(rows.size());
}

int AccessListModel::deleteDuplicates()
{
    // One pass with an open-addressing table of the rows kept so far; the first row of each
    // plate survives. Rows are compacted in place, so nothing is allocated per row.
    const size_t n = m_rows.size();
    size_t capacity = 16;
    while (capacity < n * 2)
        capacity <<= 1;
    std::vector<qint32> table(capacity, -1);
    const size_t maskBits = capacity - 1;
    size_t out = 0;
    int removed = 0;
    for (size_t i = 0; i < n; ++i) {
        const QString& plate = m_rows[i].first;
        size_t slot = size_t(qHash(plate)) & maskBits;
        bool duplicate = false;
        while (table[slot] >= 0) {
            if (m_rows[size_t(table[slot])].first == plate) {
                duplicate = true;
                break;
            }
            slot = (slot + 1) & maskBits;
        }
        if (duplicate) {
            ++removed;
            continue;
        }
        if (out != i)
            m_rows[out] = std::move(m_rows[i]);
        table[slot] = static_cast<qint32>(out);
        ++out;
    }
    if (removed == 0)
        return 0;
    beginResetModel();
    m_rows.resize(out);
    recountSelection();
    endResetModel();
    emit selectionReset();
    touched();
    return removed;
}

template <typename F> void AccessListModel::transformPlates(F&& f)
{
    if (m_rows.empty())
        return;
    for (ListEntry& e : m_rows)
        f(e.first);
    emit dataChanged(index(0, 1), index(count() - 1, 1));
    touched();
}

void AccessListModel::removeSpaces()
{
    transformPlates([](QString& p) {
        if (p.contains(u' '))
            p.remove(u' ');
    });
}

void AccessListModel::insertSpaces()
{
    transformPlates([](QString& p) { p = EntryRules::SpacePlate(p); });
}

void AccessListModel::toUpperCase()
{
    transformPlates([](QString& p) {
        // Most plates are upper case already; keep them shared instead of copying.
        for (QChar c : std::as_const(p)) {
            if (c.isLower() || c.isTitleCase() || c.isSurrogate()) {
                p = EntryRules::UpperPlate(p);
                return;
            }
        }
    });
}

std::vector<int> AccessListModel::endedPeriodRows(QDate today) const
{
    std::vector<int> ended;
    if (m_kind != Kind::Plate)
        return ended;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (ListChecker::PeriodEnded(m_rows[i].second, today))
            ended.push_back(static_cast<int>(i));
    return ended;
}

int AccessListModel::deleteEndedPeriods(QDate today)
{
    return deleteRows(endedPeriodRows(today));
}
