/*
 * Implements the undo steps declared in the header. Each step is built after the model already
 * holds its change, so `m_first` makes the first `redo` a no-op. That first call comes from
 * `QUndoStack::push`, or from a parent command's `redo` reaching its children. ListState and Rows
 * flip between two states that they trade with the model. Cells, Spaces and Sort hand both
 * directions to the model's paired calls. ReplaceRows applies a whole-list change itself and wraps
 * the displaced state in a ListState.
 */
#include "app/UndoSteps.h"

namespace UndoSteps {

ListState::ListState(const QString& text, AccessListModel& list, AccessListModel::ListState other, QUndoCommand* parent)
    : QUndoCommand(text, parent)
    , m_list(list)
    , m_other(std::move(other))
{}

void ListState::redo()
{
    // Applying the change here again would do it twice, since the model already shows it.
    if (m_first) {
        m_first = false;
        return;
    }
    toggle();
}

// One call serves both undo and redo: each swap puts the other state into the list and keeps the
// one it displaced.
void ListState::toggle()
{
    // The list takes the kept version over and the step keeps the one it replaces: no copy.
    m_other = m_list.exchangeState(std::move(m_other));
}

// The rows are already out of the list, so the first undo restores them.
Rows::Rows(const QString& text, AccessListModel& list, AccessListModel::RemovedRows removed, QUndoCommand* parent)
    : QUndoCommand(text, parent)
    , m_list(list)
    , m_removed(std::move(removed))
    , m_inList(false)
{}

Rows::Rows(const QString& text, AccessListModel& list, int row, QUndoCommand* parent)
    : QUndoCommand(text, parent)
    , m_list(list)
    , m_indices{row}
    , m_inList(true)
{}

void Rows::redo()
{
    if (m_first) {
        m_first = false;
        return;
    }
    toggle();
}

void Rows::toggle()
{
    // Taking rows moves them into `m_removed`. Restoring hands them back and records the indices
    // they landed at, which the next toggle takes out again.
    if (m_inList) {
        m_removed = m_list.takeRows(m_indices);
        m_indices.clear();
    } else {
        m_indices = m_list.restoreRows(std::move(m_removed));
    }
    m_inList = !m_inList;
}

Cells::Cells(const QString& text, AccessListModel& list, AccessListModel::CellEdits edits, QUndoCommand* parent)
    : QUndoCommand(text, parent)
    , m_list(list)
    , m_edits(std::move(edits))
{}

void Cells::redo()
{
    if (m_first) {
        m_first = false;
        return;
    }
    // The same call undoes and redoes, so each call reverses the last one.
    m_list.swapCells(m_edits);
}

Spaces::Spaces(const QString& text, AccessListModel& list, AccessListModel::SpaceEdits edits, QUndoCommand* parent)
    : QUndoCommand(text, parent)
    , m_list(list)
    , m_edits(std::move(edits))
{}

void Spaces::redo()
{
    if (m_first) {
        m_first = false;
        return;
    }
    m_list.redoSpaces(m_edits);
}

Sort::Sort(const QString& text, AccessListModel& list, AccessListModel::SortEdit edit, QUndoCommand* parent)
    : QUndoCommand(text, parent)
    , m_list(list)
    , m_edit(std::move(edit))
{}

void Sort::redo()
{
    if (m_first) {
        m_first = false;
        return;
    }
    m_list.redoSort(m_edit);
}

QUndoCommand* ReplaceRows(
    const QString& text, AccessListModel& list, ListRows&& rows, QUndoCommand* parent, bool keepSort)
{
    AccessListModel::ListState next;
    next.rows = std::make_shared<ListRows>(std::move(rows));
    for (size_t i = 0; i < next.rows->size(); ++i) {
        ListEntry& e = (*next.rows)[i];
        // Only rows with no number and a null caption get their 1-based position: the third row (i
        // = 2) becomes 3.
        if (e.rowNumber == 0 && e.caption.isNull())
            e.rowNumber = static_cast<qint32>(i + 1);
    }
    const bool host = list.kind() == AccessListModel::Kind::Host;
    // Without keepSort the host list goes back to unsorted (-1) and the others to column 0,
    // ascending.
    next.sortColumn = keepSort ? list.sortColumn() : (host ? -1 : 0);
    next.sortAscending = keepSort ? list.sortAscending() : true;
    // The new rows are in place at once. The returned step only holds the old state and still has
    // to be pushed by the caller.
    return new ListState(text, list, list.exchangeState(std::move(next)), parent);
}

}  // namespace UndoSteps
