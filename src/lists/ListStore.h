#pragma once
// The rows of one list (an access list or the device list) in one contiguous vector, with the
// per-row selection and failure mark (ListSelection), the sort state (ListSorting) and here the
// cells and the bulk commands with their undo steps: data and rules only, what the files and the
// command line work on. The window's Qt model is a store that tells its views of each change (the
// notices of ListStoreRows).

#include "lists/ListEntry.h"
#include "lists/ListSorting.h"
#include "lists/SharedRows.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class ListStore : public ListSorting
{
public:
    explicit ListStore(Kind kind);

    // Out-of-range rows or cells are not written.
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
    // The text a view shows for a cell: validity as "always" or its period, passwords as asterisks.
    QString displayText(int row, int column) const;

    static const QString kPasswordMask;

private:
    // Puts the spaces of a space step in (insert) or takes them out again.
    void applySpaceEdits(SpaceEdits& edits, bool insert);
};
