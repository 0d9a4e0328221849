// The "Lists for" chooser, Devices > "Groups…" and a device's group, each change of the groups one
// step on the undo stack.
#include "app/GroupCommands.h"

#include "app/GroupSteps.h"
#include "app/GroupsDialog.h"
#include "app/ListEdits.h"
#include "app/ListSetChooser.h"
#include "app/ListViewBinder.h"
#include "app/UMain.h"
#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "storage/AutoSaver.h"
#include "storage/GroupFolders.h"

#include <QComboBox>
#include <QLocale>
#include <QUndoStack>

#include <map>

namespace {

// By page index 0 to 3, used in the question before a group is deleted.
const char* const kListTitles[4] = {"Wiegand match list", "White list", "Black list", "Ignore list"};

QString number(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

}  // namespace

GroupCommands::GroupCommands(TFormMain& window)
    : QObject(&window)
    , m_w(window)
{
    setObjectName(QStringLiteral("Groups"));
    // A choice in the "Lists for" chooser switches the four pages to that group's lists.
    connect(m_w.PlateLists->ListsFor, &ListSetChooser::chosenChanged, this,
        [this](const QString& group) { chooseListSet(group); });
}

// Returns false, with nothing changed, when the workspace will not show the group.
bool GroupCommands::chooseListSet(const QString& group)
{
    WindowWorkspace& ws = m_w.workspace();
    if (!ws.showGroup(group))
        return false;
    // m_switching keeps the chooser's own update from calling back into choose.
    if (!m_switching) {
        // The chooser says so too, when the choice came from elsewhere (a finding, an undo).
        m_switching = true;
        m_w.PlateLists->ListsFor->choose(group);
        m_switching = false;
    }
    // The pages take the four lists shown now, page by page; the window then reconnects to them
    // and refreshes.
    m_w.PlateLists->showLists({ws.shownList(0), ws.shownList(1), ws.shownList(2), ws.shownList(3)});
    m_w.connectShownLists();
    m_w.UpdateUI();
    return true;
}

void GroupCommands::refreshGroups()
{
    WindowWorkspace& ws = m_w.workspace();
    const QStringList names = ws.groupNames();
    // Set so that refilling the chooser is not taken as a choice.
    m_switching = true;
    m_w.PlateLists->ListsFor->setGroups(names, ws.shownGroup());
    m_switching = false;
    m_w.PanelRight->setGroups(names);
    // A group's lists are changed by steps like the shared ones; a change from elsewhere drops them.
    for (const auto& [place, list] : ws.allLists())
        m_w.edits().watchList(list);
    if (m_dialog)
        fillDialog();
    // The device list's group column.
    if (auto* shown = dynamic_cast<ShownListModel*>(&ws.hosts()))
        shown->resultsChanged();
}

// Notes each list's revision before the step; afterwards the first list whose revision differs, if
// it belongs to another group, makes that group shown, so the change is seen. Lists made during
// the step are not in the map and are skipped.
bool GroupCommands::showingWhatChanges(const std::function<bool()>& step)
{
    WindowWorkspace& ws = m_w.workspace();
    std::map<const AccessListModel*, quint64> revisions;
    for (const auto& [place, list] : ws.allLists())
        revisions[list] = list->revision();
    const bool done = step();
    for (const auto& [place, list] : ws.allLists()) {
        const auto was = revisions.find(list);
        if (was != revisions.end() && was->second != list->revision()) {
            if (place.group != ws.shownGroup())
                chooseListSet(place.group);
            break;
        }
    }
    return done;
}

// Called back by the group steps. show names a group to show; otherwise, if page 0 no longer holds
// the workspace's shown list 0, the shown group is chosen again. The settings file is marked
// changed each time.
void GroupCommands::groupsChanged(const std::optional<QString>& show)
{
    refreshGroups();
    if (show)
        chooseListSet(*show);
    else if (m_w.PlateLists->binder(0)->model() != m_w.workspace().shownList(0))
        chooseListSet(m_w.workspace().shownGroup());
    if (AutoSaver* saver = m_w.Saving->autoSaver())
        saver->markChanged(kSettingsFile);
}

QString GroupCommands::groupNameProblem(const QString& group) const
{
    // No group, or a name findGroup already finds, needs no check; only a new name is tested.
    if (group.isEmpty() || !m_w.workspace().findGroup(group).isEmpty())
        return {};
    return GroupNameProblem(group);
}

bool GroupCommands::deviceGroupChanges(const QString& hostname, const QString& group) const
{
    const WindowWorkspace& ws = m_w.workspace();
    const QString existing = group.isEmpty() ? QString() : ws.findGroup(group);
    // A name findGroup resolves is compared in the spelling it returns, an unknown name as typed,
    // and an empty one as no group.
    return ws.deviceGroup(hostname) != (existing.isEmpty() ? group : existing);
}

bool GroupCommands::setDeviceGroup(const QString& hostname, const QString& group)
{
    WindowWorkspace& ws = m_w.workspace();
    const QString wanted = group;
    // No change means no undo step, and counts as success.
    if (!deviceGroupChanges(hostname, group))
        return true;
    if (const QString problem = groupNameProblem(wanted); !problem.isEmpty()) {
        m_w.StatusBar1->showValidation(problem);
        return false;
    }
    m_w.edits().push(new GroupSteps::DeviceGroup(QStringLiteral("Set group of %1").arg(hostname), ws, hostname, wanted,
        [this](const std::optional<QString>& show) { groupsChanged(show); }));
    return true;
}

bool GroupCommands::renameGroup(const QString& from, const QString& to)
{
    WindowWorkspace& ws = m_w.workspace();
    const QString name = to.trimmed();
    // Refused when the group is not found, the trimmed name is empty, or the name is unchanged.
    if (ws.findGroup(from).isEmpty() || name.isEmpty() || name == from)
        return false;
    QString problem = GroupNameProblem(name);
    // A name that findGroup resolves to the group being renamed passes; any other existing group
    // is reported.
    if (problem.isEmpty() && ws.findGroup(name).compare(from, Qt::CaseInsensitive) != 0
        && !ws.findGroup(name).isEmpty())
        problem = QStringLiteral("There is a group \"%1\" already.").arg(ws.findGroup(name));
    if (!problem.isEmpty()) {
        // While the groups dialog is open, errors show over it.
        m_w.prompts().error(m_dialog ? static_cast<QWidget*>(m_dialog) : &m_w, problem);
        return false;
    }
    m_w.edits().push(new GroupSteps::Rename(QStringLiteral("Rename group %1 to %2").arg(from, name), ws, from, name,
        [this](const std::optional<QString>& show) { groupsChanged(show); }));
    if (m_dialog)
        m_dialog->choose(ws.findGroup(name));
    m_w.UpdateUI();
    return true;
}

bool GroupCommands::deleteGroup(const QString& group)
{
    WindowWorkspace& ws = m_w.workspace();
    if (ws.findGroup(group).isEmpty())
        return false;
    // Sums the four lists and names only the non-empty ones, e.g. "White list 12, Black list 3"
    // for 15 entries; a group without entries is deleted without asking.
    qint64 entries = 0;
    QStringList perList;
    for (int page = 0; page < 4; ++page) {
        const int n = ws.list(group, page)->count();
        entries += n;
        if (n > 0)
            perList.append(QStringLiteral("%1 %2").arg(QLatin1String(kListTitles[page]), number(n)));
    }
    const qsizetype devices = ws.devicesInGroup(group).size();
    // Its entries would be gone from its cameras at their next send: asked, and undoable.
    if (entries > 0
        && !m_w.prompts().confirm(m_dialog ? static_cast<QWidget*>(m_dialog) : &m_w,
            QStringLiteral("Delete the group \"%1\" with its %2 entries (%3)? Its %4 device(s) will belong to no "
                           "group. Edit > Undo brings it back.")
                .arg(group, number(entries), perList.join(QStringLiteral(", ")), number(devices))))
        return false;
    m_w.edits().push(new GroupSteps::Delete(QStringLiteral("Delete group %1").arg(group), ws, group,
        [this](const std::optional<QString>& show) { groupsChanged(show); }));
    m_w.UpdateUI();
    return true;
}

void GroupCommands::fillDialog()
{
    WindowWorkspace& ws = m_w.workspace();
    std::vector<GroupsDialog::Row> rows;
    for (const QString& group : ws.groupNames()) {
        GroupsDialog::Row r;
        r.group = group;
        // One row per group: its device count and the total of its four lists.
        r.devices = int(ws.devicesInGroup(group).size());
        for (int page = 0; page < 4; ++page)
            r.entries += ws.list(group, page)->count();
        rows.push_back(r);
    }
    m_dialog->setRows(rows);
}

void GroupCommands::mnuHostGroupsClick()
{
    GroupsDialog dialog(&m_w);
    // m_dialog points at this dialog only while it runs, so renameGroup, deleteGroup and
    // refreshGroups can use it; it is reset afterwards.
    m_dialog = &dialog;
    fillDialog();
    connect(&dialog, &GroupsDialog::renameRequested, this,
        [this](const QString& group, const QString& name) { renameGroup(group, name); });
    connect(&dialog, &GroupsDialog::deleteRequested, this, [this](const QString& group) { deleteGroup(group); });
    // The hook lets tests drive the dialog in place of exec().
    if (groupsDialogHook)
        groupsDialogHook(dialog);
    else
        dialog.exec();
    m_dialog = nullptr;
}
