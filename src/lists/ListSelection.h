#pragma once
// The per-row selection and failure mark of a list store. Selection lives with the rows so the
// rules can be tested without a window; views hear of it through the store's notices.

#include "lists/ListStoreRows.h"

#include <span>
#include <vector>

class ListSelection : public ListStoreRows
{
public:
    using ListStoreRows::ListStoreRows;

    bool isSelected(int row) const;
    // Changes one row's state; views hear of it only when the state really changes.
    void setSelected(int row, bool selected);
    int selectedCount() const { return m_selectedCount; }
    int firstSelected() const;
    std::vector<int> selectedRows() const;
    // Sets rows first..last to one state in one pass, without per-row notifications (one
    // flags notice); for range selections in a view. Returns the last row whose state changed, or -1.
    int setRowsSelected(int first, int last, bool selected);
    // The same for the listed rows (ascending), as a filtered view reports them.
    int setRowsSelected(std::span<const int> rows, bool selected);
    // The selection becomes exactly the listed rows (Select all of what a filter shows); one
    // selection notice.
    void setSelection(std::span<const int> rows);
    // Selects every row without per-row notifications (one selection notice).
    void selectAll();
    // Deselects every row (one selection notice). Returns the last row that was selected, or -1.
    int deselectAll();

    // Failure marks (devices): -1 new, 0 none, 1 last send failed.
    int mark(int row) const;
    void setMark(int row, int mark);
    void resetMarks();
    // Selects exactly the rows that carry this mark, without per-row notifications (one
    // selection notice), so selecting them leaves their marks alone. Returns how many there are.
    int selectMarked(int mark);
    int countMarked(int mark) const;

protected:
    // The count again from the rows' flags, after the rows were replaced wholesale.
    void recountSelection();

    int m_selectedCount = 0;
};
