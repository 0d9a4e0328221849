// Bulk commands: each changes the rows in one pass and tells the view once.
#include "lists/ListStore.h"

#include "lists/ListChecker.h"

#include <algorithm>

// Returns at once when nothing is selected, so no reset reaches the views; remove_if keeps the
// survivors in their order.
int ListStore::deleteSelected()
{
    if (m_selectedCount == 0)
        return 0;
    aboutToReset();
    const size_t before = m_rows.size();
    m_rows.erase(
        std::remove_if(m_rows.begin(), m_rows.end(), [](const ListEntry& e) { return e.selected; }), m_rows.end());
    m_selectedCount = 0;
    didReset();
    notifySelectionReset();
    touched();
    return static_cast<int>(before - m_rows.size());
}

int ListStore::deleteRows(std::vector<int> rows)
{
    // Sorting, removing repeats and dropping out-of-range indices make each row count once: {5, 2,
    // 2, 99} on 6 rows becomes {2, 5}, returning 2.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= count(); }), rows.end());
    if (rows.empty())
        return 0;
    aboutToReset();
    size_t out = 0;
    size_t k = 0;
    // One pass compacts the vector: k points at the next index to drop, and survivors move down to
    // out.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (k < rows.size() && static_cast<size_t>(rows[k]) == i) {
            ++k;
            continue;
        }
        // A row not yet shifted is left in place rather than moved onto itself.
        if (out != i)
            m_rows[out] = std::move(m_rows[i]);
        ++out;
    }
    m_rows.resize(out);
    recountSelection();
    didReset();
    notifySelectionReset();
    touched();
    return static_cast<int>(rows.size());
}

// The plain commands are the undoable ones with what they replaced dropped: one way of doing each.
int ListStore::deleteDuplicates()
{
    return static_cast<int>(takeDuplicates().rows.size());
}

void ListStore::removeSpaces()
{
    removeSpacesKeep();
}

void ListStore::insertSpaces()
{
    insertSpacesKeep();
}

void ListStore::toUpperCase()
{
    upperCaseKeep();
}

std::vector<int> ListStore::endedPeriodRows(QDate today) const
{
    std::vector<int> ended;
    // Only Plate lists hold validity periods, so other kinds give no rows and deleteEndedPeriods
    // returns 0 without a reset.
    if (kind() != Kind::Plate)
        return ended;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].second.withView([&](QStringView v) { return ListChecker::PeriodEnded(v, today); }))
            ended.push_back(static_cast<int>(i));
    return ended;
}

int ListStore::deleteEndedPeriods(QDate today)
{
    return deleteRows(endedPeriodRows(today));
}
