// Bulk commands: each changes the rows in one pass and tells the view once.
#include "lists/AccessListModel.h"

#include "lists/ListChecker.h"

#include <algorithm>

// Every selected row is removed, so the selected count becomes 0 without a recount. For example,
// 10 rows with 3 selected returns 3 and leaves 7.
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

// Takes the rows by value so it can sort them. Sorting, removing duplicates and dropping
// out-of-range rows turns {5, 2, 5, -1, 99} with 10 rows into {2, 5}. The loop below then compacts
// m_rows in one pass, keeping their order.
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
        // The sorted list is walked in step with i, so each listed row is skipped once.
        if (k < rows.size() && static_cast<size_t>(rows[k]) == i) {
            ++k;
            continue;
        }
        // Moves an entry only once a gap has opened before it.
        if (out != i)
            m_rows[out] = std::move(m_rows[i]);
        ++out;
    }
    m_rows.resize(out);
    // The removed rows may have been selected, so the count is rebuilt from what remains.
    recountSelection();
    endResetModel();
    emit selectionReset();
    touched();
    return static_cast<int>(rows.size());
}

// The plain commands are the undoable ones with what they replaced dropped: one way of doing each.
int AccessListModel::deleteDuplicates()
{
    // Returns the number of rows takeDuplicates removed.
    return static_cast<int>(takeDuplicates().rows.size());
}

void AccessListModel::removeSpaces()
{
    removeSpacesKeep();
}

void AccessListModel::insertSpaces()
{
    insertSpacesKeep();
}

void AccessListModel::toUpperCase()
{
    upperCaseKeep();
}

// Only plate lists have periods; any other kind gives an empty list. The indexes come out in
// ascending order, each for a row whose second field's period has ended by today.
std::vector<int> AccessListModel::endedPeriodRows(QDate today) const
{
    std::vector<int> ended;
    if (m_kind != Kind::Plate)
        return ended;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].second.withView([&](QStringView v) { return ListChecker::PeriodEnded(v, today); }))
            ended.push_back(static_cast<int>(i));
    return ended;
}

int AccessListModel::deleteEndedPeriods(QDate today)
{
    // Returns how many rows were deleted.
    return deleteRows(endedPeriodRows(today));
}
