#pragma once
// The rows of one list (an access list or the device list) in one contiguous vector,
// with the per-row selection and failure mark, the sort state and the bulk commands.
// Views show it; selection lives here so the rules can be tested without a window.

#include "lists/ListEntry.h"
#include "lists/SharedRows.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <span>
#include <vector>

class AccessListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Wiegand: plate and Wiegand id-number; Plate: plate and validity (white, black, ignore);
    // Host: host name (caption), user name and password.
    enum class Kind { Wiegand, Plate, Host };

    explicit AccessListModel(Kind kind, QObject* parent = nullptr);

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
    // (exact match) or append; then add the row to the selection (emits rowSelectionChanged) and
    // ask the view to scroll to it (emits scrollToRowRequested). Returns the row.
    int addOrUpdate(const QString& first, const QString& second, bool update);

    // Bulk fill: the rows are replaced (or appended to) in one reset. Row numbers are given here.
    void replaceAll(ListRows&& rows);
    void appendAll(ListRows&& rows);

    // Removes all rows and resets the sort state (access lists: column 0 ascending; devices: column -1).
    void clearList();

    // Selection ----------------------------------------------------------------------------------
    bool isSelected(int row) const;
    // Changes one row's state; emits rowSelectionChanged when the state really changes.
    void setSelected(int row, bool selected);
    int selectedCount() const { return m_selectedCount; }
    int firstSelected() const;
    std::vector<int> selectedRows() const;
    // Sets rows first..last to one state in one pass, without per-row notifications (one
    // rowFlagsChanged); for range selections in a view. Returns the last row whose state changed, or -1.
    int setRowsSelected(int first, int last, bool selected);
    // The same for the listed rows (ascending), as a filtered view reports them.
    int setRowsSelected(std::span<const int> rows, bool selected);
    // The selection becomes exactly the listed rows (Select all of what a filter shows); emits
    // selectionReset.
    void setSelection(std::span<const int> rows);
    // Selects every row without per-row notifications (emits selectionReset).
    void selectAll();
    // Deselects every row; emits selectionReset. Returns the last row that was selected, or -1.
    int deselectAll();

    // Failure marks (devices): -1 new, 0 none, 1 last send failed.
    int mark(int row) const;
    void setMark(int row, int mark);
    void resetMarks();
    // Selects exactly the rows that carry this mark, without per-row notifications (emits
    // selectionReset), so selecting them leaves their marks alone. Returns how many there are.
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

    // Undo support (AccessListModelUndo.cpp): each change keeps only what it replaced, and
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

    // QAbstractTableModel ------------------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text a view shows for a cell: validity as "always"/"User defined", passwords as asterisks.
    QString displayText(int row, int column) const;

    static const QString kPasswordMask;

signals:
    // One row's selection changed (from the view or from the model's own rules).
    void rowSelectionChanged(int row, bool selected);
    // Many rows changed at once (select all, deselect all, reset, sort): views re-read the flags.
    void selectionReset();
    void scrollToRowRequested(int row);
    // The rows' content or order changed (what a list file holds); not sent for selection or marks.
    void contentChanged();
    // The selection or marks of many rows changed at once: views repaint what they show in one
    // go. No dataChanged is emitted for these, since a tree view answers that row by row.
    void rowFlagsChanged();

private:
    std::vector<int> sortBy(int column, bool ascending);
    void applyOrder(const std::vector<int>& order, bool inverse);
    void recountSelection();
    // Puts the spaces of a space step in (insert) or takes them out again.
    void applySpaceEdits(SpaceEdits& edits, bool insert);

    Kind m_kind;
    void touched();

    SharedRows m_rows;
    quint64 m_revision = 0;
    int m_selectedCount = 0;
    int m_sortColumn = 0;
    bool m_sortAscending = true;
};
