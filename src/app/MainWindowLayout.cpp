// The window's parts and their places: left side, centre strip, right side, status bar.
#include "app/MainWindowParts.h"

#include "app/ListRowDelegate.h"
#include "app/ShownListModel.h"
#include "app/WindowPlacement.h"
#include "app/WindowWorkspace.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using part::named;

// More than any client area is high: the lists take what the editor leaves.
constexpr int kClientHeightHint = 4000;

}  // namespace

void MainWindowParts::createLayout(WindowWorkspace& workspace)
{
    auto* client = named(new QWidget(this), "ClientArea");
    setCentralWidget(client);
    client->installEventFilter(this);

    // Made in this order, so Tab walks the controls in it: the plate editor, the lists, the centre
    // buttons, the device panel; the find box comes last.
    PanelLeft = named(new QWidget(client), "PanelLeft");
    const part::DelegateFactory delegateFor = [](QTreeView* view) { return new ListRowDelegate(view); };
    // The editor above the lists, at its full height to start with; the splitter between them
    // (the 5 pixels that used to separate them) gives the lists the room on a small or scaled
    // screen.
    auto* splitter = named(new QSplitter(Qt::Vertical, PanelLeft), "SplitterLeft");
    PageControlEditPlate = new PlateEditor(splitter);
    const int editorHeight = PageControlEditPlate->height();
    PageControlEditPlate->setMinimumHeight(PageControlEditPlate->tabBar()->sizeHint().height());
    PageControlEditPlate->setMaximumHeight(editorHeight);
    PlateLists = new PlateListPages(splitter,
        {&workspace.wiegandList(), &workspace.whiteList(), &workspace.blackList(), &workspace.ignoreList()},
        delegateFor);
    splitter->addWidget(PageControlEditPlate);
    splitter->addWidget(PlateLists);
    splitter->setHandleWidth(5);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({editorHeight, kClientHeightHint});
    auto* left = new QVBoxLayout(PanelLeft);
    left->setContentsMargins(5, 5, 5, 5);
    left->setSpacing(0);
    left->addWidget(splitter, 1);

    PanelCenter = new CenterPanel(client);
    PanelRight = new DevicePanel(client, &workspace.hosts(),
        [hosts = &workspace.hosts()](QTreeView* view) { return new ListRowDelegate(view, hosts); });
    StatusBar1 = new MainStatusBar(this);
    setStatusBar(StatusBar1);
    setTabOrder(PanelRight->HostList1, PlateLists->edtFind);

    Actions = new MainActions(this);
    Menus = new MainMenus(this, *Actions, !Saving->ownsState() && !workspace.refused());
    placePanels();
}

void MainWindowParts::placePanels()
{
    // Side by side, each the full height of the client area; an odd pixel stays unused.
    const QWidget* client = centralWidget();
    const int h = client->height();
    PanelLeft->setGeometry(0, 0, FLeftWidth, h);
    PanelCenter->setGeometry(FLeftWidth, 0, CenterPanel::kWidth, h);
    PanelRight->setGeometry(FLeftWidth + CenterPanel::kWidth, 0, FRightWidth, h);
}

void MainWindowParts::fitToScreen()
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

void MainWindowParts::FormResize()
{
    const QWidget* client = centralWidget();
    if (!client || !PanelLeft)
        return;
    const int w = client->width() - CenterPanel::kWidth;
    if (w >= 100) {
        FLeftWidth = w / 2;
        FRightWidth = w / 2;
    }
    placePanels();
    if (w >= 100) {
        // The host name column takes the device list's width beside the user names and groups; the
        // list's size follows the panel.
        PanelRight->layout()->activate();
        QHeaderView* header = PanelRight->HostList1->header();
        header->resizeSection(0,
            std::max(kUserColumnWidth,
                PanelRight->HostList1->width() - 4 - header->sectionSize(1)
                    - header->sectionSize(ShownListModel::kGroupColumn)));
    }
}

void MainWindowParts::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Placed again with the real frame, so the title bar and menus are on the screen.
    if (!FPlacedOnScreen) {
        FPlacedOnScreen = true;
        fitToScreen();
    }
    // The device list has its real width only once shown.
    FormResize();
}
