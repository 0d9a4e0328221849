// Construction of the main window and the wiring of its parts' events to its handlers.
#include "app/UMain.h"

#include "about/UVersionInfo.h"
#include "app/HistoryCommands.h"
#include "app/ListEdits.h"
#include "app/ListView.h"
#include "app/ListViewBinder.h"
#include "app/UserPrompts.h"
#include "app/WindowPlacement.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "storage/UTools.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QUndoStack>

namespace {

constexpr int kClientWidth = 984;
constexpr int kClientHeight = 741;

}  // namespace

TFormMain::TFormMain(UserPrompts* prompts, QWidget* parent)
    : MainWindowParts(parent)
    , FPrompts(prompts)
    , FDefaultPrompts(std::make_unique<UserPrompts>())
{
    setObjectName(QStringLiteral("FormMain"));

    // The version block names the state folder, and the lists live in the workspace of that
    // folder, so both exist before the controls that show them.
    QString productName;
    try {
        FVersInfo = std::make_shared<TVersionInfo>();
        productName = FVersInfo->ProductName();
    } catch (const EVersionInfoError& e) {
        FStartErrors.append(e.message());
    }
    if (productName.isEmpty())
        productName = Workspace::ProductName();
    const QString folder = GetAppDataFolder(QStringLiteral("TAVIR"), productName, true);
    FWorkspace = std::make_unique<WindowWorkspace>(folder);
    if (const QString problem = Workspace::StateFolderProblem(folder); !problem.isEmpty()) {
        FWorkspace->refuse();
        FStartErrors.append(problem + QStringLiteral("\nThis window starts empty and saves nothing when it closes."));
    }
    Saving = new SavingCommands(*this);
    if (const QString notice = Saving->lockState(folder, FWorkspace->refused()); !notice.isEmpty())
        FStartErrors.append(notice);

    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
        QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed"),
        QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    setFont(font);

    FEdits = new ListEdits(*FWorkspace, this);
    createLayout(*FWorkspace);
    Cameras = new CameraCommands(*this);
    ListChecks = new ListCheckCommands(*this);
    Plates = new PlateCommands(*this);
    Find = new FindCommands(*this);
    Devices = new DeviceCommands(*this);
    Files = new FileCommands(*this);
    Transfers = new TransferCommands(*this);
    Groups = new GroupCommands(*this);
    connectHandlers();
    connectLists();

    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    fitToScreen();

    FormCreate();
    // The file dialogs start reading the folder and the file types on a thread of their own: made
    // after the lists are loaded, that work does not compete with reading a large list.
    Files->createFileDialogs();
}

TFormMain::~TFormMain()
{
    // The undo stack is a child and goes after this part of the object: its last signals must
    // not reach handlers of a window that is no longer one.
    FEdits->disconnect(this);
    delete FShownListsContext;
    FShownListsContext = nullptr;
}

void TFormMain::setPrompts(UserPrompts* prompts)
{
    FPrompts = prompts;
}

UserPrompts& TFormMain::prompts() const
{
    return FPrompts ? *FPrompts : *FDefaultPrompts;
}

AccessListModel& TFormMain::hostModel() const
{
    return FWorkspace->hosts();
}

QTreeView* TFormMain::viewOf(const AccessListModel* list) const
{
    if (list == &FWorkspace->hosts())
        return PanelRight->HostList1;
    const int page = PlateLists->pageOf(list);
    return page < 0 ? nullptr : PlateLists->view(page);
}

ListFilterModel* TFormMain::filterOf(const AccessListModel* list) const
{
    const int page = PlateLists->pageOf(list);
    return page < 0 ? nullptr : PlateLists->filter(page);
}

