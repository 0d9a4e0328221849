#pragma once
// Undo steps of the camera groups: deleting a group (its lists and its devices' membership kept
// by the step, the very models, so older steps on them stay good), renaming one, and a device's
// group. Each does its change in redo(), so pushing it does the change.

#include <QString>
#include <QUndoCommand>

#include <functional>
#include <memory>
#include <optional>

#include "storage/Workspace.h"

class WindowWorkspace;

namespace GroupSteps {

// Told after every change of the groups, with the set the pages are to show from now on (empty:
// the shared lists; none: the pages keep what they show).
using Changed = std::function<void(const std::optional<QString>& show)>;

class Delete : public QUndoCommand
{
public:
    Delete(const QString& text, WindowWorkspace& workspace, const QString& group, Changed changed);
    ~Delete() override;
    void undo() override;
    void redo() override;

private:
    WindowWorkspace& m_workspace;
    QString m_group;
    Changed m_changed;
    std::unique_ptr<Workspace::RemovedGroup> m_removed;
};

class Rename : public QUndoCommand
{
public:
    Rename(const QString& text, WindowWorkspace& workspace, const QString& from, const QString& to, Changed changed);
    void undo() override;
    void redo() override;

private:
    WindowWorkspace& m_workspace;
    QString m_from;
    QString m_to;
    Changed m_changed;
};

// A device joins another group (or none); a group it makes is taken away again by undo.
class DeviceGroup : public QUndoCommand
{
public:
    DeviceGroup(const QString& text, WindowWorkspace& workspace, const QString& hostname, const QString& group,
        Changed changed, QUndoCommand* parent = nullptr);
    ~DeviceGroup() override;
    void undo() override;
    void redo() override;

private:
    WindowWorkspace& m_workspace;
    QString m_hostname;
    QString m_before;
    QString m_after;
    bool m_makesGroup = false;
    Changed m_changed;
    std::unique_ptr<Workspace::RemovedGroup> m_made;  // the group it made, while undone
};

}  // namespace GroupSteps
