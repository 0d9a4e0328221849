#pragma once
// The main window, composed of parts that own their controls (PlateEditor, PlateListPages,
// CenterPanel, DevicePanel, MainStatusBar), every command as one action (MainActions) in the menus
// (MainMenus), and the command classes that hold the handlers (Plates, Find, Devices, Files, ...),
// all placed by MainWindowParts. It wires them to the lists, which the workspace owns; the
// lifecycle and command state stay here.

#include "app/MainWindowParts.h"
#include "lists/HostInfo.h"
#include "storage/ListFiles.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>

class AccessListModel;
class ListEdits;
class ListFilterModel;
class TFormAbout;
class TVersionInfo;
class UserPrompts;
class WindowWorkspace;
class QTreeView;

class TFormMain : public MainWindowParts
{
    Q_OBJECT
public:
    // prompts: where message boxes go (not owned; nullptr: message boxes). Runs FormCreate.
    explicit TFormMain(UserPrompts* prompts = nullptr, QWidget* parent = nullptr);
    ~TFormMain() override;

    void setPrompts(UserPrompts* prompts);
    UserPrompts& prompts() const;
    // Made after the window (program entry) and handed in; not owned.
    void setAboutDialog(TFormAbout* dialog) { FormAbout = dialog; }

    WindowWorkspace& workspace() const { return *FWorkspace; }
    AccessListModel& hostModel() const;
    // The view that shows a list, or nullptr; what it shows of an access list (the find filter).
    QTreeView* viewOf(const AccessListModel* list) const;
    ListFilterModel* filterOf(const AccessListModel* list) const;

    // Lifecycle (UMainLifecycle.cpp)
    void FormCreate();
    void FormActivate();
    void FormDestroy();
    void mnuExitClick();
    void mnuAboutClick();

    // Command state and routing (UMainCommands.cpp)
    AccessListModel* GetListByPage(int page) const;
    AccessListModel* GetActiveList() const;
    void UpdateUI();
    void DoUpdateUI();
    // Every action enabled by the command state, and the status bar's send target.
    void updateCommands();
    // After a large load, once the views are laid out: the memory it freed goes back.
    void releaseFreedMemorySoon();
    // Each in a message box.
    void showErrors(const QStringList& errors);
    // The lists shown on the pages: their signals reach the window (again after each switch of
    // the set shown, GroupCommands).
    void connectShownLists();

    ListEdits& edits() const { return *FEdits; }  // every change of a list, as an undoable step

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectHandlers();
    void connectLists();
    // shown: the list the view shows now; the connections live as long as context.
    void showSortArrow(QTreeView* view, std::function<AccessListModel*()> shown, QObject* context);
    // Enter anywhere but on a button presses the shown editor page's "Add / update".
    bool pressDefaultButton(QObject* receiver);
    // What the commands' enabling reads.
    CommandState commandState() const;

    std::shared_ptr<TVersionInfo> FVersInfo;
    std::unique_ptr<WindowWorkspace> FWorkspace;
    UserPrompts* FPrompts = nullptr;
    std::unique_ptr<UserPrompts> FDefaultPrompts;
    TFormAbout* FormAbout = nullptr;
    bool FActivated = false;
    bool FDestroyed = false;
    bool FInUpdateUI = false;
    ListEdits* FEdits = nullptr;
    QObject* FShownListsContext = nullptr;
    QStringList FStartErrors;  // shown once the window is set up
};
