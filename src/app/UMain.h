#pragma once
// The main window: plate editor and the four access lists on the left, device editor and
// device list on the right, the send and receive buttons between them. The lists themselves
// live in models (lists/AccessListModel.h) owned by the workspace; this class only wires
// controls to them and shows what the units report.

#include "lists/HostInfo.h"
#include "lists/ListChecker.h"
#include "lists/ListEntry.h"
#include "storage/ListFiles.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class AccessListModel;
class AuditDialog;
class CheckListsDialog;
class ListFilterModel;
class ListViewBinder;
class UserPrompts;
class WindowWorkspace;
class TVersionInfo;
class TFormImport;
class TFormAbout;
class HttpClient;
class StateLock;
class AutoSaver;
class QUndoCommand;
class QUndoStack;
struct DeviceFailure;
struct CameraAuditResult;
struct DevicePreview;
struct SendOptions;

class QAction;
class QCheckBox;
class QDateEdit;
class QDateTime;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QModelIndex;
class QPainter;
class QPushButton;
class QShortcut;
class QStatusBar;
class QStyleOptionViewItem;
class QTabWidget;
class QTimeEdit;
class QTimer;
class QTreeView;
class QUrl;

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

    WindowWorkspace& workspace() const { return *FWorkspace; }
    // False when another copy of the program (or the command-line program) held the state
    // folder at start-up; this window then never writes the state files.
    bool ownsState() const { return !FStateReadOnly; }
    AccessListModel& hostModel() const;
    // The view that shows a list (one of the four access lists or the device list), or nullptr.
    QTreeView* viewOf(const AccessListModel* list) const;

    // File names for Open, Save as ... and Import. Each asks its dialog unless a hook is set (tests);
    // an empty answer means cancelled.
    virtual QString chooseOpenFile();
    virtual QString chooseSaveFile();
    std::function<QString()> openFileHook;
    std::function<QString()> saveFileHook;
    // Opens a device's web page; replaced in tests so no browser starts.
    std::function<void(const QUrl&)> openUrlHook;
    // Options > "Private certificate authority...": the PEM file chosen; replaced in tests.
    std::function<QString()> caFileHook;

    // Connection settings (UMainSecurity.cpp) ---------------------------------------------------
    void mnuCaFileClick();
    // The authorities file trusted besides the system's; empty: the system's only.
    void setCaFile(const QString& path);
    // Options > "Keep device passwords in the system keyring": moves them there, or back.
    void mnuPasswordKeyringClick(bool on);
    // After a device failed because of its certificate: shows it and asks whether to trust it;
    // true when the operator did (the next transfer accepts exactly that certificate).
    bool offerTrust(const QString& host, const DeviceFailure& failure);

    // Lifecycle ------------------------------------------------------------------------------------
    void FormCreate();
    void FormActivate();
    void FormDestroy();
    void FormResize();
    void mnuExitClick();
    void mnuAboutClick();

    // Command state and routing ---------------------------------------------------------------------
    AccessListModel* GetListByPage(int page) const;
    // The four lists as they stand now (shared rows, no copy), for a transfer or a comparison.
    std::array<ListRows, 4> listsSnapshot() const;
    AccessListModel* GetActiveList() const;
    void UpdateUI();
    void DoUpdateUI();
    void OnListExit(AccessListModel* sender);
    void OnKeyUp(AccessListModel* sender, int key);

    // Access lists ---------------------------------------------------------------------------------
    bool AddOrUpdateWiegand(const QString& plate, const QString& number, bool update);
    bool AddOrUpdatePlate(AccessListModel* list, const QString& plate, const QString& validity, bool update);
    void ClearList(AccessListModel* list);

    // Plate editor
    void btnAddClick();
    void btnAdd2Click();
    void OnSelectPlate(AccessListModel* sender, int row, bool selected);

    // Bulk commands on the active list
    void mnuPlateDeleteSelectionClick();
    void mnuPlateDeleteDuplicatesClick();
    void mnuPlateClearListClick();
    void mnuSpaceRemoveClick();
    void mnuPlateInsertSpacesClick();
    void mnuPlateUpperCaseClick();
    void DeleteDuplicates(AccessListModel* list);
    void RemoveSpaces(AccessListModel* list);
    void InsertSpaces(AccessListModel* list);

    // Ordering and drawing (all five lists)
    void DoColumnClick(AccessListModel* sender, int column);
    int DoCompare(AccessListModel* sender, int row1, int row2) const;
    void OnDrawItem(
        QTreeView* sender, QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // Devices --------------------------------------------------------------------------------------
    bool AddOrUpdateHost(THostInfo info);
    void SelectAllHosts();
    void ResetHostMarks(AccessListModel& list);
    void btnHostAddClick();
    void mnuHostSelectAllClick();
    void mnuHostDeleteSelectionClick();
    void mnuHostClearClick();
    void mnuHostBrowseClick();
    void OnSelectHost(int row, bool selected);

    // Files ----------------------------------------------------------------------------------------
    void mnuFileOpenClick();
    void mnuFileSaveClick();
    void mnuFileImportClick();

    // Transfer -------------------------------------------------------------------------------------
    void btnSendClick();
    void btnReceiveClick();
    bool SendToDevice(const THostInfo& host);
    bool ReceiveFromDevice(const THostInfo& host);
    // Selects exactly the devices the last send marked as failed, so ">>>" retries only them.
    void mnuHostSelectFailedClick();
    // Help > "Transfer log": the record of every send and receive.
    void mnuTransferLogClick();
    // Before a send (UMainSafety.cpp). Transfer > "Preview send...": what a send would change on
    // each selected device, shown in a dialog; previewSend does the work without the dialog.
    void mnuPreviewSendClick();
    std::vector<DevicePreview> previewSend(const std::vector<THostInfo>& devices, bool keepChanges);
    // Transfer > "Restore camera...": picks a device and a kept copy, then restoreCamera.
    void mnuRestoreCameraClick();
    // Sends a kept copy back to a device after the operator confirmed it; true when it was sent.
    bool restoreCamera(const THostInfo& host, const QString& copy);
    // The keeping and checking a send does, from the options.
    SendOptions sendSafetyOptions() const;
    // The status bar's word on the space the cameras' kept copies take (after a send that keeps them).
    void showCameraCopyUsage();
    // Transfer > "Compare with cameras…" (UMainAudit.cpp): the audit of the selected devices (all
    // when none is selected), its table, and on request a send to those that differ.
    void mnuCompareCamerasClick();
    std::vector<CameraAuditResult> compareWithCameras(
        const std::vector<THostInfo>& devices, const QDateTime& auditTime);
    // The status bar tells of the last audit in the transfer log when a camera still differed.
    void showLastAuditNotice();
    // Tests: receives the audit's table instead of it being shown modally.
    std::function<void(AuditDialog&)> auditHook;

    // Find box, entry counts, "Select all" and "Check lists" (UMainFind.cpp) ------------------------
    void edtFindChange();
    void edtFindEscape();
    void FocusFind();
    // Tab captions with each list's count (what the filter shows) and the status bar's count.
    void UpdateListCaptions();
    // What the view of an access list shows; nullptr for the device list.
    ListFilterModel* filterOf(const AccessListModel* list) const;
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
    // Tests: receives the dialog instead of it being shown modally.
    std::function<void(CheckListsDialog&)> checkListsHook;

    // Undo and saving as it happens (UMainUndo.cpp) --------------------------------------------------
    QUndoStack* undoStack() const { return FUndoStack; }
    // nullptr in a window that does not own the state folder.
    AutoSaver* autoSaver() const { return FAutoSaver; }
    // Replaces every row of list as one undoable step named text (e.g. "Delete ended periods in
    // White list"); commands that rebuild a list use this so their change can be taken back.
    void ReplaceRowsUndoable(AccessListModel* list, const QString& text, ListRows&& rows, bool keepSort = true);
    // Pushes a step whose change is already done (its first redo does nothing).
    void PushUndoStep(QUndoCommand* step);
    // The name steps use for a list: "Wiegand match list", "White list", ..., "Device list".
    QString ListTitle(const AccessListModel* list) const;
    void mnuUndoClick();
    void mnuRedoClick();
    QMenu* mnuEdit = nullptr;
    QAction* mnuUndo = nullptr;
    QAction* mnuRedo = nullptr;
    QLabel* lblSaveState = nullptr;

    // Controls (objectName = member name) -------------------------------------------------------------
    QWidget* PanelLeft = nullptr;
    QTabWidget* PageControlEditPlate = nullptr;
    QWidget* tsEditPlateWieg = nullptr;
    QLabel* LabelPlate = nullptr;
    QLabel* LabelNumber = nullptr;
    QLineEdit* EditPlate = nullptr;
    QLineEdit* EditNumber = nullptr;
    QCheckBox* chkUppercase = nullptr;
    QPushButton* btnAdd = nullptr;
    QWidget* tsEditPlateList = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* EditPlate2 = nullptr;
    QCheckBox* chkUppercase2 = nullptr;
    QCheckBox* chkAlways = nullptr;
    QWidget* PanelDateTime = nullptr;
    QLabel* LabelStatr = nullptr;
    QLabel* LabelEnd = nullptr;
    QLabel* LabelDate = nullptr;
    QLabel* LabelTime = nullptr;
    QDateEdit* EditDate1 = nullptr;
    QDateEdit* EditDate2 = nullptr;
    QTimeEdit* EditTime1 = nullptr;
    QTimeEdit* EditTime2 = nullptr;
    // Days of the week the period holds on, Monday first.
    QLabel* LabelDays = nullptr;
    QCheckBox* chkMon = nullptr;
    QCheckBox* chkTue = nullptr;
    QCheckBox* chkWed = nullptr;
    QCheckBox* chkThu = nullptr;
    QCheckBox* chkFri = nullptr;
    QCheckBox* chkSat = nullptr;
    QCheckBox* chkSun = nullptr;
    QPushButton* btnAdd2 = nullptr;
    QWidget* PanelSeparatorL1 = nullptr;
    QTabWidget* PageControlPlateList = nullptr;
    QWidget* tsWiegandList = nullptr;
    QWidget* tsWhiteList = nullptr;
    QWidget* tsBlackList = nullptr;
    QWidget* tsIgnoreList = nullptr;
    QTreeView* PlateList1 = nullptr;
    QTreeView* WhiteList1 = nullptr;
    QTreeView* BlackList1 = nullptr;
    QTreeView* IgnoreList1 = nullptr;

    QWidget* PanelCenter = nullptr;
    QWidget* PanelCenterTop = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnReceive = nullptr;

    QWidget* PanelRight = nullptr;
    QTabWidget* PageControlEditHost = nullptr;
    QWidget* tsEditHost = nullptr;
    QLabel* LabelHost = nullptr;
    QLabel* LabelUsername = nullptr;
    QLabel* LabelPassword = nullptr;
    QLineEdit* EditHost = nullptr;
    QLineEdit* EditUsername = nullptr;
    QLineEdit* EditPassword = nullptr;
    QPushButton* btnHostAdd = nullptr;
    QWidget* PanelSeparatorR1 = nullptr;
    QTabWidget* PageControlHostList = nullptr;
    QWidget* tsHosts = nullptr;
    QTreeView* HostList1 = nullptr;

    QStatusBar* StatusBar1 = nullptr;
    // How many devices ">>>" sends to, kept in the status bar.
    QLabel* lblSendTarget = nullptr;
    QLineEdit* edtFind = nullptr;
    QLabel* lblFilterCount = nullptr;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuFileNew = nullptr;
    QAction* N1 = nullptr;
    QAction* mnuFileOpen = nullptr;
    QAction* mnuFileSave = nullptr;
    QAction* N2 = nullptr;
    QAction* mnuFileImport = nullptr;
    QAction* mnuFileTakeOver = nullptr;
    QAction* N3 = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuTransfer = nullptr;
    QAction* mnuSend = nullptr;
    QAction* N4 = nullptr;
    QAction* mnuReceive = nullptr;
    QMenu* mnuPlate = nullptr;
    QAction* mnuPlateDeleteSelection = nullptr;
    QAction* mnuPlateDeleteDuplicates = nullptr;
    QAction* mnuPlateClearList = nullptr;
    QAction* N7 = nullptr;
    QAction* mnuPlateRemoveSpaces = nullptr;
    QAction* mnuPlateInsertSpaces = nullptr;
    QAction* N11 = nullptr;
    QAction* mnuPlateUppercase = nullptr;
    QAction* N14 = nullptr;
    QAction* mnuPlateSelectAll = nullptr;
    QAction* N15 = nullptr;
    QAction* mnuPlateCheckLists = nullptr;
    QAction* mnuPlateDeleteEnded = nullptr;
    QMenu* mnuHost = nullptr;
    QAction* mnuHostBrowse = nullptr;
    QAction* N9 = nullptr;
    QAction* Selectall1 = nullptr;
    QAction* N13 = nullptr;
    QAction* mnuHostDeleteSelection = nullptr;
    QAction* mnuHostClear = nullptr;
    QMenu* mnuHelp = nullptr;
    QMenu* mnuOptions = nullptr;
    QAction* mnuCaFile = nullptr;
    QAction* mnuPasswordKeyring = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* mnuHostSelectFailed = nullptr;
    QAction* popHostSelectFailed = nullptr;
    QAction* mnuTransferLog = nullptr;
    QAction* N16 = nullptr;
    QAction* mnuPreviewSend = nullptr;
    QAction* mnuRestoreCamera = nullptr;
    QAction* N17 = nullptr;
    QAction* mnuKeepCameraLists = nullptr;
    QAction* mnuCheckAfterSend = nullptr;
    QAction* mnuCompareCameras = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QAction* popPlateDeleteSelection = nullptr;
    QAction* popPlateDeleteDuplicates = nullptr;
    QAction* popPlateClearList = nullptr;
    QAction* N5 = nullptr;
    QAction* popPlateRemoveSpaces = nullptr;
    QAction* popPlateInsertSpaces = nullptr;
    QAction* N6 = nullptr;
    QAction* popPlateUppercase = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* popHostBrowse = nullptr;
    QAction* N8 = nullptr;
    QAction* popHostSelectAll = nullptr;
    QAction* N12 = nullptr;
    QAction* popHostClear = nullptr;
    QAction* popHostDeleteSelection = nullptr;

    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Construction (UMain.cpp)
    void createLayout();
    void createFileDialogs();
    void createPlateEditor();
    void createPlateLists();
    void createCenter();
    void createHostPanel();
    void createMenus();
    void connectHandlers();
    // The fleet commands (UMainFleet.cpp): their menu items and command states.
    void createFleetMenus();
    void updateFleetCommands();
    // The items before a send (UMainSafety.cpp).
    void createSafetyMenus();
    // The Options menu (UMainSecurity.cpp).
    void createSecurityMenus();
    // Transfer > "Compare with cameras…" (UMainAudit.cpp).
    void createAuditMenu();
    void createFind();
    QTreeView* createListView(QWidget* page, AccessListModel* model, const QString& name);
    void placePanels();
    // Enter anywhere but on a button presses the shown editor page's "Add / update".
    bool pressDefaultButton(QObject* receiver);
    void showErrors(const QStringList& errors);
    void copySortState();
    // Saving as it happens, from now on (UMainUndo.cpp); returns what the operator is told.
    QStringList startSaving();
    // A window that could not take the lock (UMainStateLock.cpp): checks every few seconds whether
    // its holder has ended, then offers mnuFileTakeOver, which takes the lock and saves this
    // window's lists and devices.
    void watchLockHolder();
    void mnuFileTakeOverClick();
    // Keeps the window's current separator and quote and the workspace options in step.
    void setFileFormat(QChar delimiter, QChar quote);
    // The weekday boxes, Monday first.
    std::array<QCheckBox*, 7> weekdayBoxes() const;
    std::array<bool, 7> weekdaysFromBoxes() const;
    void setWeekdayBoxes(const std::array<bool, 7>& days);
    // The device editor shows one device (never its password).
    void showHostInEditor(int row);
    // The editors follow the row the operator moved to in a list (the current row).
    void OnCurrentRow(AccessListModel* sender);
    void updateSendTarget();
    // Keeps the window inside the available screen area (an odd scale factor can make it larger).
    void fitToScreen();

    // Private fields, in declared order -----------------------------------------------------------
    std::shared_ptr<TVersionInfo> FVersInfo;
    int FPlateSortCol = 0;
    bool FPlateSortAsc = true;
    int FWhiteSortCol = 0;
    bool FWhiteSortAsc = true;
    int FBlackSortCol = 0;
    bool FBlackSortAsc = true;
    int FIgnoreSortCol = 0;
    bool FIgnoreSortAsc = true;
    int FHostSortCol = -1;
    bool FHostSortAsc = true;
    // Separator and quote of list text files, mirroring the workspace options that are saved
    // at exit; change them with setFileFormat(), which sets both.
    QChar FDelimiter = u';';
    QChar FQuoteChar = u'"';
    AccessListModel* FActiveList = nullptr;
    QString FIniFileName;
    QString FLstFileNameWieg;
    QString FLstFileNameWhite;
    QString FLstFileNameBlack;
    QString FLstFileNameIgnore;
    int nrof_plates = 0;
    int nrof_selected_plates = 0;
    int nrof_hosts = 0;
    int nrof_selected_hosts = 0;

    // Owned parts --------------------------------------------------------------------------------
    std::unique_ptr<WindowWorkspace> FWorkspace;
    std::unique_ptr<StateLock> FStateLock;
    bool FStateReadOnly = false;
    QTimer* FLockWatch = nullptr;
    std::vector<ListViewBinder*> FBinders;  // children of their views
    UserPrompts* FPrompts = nullptr;
    std::unique_ptr<UserPrompts> FDefaultPrompts;
    TFormImport* FormImport = nullptr;
    TFormAbout* FormAbout = nullptr;
    // The one HTTP client with its cookie store, made on first use by the transfer commands.
    std::shared_ptr<HttpClient> IdHTTP1;
    HttpClient& httpClient();
    QShortcut* FFileMenuShortcut = nullptr;
    int FLeftWidth = 350;
    int FRightWidth = 450;
    bool FActivated = false;
    bool FPlacedOnScreen = false;
    bool FDestroyed = false;
    bool FInUpdateUI = false;
    bool FInFindUpdate = false;
    QShortcut* FFindShortcut = nullptr;
    // Undo and saving (UMainUndo.cpp).
    void createUndoAndSaving();
    void updateUndoActions();
    // A content change outside a step would make the kept steps wrong: they are dropped then.
    void onContentChanged();
    bool addOrUpdateHostUndoable(const THostInfo& info);
    void addOrUpdateUndoable(AccessListModel* list, const QString& first, const QString& second, bool update);
    void deleteSelectedUndoable(AccessListModel* list);
    int deleteDuplicatesUndoable(AccessListModel* list);
    void clearListUndoable(AccessListModel* list);
    void spacesUndoable(AccessListModel* list, bool insert);
    void upperCaseUndoable(AccessListModel* list);
    void sortUndoable(AccessListModel* list, int column);
    // After a large load, once the views are laid out: the memory it freed goes back.
    void releaseFreedMemorySoon();
    FileResult loadListUndoable(AccessListModel* list, const QString& path, int firstLine, QChar delimiter, QChar quote,
        const QString& text, bool blanksSeparate = true);
    void deleteRowsUndoable(AccessListModel* list, std::vector<int> rows, const QString& text = {});
    QUndoStack* FUndoStack = nullptr;
    AutoSaver* FAutoSaver = nullptr;
    int FInStep = 0;
    // Messages of start-up steps, shown once the window is set up.
    QStringList FStartErrors;
};
