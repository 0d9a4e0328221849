#pragma once
// Every command of the window as one QAction: its text, shortcut and the rule that enables it.
// The menu bar and the popup menus place the same actions (MainMenus); the window connects each
// to its handler and hands the state the rules read to update().

#include <QObject>

#include <vector>

class QAction;

// What the enabling rules read.
struct CommandState {
    int plates = 0;          // entries of the list page on display
    int selectedPlates = 0;  // of them selected (and shown, while the find filter is on)
    int hosts = 0;
    int selectedHosts = 0;
    int failedHosts = 0;  // marked as failed by the last send
    bool canUndo = false;
    bool canRedo = false;
    bool holderGone = false;  // the program that held the state folder has ended
};

// Every command's action by name; MainActions makes them and keeps their enabling rules.
struct MainActionSet {
    QAction* mnuFileNew = nullptr;
    QAction* mnuFileOpen = nullptr;
    QAction* mnuFileSave = nullptr;
    QAction* mnuFileImport = nullptr;
    QAction* mnuFileTakeOver = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuUndo = nullptr;
    QAction* mnuRedo = nullptr;
    QAction* mnuSend = nullptr;
    QAction* mnuReceive = nullptr;
    QAction* mnuPreviewSend = nullptr;
    QAction* mnuCompareCameras = nullptr;
    QAction* mnuRestoreCamera = nullptr;
    QAction* mnuKeepCameraLists = nullptr;
    QAction* mnuCheckAfterSend = nullptr;
    QAction* mnuContinuePastErrors = nullptr;  // the send box's "Continue past errors", set before a send
    QAction* mnuPlateDeleteSelection = nullptr;
    QAction* mnuPlateDeleteDuplicates = nullptr;
    QAction* mnuPlateClearList = nullptr;
    QAction* mnuPlateRemoveSpaces = nullptr;
    QAction* mnuPlateInsertSpaces = nullptr;
    QAction* mnuPlateUppercase = nullptr;
    QAction* mnuPlateSelectAll = nullptr;
    QAction* mnuPlateCheckLists = nullptr;
    QAction* mnuPlateDeleteEnded = nullptr;
    // The header clicks from the keyboard: row number, plate, id-number or validity.
    QAction* mnuPlateSortRow = nullptr;
    QAction* mnuPlateSortPlate = nullptr;
    QAction* mnuPlateSortSecond = nullptr;
    QAction* mnuPlateHistory = nullptr;
    QAction* mnuHostBrowse = nullptr;
    QAction* Selectall1 = nullptr;
    QAction* mnuHostSelectFailed = nullptr;
    QAction* mnuHostDeleteSelection = nullptr;
    QAction* mnuHostClear = nullptr;
    QAction* mnuHostGroups = nullptr;  // the camera groups: rename, delete
    QAction* mnuCaFile = nullptr;
    QAction* mnuPasswordKeyring = nullptr;
    QAction* mnuTransferLog = nullptr;
    QAction* mnuChangeHistory = nullptr;
    QAction* mnuAbout = nullptr;
};

class MainActions : public QObject, public MainActionSet
{
    Q_OBJECT
public:
    explicit MainActions(QObject* parent);

    // The actions whose shortcut acts only in the controls they are added to (the lists).
    std::vector<QAction*> focusBound() const;

    // Enables or disables every action by its rule.
    void update(const CommandState& state);

private:
    using Rule = bool (*)(const CommandState&);
    std::vector<std::pair<QAction*, Rule>> m_rules;
};
