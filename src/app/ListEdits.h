#pragma once
// Every change the window makes to a list or the device list as one step on the undo stack, named
// after the command and the list ("Delete duplicates in White list"). A step keeps only what its
// change replaced (shared rows for a list rebuilt whole), so a million-entry list is not copied.

#include "lists/HostInfo.h"
#include "storage/ListFiles.h"

#include "storage/Workspace.h"

#include <QObject>
#include <QSet>

#include <array>
#include <memory>
#include <vector>

class AccessListModel;
class QUndoCommand;
class QUndoStack;
class WindowJournal;
class WindowWorkspace;

class ListEdits : public QObject
{
    Q_OBJECT
public:
    ListEdits(WindowWorkspace& workspace, QObject* parent);

    QUndoStack* stack() const { return m_stack; }
    // From now on every change of an access list is also written to the change journal (the
    // four lists compared by plate before and after each command, on the journal's thread).
    void setJournal(WindowJournal* journal) { m_journal = journal; }
    WindowJournal* journal() const { return m_journal; }

    // A command that changes lists outside the methods below (a receive's steps) opens one
    // around its change, so the journal records it as command; while one is open, every change
    // inside it belongs to it.
    class Recorded
    {
    public:
        Recorded(ListEdits& edits, const QString& command);
        ~Recorded();
        Recorded(const Recorded&) = delete;
        Recorded& operator=(const Recorded&) = delete;

    private:
        ListEdits& m_edits;
    };
    // From now on a change of a list that is no step drops every kept step (they would be wrong).
    void watchForeignChanges();
    // The same for a list made later (a new group's); once per list.
    void watchList(AccessListModel* list);
    // False when there is nothing to undo or redo.
    bool undo();
    bool redo();

    // The name steps use for a list: "Wiegand match list", "White list", ..., "Device list"; a
    // group's list is named with its group ("White list of group Staff").
    QString title(const AccessListModel* list) const;
    // Pushes a step whose change is already done (its first redo does nothing).
    void push(QUndoCommand* step);
    // Replaces every row of list as one step named text; commands that rebuild a list use this.
    // source (a file's path) goes into the journal's command ("import FILE").
    void replaceRows(
        AccessListModel* list, const QString& text, ListRows&& rows, bool keepSort = true, const QString& source = {});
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
    // The journal's view of a command: the page of a list (-1 for the device list), and the
    // entries a command took out or put in directly (a nested command leaves it to the outer one).
    int pageOf(const AccessListModel* list) const;
    static QString journalCommandOf(const QString& command, const QString& group);
    void recordDirect(const AccessListModel* list, const QString& command, ListRows&& before, ListRows&& after);

    WindowWorkspace& m_workspace;
    QUndoStack* m_stack;
    int m_inStep = 0;
    WindowJournal* m_journal = nullptr;
    int m_recordDepth = 0;
    QString m_recordCommand;
    struct RecordedList {
        GroupPage place;
        const AccessListModel* list = nullptr;
        std::shared_ptr<const ListRows> before;
        quint64 revision = 0;
    };
    std::vector<RecordedList> m_recordBefore;
    bool m_watching = false;
    QSet<const QObject*> m_watched;
};
