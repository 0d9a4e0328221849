/*
 * Undo steps for the camera groups, each doing its change in redo() and then telling the Changed
 * callback. Delete and DeviceGroup keep a group that is out of the workspace as a
 * Workspace::RemovedGroup and hand that same object back to restoreGroup, so the group's models
 * return rather than copies. When the shown group is about to vanish, the callback is first told
 * an empty name, which moves the pages to the shared lists before the group is taken. A final call
 * with nullopt refreshes the choices without moving the pages.
 */
#include "app/GroupSteps.h"

#include "app/WindowWorkspace.h"

namespace GroupSteps {

Delete::Delete(const QString& text, WindowWorkspace& workspace, const QString& group, Changed changed)
    : QUndoCommand(text)
    , m_workspace(workspace)
    , m_group(group)
    , m_changed(std::move(changed))
{}

Delete::~Delete() = default;

// The switch to the shared lists comes before takeGroup, so the pages never point at lists that
// have left the workspace.
void Delete::redo()
{
    // The pages never show a group that is gone.
    const bool shown = m_workspace.shownGroup() == m_group;
    if (shown)
        m_changed(QString());
    m_removed = m_workspace.takeGroup(m_group);
    m_changed(std::nullopt);
}

// Passing m_group makes the pages show the restored group, even if another set was shown when it
// was deleted. When takeGroup gave nothing back, m_removed is empty and only the callback runs.
void Delete::undo()
{
    if (m_removed)
        m_workspace.restoreGroup(std::move(m_removed));
    m_changed(m_group);
}

Rename::Rename(const QString& text, WindowWorkspace& workspace, const QString& from, const QString& to, Changed changed)
    : QUndoCommand(text)
    , m_workspace(workspace)
    , m_from(from)
    , m_to(to)
    , m_changed(std::move(changed))
{}

// The shown group is read before renaming because afterwards m_from no longer matches anything.
void Rename::redo()
{
    // The same lists under the new name: the pages showing them keep showing them.
    const bool shown = m_workspace.shownGroup() == m_from;
    m_workspace.renameGroup(m_from, m_to);
    if (shown)
        m_workspace.showGroup(m_to);
    m_changed(shown ? std::optional<QString>(m_to) : std::nullopt);
}

void Rename::undo()
{
    const bool shown = m_workspace.shownGroup() == m_to;
    m_workspace.renameGroup(m_to, m_from);
    if (shown)
        m_workspace.showGroup(m_from);
    m_changed(shown ? std::optional<QString>(m_from) : std::nullopt);
}

// m_before is the device's group when the step is built. For m_after, an empty name means no
// group. Otherwise the name findGroup returns is used when the group exists, else the name as
// given, and m_makesGroup marks that the step creates that group.
DeviceGroup::DeviceGroup(const QString& text, WindowWorkspace& workspace, const QString& hostname, const QString& group,
    Changed changed, QUndoCommand* parent)
    : QUndoCommand(text, parent)
    , m_workspace(workspace)
    , m_hostname(hostname)
    , m_before(workspace.deviceGroup(hostname))
    , m_after(group.isEmpty() ? QString() : (workspace.findGroup(group).isEmpty() ? group : workspace.findGroup(group)))
    , m_makesGroup(!group.isEmpty() && workspace.findGroup(group).isEmpty())
    , m_changed(std::move(changed))
{}

DeviceGroup::~DeviceGroup() = default;

// On the first redo m_made is empty and only setDeviceGroup runs. On a redo after undo, the group
// that undo took is restored first, so the device rejoins those same models.
void DeviceGroup::redo()
{
    if (m_made)
        m_workspace.restoreGroup(std::move(m_made));
    m_workspace.setDeviceGroup(m_hostname, m_after);
    m_changed(std::nullopt);
}

// The device returns to its former group before the created group is taken away. If the pages show
// that group, they move to the shared lists first. m_made keeps the group for a later redo.
void DeviceGroup::undo()
{
    m_workspace.setDeviceGroup(m_hostname, m_before);
    if (m_makesGroup) {
        if (m_workspace.shownGroup() == m_after)
            m_changed(QString());
        m_made = m_workspace.takeGroup(m_after);
    }
    m_changed(std::nullopt);
}

}  // namespace GroupSteps
