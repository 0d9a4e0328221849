#pragma once
// The bottom of a list store: the rows of one list (an access list or the device list) in one
// contiguous vector, their revision, and the notices a store's views hear of each change. The
// selection, the sort state and the commands are built on it (ListSelection, ListSorting,
// ListStore).

#include "lists/ListEntry.h"
#include "lists/SharedRows.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ListStoreRows
{
public:
    // Wiegand: plate and Wiegand id-number; Plate: plate and validity (white, black, ignore);
    // Host: host name (caption), user name and password.
    enum class Kind { Wiegand, Plate, Host };

    explicit ListStoreRows(Kind kind)
        : m_kind(kind)
    {}
    virtual ~ListStoreRows() = default;
    ListStoreRows(const ListStoreRows&) = delete;
    ListStoreRows& operator=(const ListStoreRows&) = delete;

    Kind kind() const { return m_kind; }
    int count() const { return static_cast<int>(m_rows.size()); }
    const ListRows& entries() const { return m_rows.get(); }
    // The rows as they are now, for a save running beside the window; O(1).
    std::shared_ptr<const ListRows> shareRows() const { return m_rows.share(); }
    // Counts every change of the rows' content or order (not selection or marks).
    quint64 revision() const { return m_revision; }
    const ListEntry& entry(int row) const { return m_rows[static_cast<size_t>(row)]; }
    // Cell 0 is the caption (row number, or host name), cells 1 and 2 the two sub-items.
    // Out-of-range rows or cells read as empty text.
    QString cell(int row, int column) const;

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

    // After every change of the rows' content or order: the revision, the notice, the listener.
    void touched()
    {
        ++m_revision;
        notifyContentChanged();
        if (m_contentListener)
            m_contentListener();
    }

    SharedRows m_rows;

private:
    Kind m_kind;
    std::function<void()> m_contentListener;
    quint64 m_revision = 0;
};
