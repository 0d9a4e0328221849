// Construction of the main window and the wiring of its events.
#include "app/UMain.h"

#include "about/UVersionInfo.h"
#include "app/CaptionLeftCheckBox.h"
#include "app/ListRowDelegate.h"
#include "app/ListView.h"
#include "app/ListViewBinder.h"
#include "app/PageControl.h"
#include "app/UserPrompts.h"
#include "app/WindowPlacement.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "storage/StateLock.h"
#include "storage/UTools.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimeEdit>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 984;
constexpr int kClientHeight = 741;

}  // namespace

TFormMain::TFormMain(UserPrompts* prompts, QWidget* parent)
    : QMainWindow(parent)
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
    // One copy at a time writes the state folder; a second one only shows what is there.
    FStateLock = std::make_unique<StateLock>(folder);
    if (FWorkspace->refused()) {
        FStateReadOnly = true;
    } else if (!FStateLock->tryLock()) {
        FStateReadOnly = true;
        FStartErrors.append(FStateLock->message()
            + QStringLiteral("\nThis window will not save its lists and devices when it closes, unless it takes the "
                             "state folder over (File menu) once that program has ended."));
    }

    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
        QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed"),
        QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    setFont(font);

    createLayout();
    createMenus();
    connectHandlers();
    createFind();

    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    fitToScreen();

    FormCreate();
    // The file dialogs start reading the folder and the file types on a thread of their own: made
    // after the lists are loaded, that work does not compete with reading a large list.
    createFileDialogs();
}

TFormMain::~TFormMain()
{
    // The undo stack is a child and goes after this part of the object: its last signals must
    // not reach handlers of a window that is no longer one.
    if (FUndoStack)
        FUndoStack->disconnect(this);
}

void TFormMain::fitToScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame is known once the window is shown; before, room is left for a usual title bar and border.
    QMargins frame(8, 31, 8, 8);
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    if (isVisible() && outer != inner) {
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom());
    }
    const QRect placed = FitWindowToArea(size(), screen->availableGeometry(), frame);
    resize(placed.size());
    move(placed.topLeft());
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
    for (ListViewBinder* binder : FBinders)
        if (binder->model() == list)
            return binder->view();
    return nullptr;
}

