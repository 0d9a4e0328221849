// The window's parts and their places: left side, centre strip, right side, status bar.
#include "app/UMain.h"

#include "app/ListRowDelegate.h"
#include "app/WindowWorkspace.h"

#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

using part::named;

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
    PageControlEditPlate = new PlateEditor(PanelLeft);
    auto* separator = named(new QWidget(PanelLeft), "PanelSeparatorL1");
    separator->setFixedHeight(5);
    PlateLists = new PlateListPages(PanelLeft,
        {&FWorkspace->wiegandList(), &FWorkspace->whiteList(), &FWorkspace->blackList(), &FWorkspace->ignoreList()},
        delegateFor);
    auto* left = new QVBoxLayout(PanelLeft);
    left->setContentsMargins(5, 5, 5, 5);
    left->setSpacing(0);
    left->addWidget(PageControlEditPlate);
    left->addWidget(separator);
    left->addWidget(PlateLists, 1);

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