void TFormMain::connectHandlers()
{
    // Any command is the next action: a refusal shown before goes first (so a new one may follow).
    for (QAction* action : Actions->findChildren<QAction*>())
        connect(action, &QAction::triggered, StatusBar1, &MainStatusBar::clearValidation);
    // Each action to its handler.
    const MainActions& a = *Actions;
    const std::pair<QAction*, void (TFormMain::*)()> handlers[]
        = {{a.mnuExit, &TFormMain::mnuExitClick}, {a.mnuAbout, &TFormMain::mnuAboutClick}};
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this, handler);
    const std::pair<QAction*, void (CameraCommands::*)()> cameraHandlers[] = {
        {a.mnuPreviewSend, &CameraCommands::mnuPreviewSendClick},
        {a.mnuCompareCameras, &CameraCommands::mnuCompareCamerasClick},
        {a.mnuRestoreCamera, &CameraCommands::mnuRestoreCameraClick}, {a.mnuCaFile, &CameraCommands::mnuCaFileClick}};
    for (const auto& [action, handler] : cameraHandlers)
        connect(action, &QAction::triggered, Cameras, handler);
    const std::pair<QAction*, void (PlateCommands::*)()> plateHandlers[]
        = {{a.mnuFileNew, &PlateCommands::mnuPlateClearListClick},
            {a.mnuPlateDeleteSelection, &PlateCommands::mnuPlateDeleteSelectionClick},
            {a.mnuPlateDeleteDuplicates, &PlateCommands::mnuPlateDeleteDuplicatesClick},
            {a.mnuPlateClearList, &PlateCommands::mnuPlateClearListClick},
            {a.mnuPlateRemoveSpaces, &PlateCommands::mnuSpaceRemoveClick},
            {a.mnuPlateInsertSpaces, &PlateCommands::mnuPlateInsertSpacesClick},
            {a.mnuPlateUppercase, &PlateCommands::mnuPlateUpperCaseClick}};
    for (const auto& [action, handler] : plateHandlers)
        connect(action, &QAction::triggered, Plates, handler);
    connect(a.mnuPlateSelectAll, &QAction::triggered, Find, &FindCommands::mnuPlateSelectAllClick);
    connect(a.mnuHostGroups, &QAction::triggered, Groups, &GroupCommands::mnuHostGroupsClick);
    // Sorting from the menu is a click on that column's header of the list on display.
    const std::pair<QAction*, int> sortColumns[]
        = {{a.mnuPlateSortRow, 0}, {a.mnuPlateSortPlate, 1}, {a.mnuPlateSortSecond, 2}};
    for (const auto& [action, column] : sortColumns)
        connect(action, &QAction::triggered, Plates, [this, column = column] {
            if (AccessListModel* list = GetActiveList())
                Plates->DoColumnClick(list, column);
        });
    const std::pair<QAction*, void (DeviceCommands::*)()> deviceHandlers[] = {
        {a.mnuHostBrowse, &DeviceCommands::mnuHostBrowseClick}, {a.Selectall1, &DeviceCommands::mnuHostSelectAllClick},
        {a.mnuHostSelectFailed, &DeviceCommands::mnuHostSelectFailedClick},
        {a.mnuHostDeleteSelection, &DeviceCommands::mnuHostDeleteSelectionClick},
        {a.mnuHostClear, &DeviceCommands::mnuHostClearClick}, {a.mnuTransferLog, &DeviceCommands::mnuTransferLogClick}};
    for (const auto& [action, handler] : deviceHandlers)
        connect(action, &QAction::triggered, Devices, handler);
    const std::pair<QAction*, void (FileCommands::*)()> fileHandlers[]
        = {{a.mnuFileOpen, &FileCommands::mnuFileOpenClick}, {a.mnuFileSave, &FileCommands::mnuFileSaveClick},
            {a.mnuFileImport, &FileCommands::mnuFileImportClick}};
    for (const auto& [action, handler] : fileHandlers)
        connect(action, &QAction::triggered, Files, handler);
    connect(a.mnuSend, &QAction::triggered, Transfers, &TransferCommands::btnSendClick);
    connect(a.mnuReceive, &QAction::triggered, Transfers, &TransferCommands::btnReceiveClick);
    const std::pair<QAction*, void (SavingCommands::*)()> savingHandlers[]
        = {{a.mnuFileTakeOver, &SavingCommands::mnuFileTakeOverClick}, {a.mnuUndo, &SavingCommands::mnuUndoClick},
            {a.mnuRedo, &SavingCommands::mnuRedoClick}};
    for (const auto& [action, handler] : savingHandlers)
        connect(action, &QAction::triggered, Saving, handler);
    connect(a.mnuPlateCheckLists, &QAction::triggered, ListChecks, &ListCheckCommands::mnuPlateCheckListsClick);
    connect(a.mnuPlateDeleteEnded, &QAction::triggered, ListChecks, &ListCheckCommands::mnuPlateDeleteEndedClick);
    auto* history = new HistoryCommands(*this);
    connect(a.mnuPlateHistory, &QAction::triggered, history, &HistoryCommands::mnuPlateHistoryClick);
    connect(a.mnuChangeHistory, &QAction::triggered, history, &HistoryCommands::mnuChangeHistoryClick);
    connect(a.mnuPasswordKeyring, &QAction::triggered, Cameras, &CameraCommands::mnuPasswordKeyringClick);
    connect(
        a.mnuKeepCameraLists, &QAction::toggled, this, [this](bool on) { FWorkspace->options().keepCameraLists = on; });
    connect(
        a.mnuCheckAfterSend, &QAction::toggled, this, [this](bool on) { FWorkspace->options().checkAfterSend = on; });
    connect(a.mnuContinuePastErrors, &QAction::toggled, this,
        [this](bool on) { FWorkspace->options().continuePastErrors = on; });

    // Opening a menu refreshes the command states first.
    const MainMenus& m = *Menus;
    for (QMenu* menu : {m.mnuFile, m.PopupMenu1, m.PopupMenu2})
        connect(menu, &QMenu::aboutToShow, this, &TFormMain::DoUpdateUI);
    connect(m.FileMenuShortcut, &QShortcut::activated, this, &TFormMain::DoUpdateUI);
    // Marks change without a command-state refresh (a click on a device clears its own).
    connect(m.mnuHost, &QMenu::aboutToShow, this, &TFormMain::updateCommands);
    // The options' items show them as they are when the menu opens (settings may load later).
    connect(m.mnuTransfer, &QMenu::aboutToShow, this, [this] {
        Actions->mnuKeepCameraLists->setChecked(FWorkspace->options().keepCameraLists);
        Actions->mnuCheckAfterSend->setChecked(FWorkspace->options().checkAfterSend);
        Actions->mnuContinuePastErrors->setChecked(FWorkspace->options().continuePastErrors);
        updateCommands();
    });

    // Buttons and editors
    connect(PanelCenter->btnSend, &QPushButton::clicked, Transfers, &TransferCommands::btnSendClick);
    connect(PanelCenter->btnReceive, &QPushButton::clicked, Transfers, &TransferCommands::btnReceiveClick);
    connect(PageControlEditPlate, &PlateEditor::wiegandAddRequested, Plates, &PlateCommands::btnAddClick);
    connect(PageControlEditPlate, &PlateEditor::plateAddRequested, Plates, &PlateCommands::btnAdd2Click);
    connect(PageControlEditPlate, &PlateEditor::fieldCut, StatusBar1,
        [this](const QString& text) { StatusBar1->showMessage(text); });
    connect(PanelRight, &DevicePanel::addRequested, Devices, &DeviceCommands::btnHostAddClick);
    // Programmatic changes count as clicks too, so the period panel follows at once.
    connect(PageControlEditPlate->chkAlways, &QCheckBox::toggled, this, &TFormMain::DoUpdateUI);
    connect(PageControlEditPlate, &QTabWidget::currentChanged, this, &TFormMain::DoUpdateUI);
    connect(PlateLists->PageControlPlateList, &QTabWidget::currentChanged, this, &TFormMain::DoUpdateUI);
    connect(PlateLists, &PlateListPages::findChanged, Find, &FindCommands::edtFindChange);
    connect(PlateLists, &PlateListPages::countsChanged, Find, &FindCommands::showCounts);

    // Enter presses the Add / update of the editor it is typed in.
    qApp->installEventFilter(this);
    // A program ended without closing its window (session end, quit()) still saves once.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TFormMain::FormDestroy);
}

