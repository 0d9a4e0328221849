#pragma once
// The sort state of a list store and the sorting itself, with the header click's undo step.

#include "lists/ListSelection.h"

#include <vector>

class ListSorting : public ListSelection
{
public:
    explicit ListSorting(Kind kind)
        : ListSelection(kind)
        , m_sortColumn(kind == Kind::Host ? -1 : 0)
    {}

    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAscending; }
    void setSortState(int column, bool ascending);
    // Header click: same column flips the direction, another column sorts ascending; then sorts.
    void columnClicked(int column);
    // Comparison of two rows under the current sort state (negative: a first).
    int compareRows(int a, int b) const;
    bool isNumberColumn(int column) const;

    // A header click that sorts, for undo; returns the order (new row i held old row order[i]).
    struct SortEdit {
        std::vector<int> order;
        int oldColumn = 0;
        bool oldAscending = true;
        int newColumn = 0;
        bool newAscending = true;
    };
    SortEdit columnClickedKeep(int column);
    void undoSort(const SortEdit& edit);
    void redoSort(const SortEdit& edit);

protected:
    std::vector<int> sortBy(int column, bool ascending);
    void applyOrder(const std::vector<int>& order, bool inverse);

    int m_sortColumn = 0;
    bool m_sortAscending = true;
};
