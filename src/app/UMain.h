#pragma once
// The main window, composed of its parts: plate editor and list pages on the left (PlateEditor,
// PlateListPages), ">>>" and "<" in the middle (CenterPanel), device editor and list on the right
// (DevicePanel), the status bar, and every command as one action (MainActions) placed in the
// menus (MainMenus). The lists live in models owned by the workspace; the window wires the parts
// to them and shows what the units report. Handlers are spread over UMain*.cpp by concern.

#include "app/DevicePanel.h"
#include "app/MainActions.h"
#include "app/MainMenus.h"
#include "app/MainStatusBar.h"
#include "app/PlateEditor.h"
#include "app/PlateListPages.h"
#include "lists/HostInfo.h"
#include "lists/ListChecker.h"
#include "storage/ListFiles.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>

class AccessListModel;
class AuditDialog;
class AutoSaver;
class CheckListsDialog;
class HttpClient;
class ListEdits;
class ListFilterModel;
class StateLock;
class TFormAbout;
class TFormImport;
class TVersionInfo;
class UserPrompts;
class Workspace;
class QDateTime;
class QFileDialog;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QTimer;
class QTreeView;
class QUndoStack;
class QUrl;
struct CameraAuditResult;
struct DeviceFailure;
struct DevicePreview;
struct SendOptions;

class TFormMain : public QMainWindow
{
    Q_OBJECT
public:
    // prompts: where message boxes go (not owned; nullptr = ordinary message boxes). Creating the
    // window runs FormCreate: the state folder is made, settings and lists are loaded.
    explicit TFormMain(UserPrompts* prompts = nullptr, QWidget* parent = nullptr);
    ~TFormMain() override;

    void setPrompts(UserPrompts* prompts);
    UserPrompts& prompts() const;
    // The dialogs are created after the window (program entry) and handed in; not owned.
    void setImportDialog(TFormImport* dialog) { FormImport = dialog; }
    void setAboutDialog(TFormAbout* dialog) { FormAbout = dialog; }

    Workspace& workspace() const { return *FWorkspace; }
    // False when another program held the state folder at start-up: this window never writes it.
    bool ownsState() const { return !FStateReadOnly; }
    AccessListModel& hostModel() const;
    // The view that shows a list (one of the four access lists or the device list), or nullptr.
    QTreeView* viewOf(const AccessListModel* list) const;
    // What the view of an access list shows; nullptr for the device list.
    ListFilterModel* filterOf(const AccessListModel* list) const;

    // Hooks for tests, each replacing a dialog or the browser: the file names for Open, Save as
    // ... and Import (empty: cancelled), the device web page, the CA file, the audit's table and
    // the dialog of "Check lists" (instead of their being shown modally).
    virtual QString chooseOpenFile();
    virtual QString chooseSaveFile();
    std::function<QString()> openFileHook;
    std::function<QString()> saveFileHook;
    std::function<void(const QUrl&)> openUrlHook;
    std::function<QString()> caFileHook;
    std::function<void(AuditDialog&)> auditHook;
    std::function<void(CheckListsDialog&)> checkListsHook;

    // Lifecycle (UMainLifecycle.cpp)
    void FormCreate();
    void FormActivate();
    void FormDestroy();
    void FormResize();
    void mnuExitClick();
    void mnuAboutClick();

    // Command state and routing (UMainCommands.cpp)
    AccessListModel* GetListByPage(int page) const;
    AccessListModel* GetActiveList() const;
    // The four lists as they stand now (shared rows, no copy), for a transfer or a comparison.
    std::array<ListRows, 4> listsSnapshot() const;
    void UpdateUI();
    void DoUpdateUI();
    void OnListExit(AccessListModel* sender);
    void OnKeyUp(AccessListModel* sender, int key);