void TFormMain::showSortArrow(QTreeView* view, std::function<AccessListModel*()> shown, QObject* context)
{
    // The header's arrow shows the list's own sort state, whatever changed it (a click, the menu,
    // undo, a load); a list in no order (the devices as added) shows none.
    QHeaderView* header = view->header();
    header->setSortIndicatorShown(true);
    const auto follow = [header, shown] {
        const AccessListModel* model = shown();
        header->setSortIndicator(
            model->sortColumn(), model->sortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    };
    AccessListModel* model = shown();
    connect(model, &QAbstractItemModel::layoutChanged, context, follow);
    connect(model, &QAbstractItemModel::modelReset, context, follow);
    connect(header, &QHeaderView::sectionClicked, context, follow);
    // Undo and redo of a sort set the state after the rows have moved. Through the window, whose
    // destructor cuts the steps' signals before the lists go.
    connect(FEdits, &ListEdits::stepsChanged, context, follow);
    follow();
}

void TFormMain::connectShownLists()
{
    // Made again whenever the pages show another set of lists: these follow the lists shown.
    delete FShownListsContext;
    FShownListsContext = new QObject(this);
    for (int page = 0; page < 4; ++page) {
        AccessListModel* model = GetListByPage(page);
        connect(model, &AccessListModel::rowSelectionChanged, FShownListsContext,
            [this, model](int row, bool selected) { Plates->OnSelectPlate(model, row, selected); });
        showSortArrow(
            PlateLists->view(page), [this, page] { return GetListByPage(page); }, FShownListsContext);
    }
}

void TFormMain::connectLists()
{
    for (int page = 0; page < 4; ++page) {
        // The list a page shows is looked up when its view reports: the pages may show another set.
        const auto model = [this, page] { return GetListByPage(page); };
        auto* view = static_cast<ListView*>(PlateLists->view(page));
        // Clicks on plate rows fill the editor from the last row whose state changed.
        connect(PlateLists->binder(page), &ListViewBinder::rangeSelectionChanged, this,
            [this, model](int row, bool selected) { Plates->OnSelectPlate(model(), row, selected); });
        connect(view, &ListView::exited, this, [this, model] { Plates->OnListExit(model()); });
        connect(view, &ListView::keyReleased, this, [this, model](int key) { Plates->OnKeyUp(model(), key); });
        connect(view, &ListView::currentRowChosen, this, [this, model] { Plates->OnCurrentRow(model()); });
        // Ctrl+A in a plate list selects its shown plates, and nowhere else.
        view->addAction(Actions->mnuPlateSelectAll);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& pos) { Menus->PopupMenu1->popup(view->viewport()->mapToGlobal(pos)); });
        connect(view->header(), &QHeaderView::sectionClicked, this,
            [this, model](int column) { Plates->DoColumnClick(model(), column); });
    }
    connectShownLists();
    AccessListModel* hosts = &FWorkspace->hosts();
    auto* hostView = static_cast<ListView*>(PanelRight->HostList1);
    connect(PanelRight->binder(), &ListViewBinder::rangeSelectionChanged, this,
        [this, hosts](int row, bool selected) { Plates->OnSelectPlate(hosts, row, selected); });
    connect(hosts, &AccessListModel::rowSelectionChanged, Devices, &DeviceCommands::OnSelectHost);
    connect(hostView, &ListView::mouseReleased, this, &TFormMain::DoUpdateUI);
    connect(hostView, &ListView::mouseDoubleClicked, this, &TFormMain::DoUpdateUI);
    connect(hostView, &ListView::keyReleased, this, [this, hosts](int key) { Plates->OnKeyUp(hosts, key); });
    connect(hostView, &ListView::currentRowChosen, this, [this, hosts] { Plates->OnCurrentRow(hosts); });
    // The status bar tells how many devices a send goes to, and the device commands follow,
    // whatever changed the devices or their selection.
    connect(hosts, &AccessListModel::rowSelectionChanged, this, &TFormMain::updateCommands);
    connect(hosts, &AccessListModel::selectionReset, this, &TFormMain::updateCommands);
    connect(hosts, &QAbstractItemModel::dataChanged, this, &TFormMain::updateCommands);
    connect(hosts, &QAbstractItemModel::modelReset, this, &TFormMain::updateCommands);
    connect(hosts, &QAbstractItemModel::rowsInserted, this, &TFormMain::updateCommands);
    connect(hosts, &QAbstractItemModel::rowsRemoved, this, &TFormMain::updateCommands);
    // The device list's caption counts its devices.
    connect(hosts, &QAbstractItemModel::modelReset, Find, &FindCommands::UpdateListCaptions);
    connect(hosts, &QAbstractItemModel::rowsInserted, Find, &FindCommands::UpdateListCaptions);
    connect(hosts, &QAbstractItemModel::rowsRemoved, Find, &FindCommands::UpdateListCaptions);
    // Ctrl+A in the device list selects every device, and nowhere else.
    hostView->addAction(Actions->Selectall1);
    hostView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(hostView, &QWidget::customContextMenuRequested, this,
        [this, hostView](const QPoint& pos) { Menus->PopupMenu2->popup(hostView->viewport()->mapToGlobal(pos)); });
    connect(hostView->header(), &QHeaderView::sectionClicked, this,
        [this, hosts](int column) { Plates->DoColumnClick(hosts, column); });
    showSortArrow(
        hostView, [hosts] { return hosts; }, this);
    updateCommands();
    Find->UpdateListCaptions();
}
