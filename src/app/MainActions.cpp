/*
 * Builds every command of the window as a QAction from one table and keeps the rules that enable
 * them. The constructor walks kCommands once: it makes each action with its text, shortcuts,
 * checkability and shortcut context, then stores it through the row's member pointer into the
 * matching MainActionSet field. Rows that carry a rule are kept in m_rules, and update() reapplies
 * those rules to a fresh CommandState. The constructor has to run before MainMenus and before any
 * handler wiring, because those read the fields it fills.
 */
#include "app/MainActions.h"

#include <QAction>
#include <QKeySequence>

namespace {

using Rule = bool (*)(const CommandState&);

// One row of the command table, built by aggregate initialisation; rows that leave out checkable
// and focusBound get false for both.
struct Command {
    // Names the MainActions field that receives the new action. The constructor writes through it
    // and focusBound() reads through it, so the table and MainActionSet stay matched by member and
    // not by position.
    QAction* MainActions::*action;
    const char* name;
    const char* text;  // UTF-8
    // An empty string means no shortcut. "Ctrl+Shift+Z; Ctrl+Y" becomes two key sequences, and
    // either one triggers Redo.
    const char* keys;  // portable key text, "; " between several
    Rule enabled;      // nullptr: always enabled
    // Toggled options, such as the three send settings and the keyring choice; their checked state
    // lives in the action itself.
    bool checkable = false;
    // The shortcut acts only where the focus is in a control the action is added to (the list it
    // works on), so a text field keeps the same keys for its own text.
    bool focusBound = false;
};

// Rules used by several commands, each reading one count. A rule with a single user is written
// inline as a captureless lambda, which converts to the same function-pointer type.
bool anyPlate(const CommandState& s)
{
    return s.plates > 0;
}
bool anySelectedPlate(const CommandState& s)
{
    return s.selectedPlates > 0;
}
bool anyHost(const CommandState& s)
{
    return s.hosts > 0;
}
bool anySelectedHost(const CommandState& s)
{
    return s.selectedHosts > 0;
}
// Exactly one, not at least one: with two devices selected, Receive and Open in browser are
// disabled while Send stays enabled.
bool oneSelectedHost(const CommandState& s)
{
    return s.selectedHosts == 1;
}

// In the order of the menus.
const Command kCommands[] = {
    {&MainActions::mnuFileNew, "mnuFileNew", "New", "", nullptr},
    {&MainActions::mnuFileOpen, "mnuFileOpen", "Open", "Ctrl+O", nullptr},
    {&MainActions::mnuFileSave, "mnuFileSave", "Save as ...", "Ctrl+S", nullptr},
    {&MainActions::mnuFileImport, "mnuFileImport", "Import", "", nullptr},
    {&MainActions::mnuExit, "mnuExit", "E&xit", "", nullptr},
    {&MainActions::mnuFileTakeOver, "mnuFileTakeOver", "Take over the state folder", "",
        [](const CommandState& s) { return s.holderGone; }},
    {&MainActions::mnuUndo, "mnuUndo", "Undo", "Ctrl+Z", [](const CommandState& s) { return s.canUndo; }},
    {&MainActions::mnuRedo, "mnuRedo", "Redo", "Ctrl+Shift+Z; Ctrl+Y", [](const CommandState& s) { return s.canRedo; }},
    {&MainActions::mnuSend, "mnuSend", "Send all (from PC to device)", "", anySelectedHost},
    {&MainActions::mnuReceive, "mnuReceive", "Receive all (from device to PC)", "", oneSelectedHost},
    {&MainActions::mnuPreviewSend, "mnuPreviewSend", "Preview send...", "", anySelectedHost},
    {&MainActions::mnuCompareCameras, "mnuCompareCameras", "Compare with cameras…", "", anyHost},
    {&MainActions::mnuRestoreCamera, "mnuRestoreCamera", "Restore camera...", "", anyHost},
    {&MainActions::mnuKeepCameraLists, "mnuKeepCameraLists", "Keep camera lists before sending", "", nullptr, true},
    {&MainActions::mnuCheckAfterSend, "mnuCheckAfterSend", "Check lists after sending", "", nullptr, true},
    {&MainActions::mnuContinuePastErrors, "mnuContinuePastErrors", "Continue past errors", "", nullptr, true},
    {&MainActions::mnuPlateDeleteSelection, "mnuPlateDeleteSelection", "Delete selected", "", anySelectedPlate},
    {&MainActions::mnuPlateDeleteDuplicates, "mnuPlateDeleteDuplicates", "Delete duplicates", "", anyPlate},
    {&MainActions::mnuPlateClearList, "mnuPlateClearList", "Delete all", "", anyPlate},
    {&MainActions::mnuPlateRemoveSpaces, "mnuPlateRemoveSpaces", "Remove spaces", "", anyPlate},
    {&MainActions::mnuPlateInsertSpaces, "mnuPlateInsertSpaces", "Insert spaces", "", anyPlate},
    {&MainActions::mnuPlateUppercase, "mnuPlateUppercase", "To upper case", "", anyPlate},
    {&MainActions::mnuPlateSelectAll, "mnuPlateSelectAll", "Select all", "Ctrl+A", nullptr, false, true},
    {&MainActions::mnuPlateCheckLists, "mnuPlateCheckLists", "Check lists", "", nullptr},
    {&MainActions::mnuPlateDeleteEnded, "mnuPlateDeleteEnded", "Delete ended periods", "", nullptr},
    {&MainActions::mnuPlateSortRow, "mnuPlateSortRow", "Sort by row number", "", anyPlate},
    {&MainActions::mnuPlateSortPlate, "mnuPlateSortPlate", "Sort by number plate", "", anyPlate},
    {&MainActions::mnuPlateSortSecond, "mnuPlateSortSecond", "Sort by id-number or validity", "", anyPlate},
    {&MainActions::mnuPlateHistory, "mnuPlateHistory", "History…", "", nullptr},
    {&MainActions::mnuHostBrowse, "mnuHostBrowse", "Open in browser", "", oneSelectedHost},
    {&MainActions::Selectall1, "Selectall1", "Select all", "Ctrl+A", nullptr, false, true},
    {&MainActions::mnuHostSelectFailed, "mnuHostSelectFailed", "Select failed devices", "",
        [](const CommandState& s) { return s.failedHosts > 0; }},
    {&MainActions::mnuHostDeleteSelection, "mnuHostDeleteSelection", "Delete selected", "", anySelectedHost},
    {&MainActions::mnuHostClear, "mnuHostClear", "Delete all", "", anyHost},
    {&MainActions::mnuHostGroups, "mnuHostGroups", "Groups…", "", nullptr},
    {&MainActions::mnuCaFile, "mnuCaFile", "Private certificate authority...", "", nullptr},
    {&MainActions::mnuPasswordKeyring, "mnuPasswordKeyring", "Keep device passwords in the system keyring", "", nullptr,
        true},
    {&MainActions::mnuTransferLog, "mnuTransferLog", "Transfer log", "", nullptr},
    {&MainActions::mnuChangeHistory, "mnuChangeHistory", "Change history", "", nullptr},
    {&MainActions::mnuAbout, "mnuAbout", "About ...", "", nullptr},
};

}  // namespace