    // Access lists and the plate editor (UMainPlates.cpp)
    bool AddOrUpdateWiegand(const QString& plate, const QString& number, bool update);
    bool AddOrUpdatePlate(AccessListModel* list, const QString& plate, const QString& validity, bool update);
    void ClearList(AccessListModel* list);
    void btnAddClick();
    void btnAdd2Click();
    void OnSelectPlate(AccessListModel* sender, int row, bool selected);
    void mnuPlateDeleteSelectionClick();
    void mnuPlateDeleteDuplicatesClick();
    void mnuPlateClearListClick();
    void mnuSpaceRemoveClick();
    void mnuPlateInsertSpacesClick();
    void mnuPlateUpperCaseClick();
    void DeleteDuplicates(AccessListModel* list);
    void RemoveSpaces(AccessListModel* list);
    void InsertSpaces(AccessListModel* list);
    void DoColumnClick(AccessListModel* sender, int column);
    int DoCompare(AccessListModel* sender, int row1, int row2) const;
    void OnDrawItem(
        QTreeView* sender, QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // Find box, counts, "Select all", "Check lists", "Delete ended periods" (UMainFind.cpp)
    void edtFindChange();
    void UpdateListCaptions();
    // Asks before a whole-list command acts on entries the find filter hides; true to go on.
    bool ConfirmHiddenEntries(AccessListModel* list, const QString& command);
    // Tells in the status bar when the entry just added or updated is hidden by the find filter.
    void ReportHiddenAdd(AccessListModel* list, const QString& plate);
    void mnuPlateSelectAllClick();
    void mnuPlateCheckListsClick();
    void mnuPlateDeleteEndedClick();
    std::vector<ListChecker::Finding> CheckLists() const;
    // Shows a finding's entries selected on their list page.
    void SelectFinding(const ListChecker::Finding& finding);

    // Devices (UMainHosts.cpp, UMainFleet.cpp)
    bool AddOrUpdateHost(THostInfo info);
    void SelectAllHosts();
    void ResetHostMarks(AccessListModel& list);
    void btnHostAddClick();
    void mnuHostSelectAllClick();
    void mnuHostDeleteSelectionClick();
    void mnuHostClearClick();
    void mnuHostBrowseClick();
    void OnSelectHost(int row, bool selected);
    // Selects exactly the devices the last send marked as failed, so ">>>" retries only them.
    void mnuHostSelectFailedClick();
    // Help > "Transfer log": the record of every send and receive.
    void mnuTransferLogClick();

    // Files (UMainFiles.cpp, UMainImport.cpp)
    void mnuFileOpenClick();
    void mnuFileSaveClick();
    void mnuFileImportClick();

    // Transfer (UMainTransfer.cpp)
    void btnSendClick();
    void btnReceiveClick();
    bool SendToDevice(const THostInfo& host);
    bool ReceiveFromDevice(const THostInfo& host);

    // Before a send (UMainSafety.cpp): what a send would change on each device (previewSend does
    // the work of "Preview send..." without its dialog), and sending a kept copy back.
    void mnuPreviewSendClick();
    std::vector<DevicePreview> previewSend(const std::vector<THostInfo>& devices, bool keepChanges);
    void mnuRestoreCameraClick();
    // Sends a kept copy back to a device after the operator confirmed it; true when it was sent.
    bool restoreCamera(const THostInfo& host, const QString& copy);
    SendOptions sendSafetyOptions() const;
    // The status bar's word on the space the cameras' kept copies take.
    void showCameraCopyUsage();

    // Transfer > "Compare with cameras…" (UMainAudit.cpp): the selected devices (all when none
    // is), the table, and on request a send to those that differ.
    void mnuCompareCamerasClick();
    std::vector<CameraAuditResult> compareWithCameras(
        const std::vector<THostInfo>& devices, const QDateTime& auditTime);
    // The status bar tells of the last audit in the transfer log when a camera still differed.
    void showLastAuditNotice();

    // Connection settings (UMainSecurity.cpp)
    void mnuCaFileClick();
    // The authorities file trusted besides the system's; empty: the system's only.
    void setCaFile(const QString& path);
    // Options > "Keep device passwords in the system keyring": moves them there, or back.
    void mnuPasswordKeyringClick(bool on);
    // After a device failed because of its certificate: shows it and asks whether to trust it;
    // true when the operator did (the next transfer accepts exactly that certificate).
    bool offerTrust(const QString& host, const DeviceFailure& failure);

    // Undo and saving as it happens (UMainUndo.cpp); the steps are ListEdits'.
    QUndoStack* undoStack() const;
    // nullptr in a window that does not own the state folder.
    AutoSaver* autoSaver() const { return FAutoSaver; }
    void mnuUndoClick();
    void mnuRedoClick();

    // The parts (objectName = member name, the plate lists' "PanelPlateLists").
    QWidget* PanelLeft = nullptr;
    PlateEditor* PageControlEditPlate = nullptr;
    QWidget* PanelSeparatorL1 = nullptr;
    PlateListPages* PlateLists = nullptr;
    CenterPanel* PanelCenter = nullptr;
    DevicePanel* PanelRight = nullptr;
    MainStatusBar* StatusBar1 = nullptr;
    MainActions* Actions = nullptr;
    MainMenus* Menus = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Construction (UMain.cpp, MainWindowLayout.cpp)
    void createLayout();
    void createFileDialogs();
    void connectHandlers();
    void connectLists();
    void placePanels();
    // Keeps the window inside the available screen area (an odd scale factor can make it larger).
    void fitToScreen();
    // Enter anywhere but on a button presses the shown editor page's "Add / update".
    bool pressDefaultButton(QObject* receiver);
    void showErrors(const QStringList& errors);
    // What the commands' enabling reads, and every action enabled by it.
    CommandState commandState() const;
    void updateCommands();
    // Saving as it happens, from now on (UMainUndo.cpp); returns what the operator is told.
    QStringList startSaving();
    // A window that could not take the lock (UMainStateLock.cpp) checks every few seconds whether
    // its holder has ended, then offers mnuFileTakeOver, which takes the lock and saves all.
    void watchLockHolder();
    void mnuFileTakeOverClick();
    // Keeps the window's current separator and quote and the workspace options in step.
    void setFileFormat(QChar delimiter, QChar quote);
    // The device editor shows one device (never its password).
    void showHostInEditor(int row);
    // The editors follow the row the operator moved to in a list (the current row).
    void OnCurrentRow(AccessListModel* sender);
    void updateSendTarget();
    // The device list's count and the status bar's count of shown entries.
    void showCounts();
    // The one HTTP client with its cookie store, made on first use by the transfer commands.
    HttpClient& httpClient();

    void createUndoAndSaving();
    void updateUndoActions();
    // After a large load, once the views are laid out: the memory it freed goes back.
    void releaseFreedMemorySoon();

    // Private fields, in declared order
    std::shared_ptr<TVersionInfo> FVersInfo;
    // Separator and quote of list text files, mirroring the workspace options saved at exit.
    QChar FDelimiter = u';';
    QChar FQuoteChar = u'"';
    AccessListModel* FActiveList = nullptr;

    // Owned parts
    std::unique_ptr<Workspace> FWorkspace;
    std::unique_ptr<StateLock> FStateLock;
    bool FStateReadOnly = false;
    bool FHolderGone = false;
    QTimer* FLockWatch = nullptr;
    UserPrompts* FPrompts = nullptr;
    std::unique_ptr<UserPrompts> FDefaultPrompts;
    TFormImport* FormImport = nullptr;
    TFormAbout* FormAbout = nullptr;
    std::shared_ptr<HttpClient> IdHTTP1;
    int FLeftWidth = 350;
    int FRightWidth = 450;
    bool FActivated = false;
    bool FPlacedOnScreen = false;
    bool FDestroyed = false;
    bool FInUpdateUI = false;
    ListEdits* FEdits = nullptr;
    AutoSaver* FAutoSaver = nullptr;
    // Messages of start-up steps, shown once the window is set up.
    QStringList FStartErrors;
};
