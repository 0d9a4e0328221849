#pragma once
// The rows of one list (an access list or the device list) in one contiguous vector, with the
// per-row selection and failure mark, the sort state and the bulk commands: data and rules only,
// what the files and the command line work on. The window's Qt model is a store that tells its
// views of each change (the protected notices below); selection lives here so the rules can be
// tested without a window.

#include "lists/ListEntry.h"
#include "lists/SharedRows.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class ListStore
{
public:
    // Wiegand: plate and Wiegand id-number; Plate: plate and validity (white, black, ignore);
    // Host: host name (caption), user name and password.
    enum class Kind { Wiegand, Plate, Host };

    explicit ListStore(Kind kind);
    virtual ~ListStore() = default;
    ListStore(const ListStore&) = delete;
    ListStore& operator=(const ListStore&) = delete;

    Kind kind() const { return m_kind; }
    int count() const { return static_cast<int>(m_rows.size()); }
    const ListRows& entries() const { return m_rows.get(); }
    // The rows as they are now, for a save running beside the window; O(1).
    std::shared_ptr<const ListRows> shareRows() const { return m_rows.share(); }
    // Counts every change of the rows' content or order (not selection or marks).
    quint64 revision() const { return m_revision; }
    const ListEntry& entry(int row) const { return m_rows[static_cast<size_t>(row)]; }

    // Cell 0 is the caption (row number, or host name), cells 1 and 2 the two sub-items.
    // Out-of-range rows or cells read as empty text and are not written.
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);

    // First row whose cell matches: column 0 ignoring letter case, other columns exactly; -1 when none
    // or when the column is outside the list.
    int findItem(const QString& text, int column) const;

    // Appends a row numbered (count + 1) without touching selection; returns its index.
    int append(const QString& first, const QString& second);
    // Appends a device row (caption = host name).
    int appendHost(const QString& host, const QString& user, const QString& password);

    // update = false: append. update = true: update the second cell of the first row with this plate
    // (exact match) or append; then add the row to the selection and ask the views to scroll to
    // it. Returns the row.
    int addOrUpdate(const QString& first, const QString& second, bool update);

    // Bulk fill: the rows are replaced (or appended to) in one reset. Row numbers are given here.
    void replaceAll(ListRows&& rows);
    void appendAll(ListRows&& rows);

    // Removes all rows and resets the sort state (access lists: column 0 ascending; devices: column -1).
    void clearList();
    // Hands the rows over and leaves the list empty (one reset), without a copy when nothing else
    // holds them: for a reader that needs a list's rows once it is done with the list.
    ListRows takeRows();

    // Selection ----------------------------------------------------------------------------------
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

    // Bulk commands, each one pass over the vector and one reset ----------------------------------
    int deleteSelected();  // returns the number of rows removed
    int deleteRows(std::vector<int> rows);
    int deleteDuplicates();  // first row of each plate (exact, case significant) survives
    void removeSpaces();     // every ' ' removed from every plate
    void insertSpaces();     // SpacePlate of every plate
    void toUpperCase();      // full Unicode upper case of every plate
    // Removes the rows whose validity period ended before the given day; returns how many.
    int deleteEndedPeriods(QDate today);
    std::vector<int> endedPeriodRows(QDate today) const;

    // Undo support (ListStoreUndo.cpp): each change keeps only what it replaced, and
    // each call is one pass over the rows with one notice to the views -----------------------------
    // The whole list with its sort state, for steps that replace every row (open, import, receive,
    // delete all): exchanging hands the previous rows back without copying them.
    struct ListState {
        SharedRows::Ptr rows;
        int sortColumn = 0;
        bool sortAscending = true;
    };
    ListState exchangeState(ListState state);
    // Rows taken out, with the indices they had (ascending).
    struct RemovedRows {
        std::vector<qint32> rows;
        ListRows entries;
    };
    RemovedRows takeRows(std::vector<int> rows);
    RemovedRows takeSelected();
    RemovedRows takeDuplicates();
    // Puts taken rows back where they were; returns their indices.
    std::vector<int> restoreRows(RemovedRows&& removed);
    // Texts of one column on some rows; swapCells exchanges them with the cells (undo and redo alike).
    struct CellEdits {
        int column = 1;
        std::vector<qint32> rows;
        std::vector<QString> texts;
        bool empty() const { return rows.empty(); }
    };
    void swapCells(CellEdits& edits);
    CellEdits upperCaseKeep();
    // Spaces removed or inserted: per changed row a bit per position of the spaced plate (plates
    // up to 32 characters; longer ones keep their old text in longer).
    struct SpaceEdits {
        bool inserted = false;
        // Sparse: masks[k] for row rows[k]. Dense (most rows changed, rows empty): masks[row] for
        // every row, 0 for a row left as it was; half the memory of sparse then.
        std::vector<qint32> rows;
        std::vector<quint32> masks;
        bool dense = false;
        CellEdits longer;
        bool empty() const { return rows.empty() && !dense && longer.empty(); }
    };
    SpaceEdits removeSpacesKeep();
    SpaceEdits insertSpacesKeep();
    void undoSpaces(SpaceEdits& edits);
    void redoSpaces(SpaceEdits& edits);
    // A header click that sorts; returns the order (new row i held old row order[i]).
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

    // Sorting ------------------------------------------------------------------------------------
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAscending; }
    void setSortState(int column, bool ascending);
    // Header click: same column flips the direction, another column sorts ascending; then sorts.
    void columnClicked(int column);
    // Comparison of two rows under the current sort state (negative: a first).
    int compareRows(int a, int b) const;
    bool isNumberColumn(int column) const;

    // The text a view shows for a cell: validity as "always" or its period, passwords as asterisks.
    QString displayText(int row, int column) const;

    static const QString kPasswordMask;

    // Asks the views to show a row (a device added or updated through the device rules).
    void requestScrollTo(int row) { notifyScrollTo(row); }
    // Called after every change of the rows' content or order (the autosave's cue); one at a time.
    void setContentListener(std::function<void()> listener) { m_contentListener = std::move(listener); }

