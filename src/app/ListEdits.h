#pragma once
// Every change the window makes to a list or the device list as one step on the undo stack, named
// after the command and the list ("Delete duplicates in White list"). A step keeps only what its
// change replaced (shared rows for a list rebuilt whole), so a million-entry list is not copied.

#include "lists/HostInfo.h"
#include "storage/ListFiles.h"

#include <QObject>

#include <vector>

class AccessListModel;
class QUndoCommand;
class QUndoStack;
class WindowWorkspace;

class ListEdits : public QObject
{
    Q_OBJECT
public:
    ListEdits(WindowWorkspace& workspace, QObject* parent);

    QUndoStack* stack() const { return m_stack; }
    // From now on a change of a list that is no step drops every kept step (they would be wrong).
    void watchForeignChanges();
    // False when there is nothing to undo or redo.
    bool undo();
    bool redo();

    // The name steps use for a list: "Wiegand match list", "White list", ..., "Device list".
    QString title(const AccessListModel* list) const;
    // Pushes a step whose change is already done (its first redo does nothing).
    void push(QUndoCommand* step);
    // Replaces every row of list as one step named text; commands that rebuild a list use this.
    void replaceRows(AccessListModel* list, const QString& text, ListRows&& rows, bool keepSort = true);
    void addOrUpdate(AccessListModel* list, const QString& first, const QString& second, bool update);
    bool addOrUpdateHost(const THostInfo& info);
    void deleteSelected(AccessListModel* list);
    void deleteRows(AccessListModel* list, std::vector<int> rows, const QString& text = {});
    int deleteDuplicates(AccessListModel* list);
    void clearList(AccessListModel* list);
    void spaces(AccessListModel* list, bool insert);
    void upperCase(AccessListModel* list);
    void sort(AccessListModel* list, int column);
    // Reads a list file beside the list and puts it in as one step; a file that cannot be read
    // changes nothing.
    FileResult loadList(AccessListModel* list, const QString& path, int firstLine, QChar delimiter, QChar quote,
        const QString& text, bool blanksSeparate = true);

signals:
    // A step was done, undone or redone.
    void stepsChanged();

private:
    WindowWorkspace& m_workspace;
    QUndoStack* m_stack;
    int m_inStep = 0;
};