void TFormMain::connectHandlers()
{
    // Menus
    connect(mnuFile, &QMenu::aboutToShow, this, &TFormMain::DoUpdateUI);
    connect(FFileMenuShortcut, &QShortcut::activated, this, &TFormMain::DoUpdateUI);
    connect(mnuFileNew, &QAction::triggered, this, &TFormMain::mnuPlateClearListClick);
    connect(mnuFileOpen, &QAction::triggered, this, &TFormMain::mnuFileOpenClick);
    connect(mnuFileSave, &QAction::triggered, this, &TFormMain::mnuFileSaveClick);
    connect(mnuFileImport, &QAction::triggered, this, &TFormMain::mnuFileImportClick);
    connect(mnuExit, &QAction::triggered, this, &TFormMain::mnuExitClick);
    connect(mnuSend, &QAction::triggered, this, &TFormMain::btnSendClick);
    connect(mnuReceive, &QAction::triggered, this, &TFormMain::btnReceiveClick);
    for (QAction* a : {mnuPlateDeleteSelection, popPlateDeleteSelection})
        connect(a, &QAction::triggered, this, &TFormMain::mnuPlateDeleteSelectionClick);
    for (QAction* a : {mnuPlateDeleteDuplicates, popPlateDeleteDuplicates})
        connect(a, &QAction::triggered, this, &TFormMain::mnuPlateDeleteDuplicatesClick);
    for (QAction* a : {mnuPlateClearList, popPlateClearList})
        connect(a, &QAction::triggered, this, &TFormMain::mnuPlateClearListClick);
    for (QAction* a : {mnuPlateRemoveSpaces, popPlateRemoveSpaces})
        connect(a, &QAction::triggered, this, &TFormMain::mnuSpaceRemoveClick);
    for (QAction* a : {mnuPlateInsertSpaces, popPlateInsertSpaces})
        connect(a, &QAction::triggered, this, &TFormMain::mnuPlateInsertSpacesClick);
    for (QAction* a : {mnuPlateUppercase, popPlateUppercase})
        connect(a, &QAction::triggered, this, &TFormMain::mnuPlateUpperCaseClick);
    for (QAction* a : {mnuHostBrowse, popHostBrowse})
        connect(a, &QAction::triggered, this, &TFormMain::mnuHostBrowseClick);
    for (QAction* a : {Selectall1, popHostSelectAll})
        connect(a, &QAction::triggered, this, &TFormMain::mnuHostSelectAllClick);
    for (QAction* a : {mnuHostDeleteSelection, popHostDeleteSelection})
        connect(a, &QAction::triggered, this, &TFormMain::mnuHostDeleteSelectionClick);
    for (QAction* a : {mnuHostClear, popHostClear})
        connect(a, &QAction::triggered, this, &TFormMain::mnuHostClearClick);
    connect(mnuAbout, &QAction::triggered, this, &TFormMain::mnuAboutClick);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TFormMain::DoUpdateUI);
    connect(PopupMenu2, &QMenu::aboutToShow, this, &TFormMain::DoUpdateUI);

    // Buttons and editor
    connect(btnSend, &QPushButton::clicked, this, &TFormMain::btnSendClick);
    connect(btnReceive, &QPushButton::clicked, this, &TFormMain::btnReceiveClick);
    connect(btnAdd, &QPushButton::clicked, this, &TFormMain::btnAddClick);
    connect(btnAdd2, &QPushButton::clicked, this, &TFormMain::btnAdd2Click);
    connect(btnHostAdd, &QPushButton::clicked, this, &TFormMain::btnHostAddClick);
    // Programmatic changes count as clicks too, so the period panel follows at once.
    connect(chkAlways, &QCheckBox::toggled, this, &TFormMain::DoUpdateUI);
    connect(PageControlEditPlate, &QTabWidget::currentChanged, this, &TFormMain::DoUpdateUI);
    connect(PageControlPlateList, &QTabWidget::currentChanged, this, &TFormMain::DoUpdateUI);

    // Lists
    for (int page = 0; page < 4; ++page) {
        AccessListModel* model = FWorkspace->listByPage(page);
        auto* view = static_cast<ListView*>(viewOf(model));
        connect(model, &AccessListModel::rowSelectionChanged, this,
            [this, model](int row, bool selected) { OnSelectPlate(model, row, selected); });
        connect(view, &ListView::exited, this, [this, model] { OnListExit(model); });
        connect(view, &ListView::keyReleased, this, [this, model](int key) { OnKeyUp(model, key); });
        connect(view, &ListView::currentRowChosen, this, [this, model] { OnCurrentRow(model); });
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& pos) { PopupMenu1->popup(view->viewport()->mapToGlobal(pos)); });
        connect(view->header(), &QHeaderView::sectionClicked, this,
            [this, model](int column) { DoColumnClick(model, column); });
    }
    AccessListModel* hosts = &FWorkspace->hosts();
    auto* hostView = static_cast<ListView*>(HostList1);
    connect(hosts, &AccessListModel::rowSelectionChanged, this, &TFormMain::OnSelectHost);
    connect(hostView, &ListView::mouseReleased, this, &TFormMain::DoUpdateUI);
    connect(hostView, &ListView::mouseDoubleClicked, this, &TFormMain::DoUpdateUI);
    connect(hostView, &ListView::keyReleased, this, [this, hosts](int key) { OnKeyUp(hosts, key); });
    connect(hostView, &ListView::currentRowChosen, this, [this, hosts] { OnCurrentRow(hosts); });
    // The status bar tells how many devices a send goes to, whatever changed the selection.
    connect(hosts, &AccessListModel::rowSelectionChanged, this, &TFormMain::updateSendTarget);
    connect(hosts, &AccessListModel::selectionReset, this, &TFormMain::updateSendTarget);
    connect(hosts, &QAbstractItemModel::dataChanged, this, &TFormMain::updateSendTarget);
    connect(hosts, &QAbstractItemModel::modelReset, this, &TFormMain::updateSendTarget);
    connect(hosts, &QAbstractItemModel::rowsInserted, this, &TFormMain::updateSendTarget);
    connect(hosts, &QAbstractItemModel::rowsRemoved, this, &TFormMain::updateSendTarget);
    updateSendTarget();
    hostView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(hostView, &QWidget::customContextMenuRequested, this,
        [this, hostView](const QPoint& pos) { PopupMenu2->popup(hostView->viewport()->mapToGlobal(pos)); });
    connect(hostView->header(), &QHeaderView::sectionClicked, this,
        [this, hosts](int column) { DoColumnClick(hosts, column); });

    // Enter presses the shown editor page's button; Ctrl+A selects all devices even in an edit.
    qApp->installEventFilter(this);
    // A program ended without closing its window (session end, quit()) still saves once.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TFormMain::FormDestroy);
}