protected:
    // Notices for a store that views watch (the window's model); nothing by default. Bulk changes
    // come framed by one aboutToReset/didReset, never a notice per row.
    virtual void aboutToReset() {}
    virtual void didReset() {}
    virtual void aboutToInsert(int /*row*/) {}
    virtual void didInsert() {}
    // The text of cells changed on rows firstRow..lastRow, columns firstColumn..lastColumn.
    virtual void cellsChanged(int /*firstRow*/, int /*lastRow*/, int /*firstColumn*/, int /*lastColumn*/) {}
    // A row's selection or mark changed (what it looks like, not what it holds).
    virtual void rowLookChanged(int /*row*/) {}
    virtual void aboutToReorder() {}
    // The rows were put in order: new row i held old row order[i] (inverse: old row i went to order[i]).
    virtual void didReorder(const std::vector<int>& /*order*/, bool /*inverse*/) {}
    // One row's selection changed (from the view or from the store's own rules).
    virtual void notifyRowSelection(int /*row*/, bool /*selected*/) {}
    // Many rows' selection changed at once (select all, deselect all, reset, sort).
    virtual void notifySelectionReset() {}
    virtual void notifyScrollTo(int /*row*/) {}
    // The selection or marks of many rows changed at once.
    virtual void notifyRowFlags() {}
    // The rows' content or order changed (what a list file holds); not for selection or marks.
    virtual void notifyContentChanged() {}

private:
    std::vector<int> sortBy(int column, bool ascending);
    void applyOrder(const std::vector<int>& order, bool inverse);
    void recountSelection();
    // Puts the spaces of a space step in (insert) or takes them out again.
    void applySpaceEdits(SpaceEdits& edits, bool insert);

    void touched();

    Kind m_kind;
    std::function<void()> m_contentListener;
    SharedRows m_rows;
    quint64 m_revision = 0;
    int m_selectedCount = 0;
    int m_sortColumn = 0;
    bool m_sortAscending = true;
};
