#pragma once
// The window's commands on camera groups: the "Lists for" chooser (which set of lists the pages,
// the editor and the list commands work on), Devices > "Groups…" (rename, delete with undo), a
// device's group from the device editor, and the group choices of the chooser, the device editor
// and the dialog kept current.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class GroupsDialog;
class TFormMain;

class GroupCommands : public QObject
{
    Q_OBJECT
public:
    explicit GroupCommands(TFormMain& window);

    // The pages, the plate editor and the list commands work on this set from now on (empty: the
    // shared lists); the views switch their models, no list is copied. False for an unknown group.
    bool chooseListSet(const QString& group);
    // The group choices everywhere follow the workspace's groups (after a load, a group command).
    void refreshGroups();

    // Runs an undo or redo (step); when it changed lists of another set than the one shown, the
    // pages show that set afterwards, so the operator sees what it did. Returns what step returned.
    bool showingWhatChanges(const std::function<bool()>& step);

    void mnuHostGroupsClick();
    // Each as one undoable step; false when refused (told) or not confirmed.
    bool renameGroup(const QString& from, const QString& to);
    bool deleteGroup(const QString& group);
    // What the device editor's group field asks for a device just added or updated: the device
    // joins the group (made when new) or, empty, none. False (and told) for a name not allowed.
    bool setDeviceGroup(const QString& hostname, const QString& group);
    // Whether setDeviceGroup would change the device's group.
    bool deviceGroupChanges(const QString& hostname, const QString& group) const;
    // Why a group name typed in the device editor cannot be used; empty when it can (or is empty).
    QString groupNameProblem(const QString& group) const;

    // Tests: receives the Groups dialog instead of it being shown modally.
    std::function<void(GroupsDialog&)> groupsDialogHook;

private:
    // After any change of the groups: the choices follow, the pages show `show` when given, the
    // settings (the devices' groups) are saved.
    void groupsChanged(const std::optional<QString>& show);
    void fillDialog();

    TFormMain& m_w;
    GroupsDialog* m_dialog = nullptr;
    bool m_switching = false;
};