// Every action is a child of this object, so the actions are destroyed with it; the MainActionSet
// fields are only borrowed pointers.
MainActions::MainActions(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Actions"));
    for (const Command& c : kCommands) {
        // The table texts are UTF-8 and some hold non-ASCII characters such as the ellipsis, so
        // fromUtf8 is needed where Latin-1 would garble them.
        auto* action = new QAction(QString::fromUtf8(c.text), this);
        action->setObjectName(QLatin1String(c.name));
        // Tests the first character, so an empty key text sets no shortcut.
        if (*c.keys)
            action->setShortcuts(QKeySequence::listFromString(QLatin1String(c.keys), QKeySequence::PortableText));
        action->setCheckable(c.checkable);
        // Both Select all actions use Ctrl+A. Binding each one to the control it is added to keeps
        // the two from meeting in one shortcut context, where Qt would treat the key as ambiguous
        // and fire neither.
        if (c.focusBound)
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A field whose command has no row stays nullptr.
        this->*c.action = action;
        // Only ruled actions are listed, so update() never changes the enabled state of the
        // others.
        if (c.enabled)
            m_rules.emplace_back(action, c.enabled);
    }
}

// Rows are returned in table order, which here gives the plate list's Select all and then the
// device list's. The window has to add each one to its list, or its shortcut never fires.
std::vector<QAction*> MainActions::focusBound() const
{
    std::vector<QAction*> actions;
    for (const Command& c : kCommands)
        if (c.focusBound)
            actions.push_back(this->*c.action);
    return actions;
}

// Example: with hosts 3 and selectedHosts 2, Send and Delete selected become enabled, while
// Receive and Open in browser become disabled.
void MainActions::update(const CommandState& state)
{
    for (const auto& [action, rule] : m_rules)
        action->setEnabled(rule(state));
}
