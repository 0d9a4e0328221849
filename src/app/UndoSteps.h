#pragma once
// Undo steps over a list model. Each is made after its change was done (the first redo does
// nothing) and holds only what the change replaced, so a step of a million-row list costs what
// it changed, never a copy of the list.

#include "lists/AccessListModel.h"

#include <QUndoCommand>

namespace UndoSteps {

// Every row replaced (open, import, receive, delete all): holds the other version of the list.
class ListState : public QUndoCommand
{
public:
    ListState(
        const QString& text, AccessListModel& list, AccessListModel::ListState other, QUndoCommand* parent = nullptr);
    void undo() override { toggle(); }
    void redo() override;

private:
    void toggle();
    AccessListModel& m_list;
    AccessListModel::ListState m_other;
    bool m_first = true;
};

// Rows taken out (delete selected, delete duplicates) or, with inList, rows added (add).
class Rows : public QUndoCommand
{
public:
    Rows(const QString& text, AccessListModel& list, AccessListModel::RemovedRows removed,
        QUndoCommand* parent = nullptr);
    // Row added at index row (present now).
    Rows(const QString& text, AccessListModel& list, int row, QUndoCommand* parent = nullptr);
    void undo() override { toggle(); }
    void redo() override;

private:
    void toggle();
    AccessListModel& m_list;
    AccessListModel::RemovedRows m_removed;
    std::vector<int> m_indices;
    bool m_inList;
    bool m_first = true;
};

// Cell texts changed (update, upper case).
class Cells : public QUndoCommand
{
public:
    Cells(const QString& text, AccessListModel& list, AccessListModel::CellEdits edits, QUndoCommand* parent = nullptr);
    void undo() override { m_list.swapCells(m_edits); }
    void redo() override;

private:
    AccessListModel& m_list;
    AccessListModel::CellEdits m_edits;
    bool m_first = true;
};

class Spaces : public QUndoCommand
{
public:
    Spaces(
        const QString& text, AccessListModel& list, AccessListModel::SpaceEdits edits, QUndoCommand* parent = nullptr);
    void undo() override { m_list.undoSpaces(m_edits); }
    void redo() override;

private:
    AccessListModel& m_list;
    AccessListModel::SpaceEdits m_edits;
    bool m_first = true;
};

class Sort : public QUndoCommand
{
public:
    Sort(const QString& text, AccessListModel& list, AccessListModel::SortEdit edit, QUndoCommand* parent = nullptr);
    void undo() override { m_list.undoSort(m_edit); }
    void redo() override;

private:
    AccessListModel& m_list;
    AccessListModel::SortEdit m_edit;
    bool m_first = true;
};

// Replaces every row of list with rows and returns the step that undoes it (not yet pushed);
// for commands that rebuild a list (open, import, receive, cleaning up). The sort state goes back
// to the list's default, as when a list is cleared, unless keepSort.
QUndoCommand* ReplaceRows(
    const QString& text, AccessListModel& list, ListRows&& rows, QUndoCommand* parent = nullptr, bool keepSort = false);

}  // namespace UndoSteps
