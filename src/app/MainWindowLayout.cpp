// The window's parts and their places: left side, centre strip, right side, status bar.
#include "app/UMain.h"

#include "app/ListRowDelegate.h"
#include "app/WindowWorkspace.h"

#include <QLineEdit>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

using part::named;

// More than any client area is high: the lists take what the editor leaves.
constexpr int kClientHeightHint = 4000;

}  // namespace

void TFormMain::createLayout()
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
        {&FWorkspace->wiegandList(), &FWorkspace->whiteList(), &FWorkspace->blackList(), &FWorkspace->ignoreList()},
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
    PanelRight = new DevicePanel(client, &FWorkspace->hosts(),
        [hosts = &FWorkspace->hosts()](QTreeView* view) { return new ListRowDelegate(view, hosts); });
    StatusBar1 = new MainStatusBar(this);
    setStatusBar(StatusBar1);
    setTabOrder(PanelRight->HostList1, PlateLists->edtFind);

    Actions = new MainActions(this);
    Menus = new MainMenus(this, *Actions, !Saving->ownsState() && !FWorkspace->refused());
    placePanels();
}

void TFormMain::placePanels()
{
    // Side by side, each the full height of the client area; an odd pixel stays unused.
    const QWidget* client = centralWidget();
    const int h = client->height();
    PanelLeft->setGeometry(0, 0, FLeftWidth, h);
    PanelCenter->setGeometry(FLeftWidth, 0, CenterPanel::kWidth, h);
    PanelRight->setGeometry(FLeftWidth + CenterPanel::kWidth, 0, FRightWidth, h);
}
