// The window's controls and their places: editor pages, list pages, device panel.
#include "app/UMain.h"

#include "about/UVersionInfo.h"
#include "app/CaptionLeftCheckBox.h"
#include "app/ListRowDelegate.h"
#include "app/ListView.h"
#include "app/ListViewBinder.h"
#include "app/NumberColumnFitter.h"
#include "app/PageControl.h"
#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "lists/ListFilterModel.h"
#include "storage/StateLock.h"
#include "storage/UTools.h"

#include <QApplication>
#include <QCheckBox>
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
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 984;
constexpr int kClientHeight = 741;
constexpr int kCenterWidth = 50;
constexpr int kPageBorder = 5;
constexpr int kMaxHostLength = 253 + 6;  // name, ":" and a port of up to five digits
constexpr int kMaxCredentialLength = 128;

template <typename T> T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// Controls on the editor pages sit at fixed places inside the page's inner border.
void place(QWidget* w, int x, int y, int width = -1, int height = -1)
{
    if (width < 0) {
        w->adjustSize();
        w->move(x + kPageBorder, y + kPageBorder);
    } else {
        w->setGeometry(x + kPageBorder, y + kPageBorder, width, height);
    }
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* label = named(new QLabel(caption, parent), name);
    return label;
}

QFileDialog* makeFileDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode)
{
    auto* dialog = named(new QFileDialog(parent), name);
    dialog->setAcceptMode(mode);
    if (mode == QFileDialog::AcceptOpen) {
        // Open and Import: a spreadsheet's export is a .csv file.
        dialog->setNameFilters(
            {QStringLiteral("Text and CSV files (*.txt *.csv)"), QStringLiteral("Text files (*.txt)"),
                QStringLiteral("CSV files (*.csv)"), QStringLiteral("All files (*)")});
    } else {
        dialog->setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")});
    }
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->setOption(QFileDialog::ReadOnly, false);
    dialog->setSizeGripEnabled(true);
    if (mode == QFileDialog::AcceptOpen)
        dialog->setFileMode(QFileDialog::ExistingFile);
    else
        dialog->setFileMode(QFileDialog::AnyFile);
    return dialog;
}

}  // namespace

void TFormMain::createFileDialogs()
{
    OpenDialog1 = makeFileDialog(this, "OpenDialog1", QFileDialog::AcceptOpen);
    SaveDialog1 = makeFileDialog(this, "SaveDialog1", QFileDialog::AcceptSave);
}

void TFormMain::createLayout()
{
    auto* client = named(new QWidget(this), "ClientArea");
    setCentralWidget(client);
    client->installEventFilter(this);

    PanelLeft = named(new QWidget(client), "PanelLeft");
    PanelCenter = named(new QWidget(client), "PanelCenter");
    PanelRight = named(new QWidget(client), "PanelRight");

    createPlateEditor();
    createPlateLists();
    auto* left = new QVBoxLayout(PanelLeft);
    left->setContentsMargins(5, 5, 5, 5);
    left->setSpacing(0);
    left->addWidget(PageControlEditPlate);
    left->addWidget(PanelSeparatorL1);
    left->addWidget(PageControlPlateList, 1);

    createCenter();
    createHostPanel();

    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(true);
    setStatusBar(StatusBar1);
    lblSendTarget = named(new QLabel(StatusBar1), "lblSendTarget");
    // A narrow window may cut the text; it must not keep the window from narrowing.
    lblSendTarget->setMinimumWidth(1);
    StatusBar1->addPermanentWidget(lblSendTarget);

    placePanels();
}

void TFormMain::createPlateEditor()
{
    auto* pc = new PageControl(QSize(100, 25), PanelLeft);
    PageControlEditPlate = named(pc, "PageControlEditPlate");
    pc->setFixedHeight(250);

    // Wiegand match list editor
    tsEditPlateWieg = pc->addPage(QStringLiteral("tsEditPlateWieg"), QStringLiteral("Edit plate"), kPageBorder);
    QWidget* p = tsEditPlateWieg;
    LabelPlate = makeLabel(p, "LabelPlate", QStringLiteral("number plate"));
    place(LabelPlate, 3, 6);
    LabelNumber = makeLabel(p, "LabelNumber", QStringLiteral("wiegand id-number"));
    place(LabelNumber, 3, 33);
    EditPlate = named(new QLineEdit(p), "EditPlate");
    EditPlate->setMaxLength(10);
    place(EditPlate, 120, 3, 150, 21);
    EditNumber = named(new QLineEdit(p), "EditNumber");
    EditNumber->setMaxLength(14);
    place(EditNumber, 120, 30, 150, 21);
    chkUppercase = named(new CaptionLeftCheckBox(QStringLiteral("uppercase"), p), "chkUppercase");
    chkUppercase->setChecked(true);
    place(chkUppercase, 3, 57, 130, 17);
    btnAdd = named(new QPushButton(QStringLiteral("Add / update"), p), "btnAdd");
    btnAdd->setAutoDefault(true);
    place(btnAdd, 120, 89, 150, 23);
    setTabOrder(EditPlate, EditNumber);
    setTabOrder(EditNumber, chkUppercase);
    setTabOrder(chkUppercase, btnAdd);

    // White, black and ignore list editor
    tsEditPlateList = pc->addPage(QStringLiteral("tsEditPlateList"), QStringLiteral("Edit plate"), kPageBorder);
    p = tsEditPlateList;
    Label1 = makeLabel(p, "Label1", QStringLiteral("number plate"));
    place(Label1, 3, 6);
    EditPlate2 = named(new QLineEdit(p), "EditPlate2");
    EditPlate2->setMaxLength(10);
    place(EditPlate2, 120, 3, 150, 21);
    chkUppercase2 = named(new CaptionLeftCheckBox(QStringLiteral("uppercase"), p), "chkUppercase2");
    chkUppercase2->setChecked(true);
    place(chkUppercase2, 3, 33, 130, 17);
    chkAlways = named(new CaptionLeftCheckBox(QStringLiteral("always enabled"), p), "chkAlways");
    chkAlways->setChecked(true);
    place(chkAlways, 3, 57, 130, 17);

    PanelDateTime = named(new QWidget(p), "PanelDateTime");
    place(PanelDateTime, 0, 90, 328, 96);
    QWidget* d = PanelDateTime;
    LabelStatr = makeLabel(d, "LabelStatr", QStringLiteral("Start"));
    LabelStatr->adjustSize();
    LabelStatr->move(120, 0);
    LabelEnd = makeLabel(d, "LabelEnd", QStringLiteral("End"));
    LabelEnd->adjustSize();
    LabelEnd->move(220, 0);
    LabelDate = makeLabel(d, "LabelDate", QStringLiteral("Date"));
    LabelDate->adjustSize();
    LabelDate->move(0, 25);
    LabelTime = makeLabel(d, "LabelTime", QStringLiteral("Time"));
    LabelTime->adjustSize();
    LabelTime->move(0, 55);
    auto makeDate = [d](const char* name, int x, int y) {
        auto* e = named(new QDateEdit(d), name);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        e->setGeometry(x, y, 90, 21);
        return e;
    };
    auto makeTime = [d](const char* name, int x, int y) {
        auto* e = named(new QTimeEdit(d), name);
        e->setDisplayFormat(QStringLiteral("HH:mm"));
        e->setGeometry(x, y, 90, 21);
        return e;
    };
    EditDate1 = makeDate("EditDate1", 120, 20);
    EditDate2 = makeDate("EditDate2", 220, 20);
    EditTime1 = makeTime("EditTime1", 120, 50);
    EditTime2 = makeTime("EditTime2", 220, 50);

    // The weekday mask of the period: a row of boxes below the times, as wide as the captions need.
    LabelDays = makeLabel(d, "LabelDays", QStringLiteral("Days"));
    LabelDays->adjustSize();
    LabelDays->move(0, 77);
    const std::pair<QCheckBox**, const char*> days[] = {{&chkMon, "Mon"}, {&chkTue, "Tue"}, {&chkWed, "Wed"},
        {&chkThu, "Thu"}, {&chkFri, "Fri"}, {&chkSat, "Sat"}, {&chkSun, "Sun"}};
    int x = 40;
    for (const auto& [box, caption] : days) {
        *box = new QCheckBox(QLatin1String(caption), d);
        (*box)->setObjectName(QStringLiteral("chk") + QLatin1String(caption));
        (*box)->setChecked(true);
        const int w = (*box)->sizeHint().width();
        (*box)->setGeometry(x, 76, w, 17);
        x += w + 1;
    }
    if (x > PanelDateTime->width())
        PanelDateTime->resize(x, PanelDateTime->height());

    btnAdd2 = named(new QPushButton(QStringLiteral("Add / update"), p), "btnAdd2");
    btnAdd2->setAutoDefault(true);
    place(btnAdd2, 120, 188, 150, 23);
    setTabOrder(EditPlate2, chkUppercase2);
    setTabOrder(chkUppercase2, chkAlways);
    setTabOrder(chkAlways, EditDate1);
    setTabOrder(EditDate1, EditDate2);
    setTabOrder(EditDate2, EditTime1);
    setTabOrder(EditTime1, EditTime2);
    setTabOrder(EditTime2, chkMon);
    setTabOrder(chkMon, chkTue);
    setTabOrder(chkTue, chkWed);
    setTabOrder(chkWed, chkThu);
    setTabOrder(chkThu, chkFri);
    setTabOrder(chkFri, chkSat);
    setTabOrder(chkSat, chkSun);
    setTabOrder(chkSun, btnAdd2);

    PanelSeparatorL1 = named(new QWidget(PanelLeft), "PanelSeparatorL1");
    PanelSeparatorL1->setFixedHeight(5);
}

void TFormMain::createPlateLists()
{
    auto* pc = new PageControl(QSize(100, 25), PanelLeft);
    PageControlPlateList = named(pc, "PageControlPlateList");
    pc->setFocusPolicy(Qt::NoFocus);
    pc->tabBar()->setFocusPolicy(Qt::NoFocus);
    tsWiegandList = pc->addPage(QStringLiteral("tsWiegandList"), QStringLiteral("Wiegand match list"), kPageBorder);
    tsWhiteList = pc->addPage(QStringLiteral("tsWhiteList"), QStringLiteral("White list"), 0);
    tsBlackList = pc->addPage(QStringLiteral("tsBlackList"), QStringLiteral("Black list"), 0);
    tsIgnoreList = pc->addPage(QStringLiteral("tsIgnoreList"), QStringLiteral("Ignore list"), 0);
    PlateList1 = createListView(tsWiegandList, &FWorkspace->wiegandList(), QStringLiteral("PlateList1"));
    WhiteList1 = createListView(tsWhiteList, &FWorkspace->whiteList(), QStringLiteral("WhiteList1"));
    BlackList1 = createListView(tsBlackList, &FWorkspace->blackList(), QStringLiteral("BlackList1"));
    IgnoreList1 = createListView(tsIgnoreList, &FWorkspace->ignoreList(), QStringLiteral("IgnoreList1"));
    for (QTreeView* v : {PlateList1, WhiteList1, BlackList1, IgnoreList1}) {
        v->header()->resizeSection(0, 35);
        v->header()->resizeSection(1, 140);
        v->header()->resizeSection(2, 140);
    }
    for (int page = 0; page < 4; ++page)
        new NumberColumnFitter(viewOf(FWorkspace->listByPage(page)), FWorkspace->listByPage(page));
}

QTreeView* TFormMain::createListView(QWidget* page, AccessListModel* model, const QString& name)
{
    auto* view = new ListView(page);
    view->setObjectName(name);
    view->setItemDelegate(new ListRowDelegate(this, view));
    const bool isHosts = model->kind() == AccessListModel::Kind::Host;
    // Access lists are shown through a find filter; with no filter on it shows every row. The
    // filter lives and dies with its list, so the view never asks a filter whose list is gone.
    auto* binder = new ListViewBinder(view, model, isHosts, isHosts ? nullptr : new ListFilterModel(model, model));
    FBinders.push_back(binder);
    // Clicks on plate rows fill the editor from the last row whose state changed.
    connect(binder, &ListViewBinder::rangeSelectionChanged, this,
        [this, model](int row, bool selected) { OnSelectPlate(model, row, selected); });

    auto* layout = new QVBoxLayout(page);
    const QMargins m = page->contentsMargins();
    page->setContentsMargins(0, 0, 0, 0);
    layout->setContentsMargins(m);
    layout->addWidget(view);
    return view;
}

void TFormMain::createCenter()
{
    PanelCenterTop = named(new QWidget(PanelCenter), "PanelCenterTop");
    PanelCenterTop->setGeometry(0, 0, kCenterWidth, 200);
    // Aligned to the top below the spacer, with a margin of 3 on every side.
    btnSend = named(new QPushButton(QStringLiteral(">>>"), PanelCenter), "btnSend");
    btnSend->setToolTip(QStringLiteral("Send all lists to selected device(s)"));
    btnSend->setGeometry(3, 203, 44, 75);
    btnSend->setAutoDefault(true);
    btnReceive = named(new QPushButton(QStringLiteral("<"), PanelCenter), "btnReceive");
    btnReceive->setToolTip(QStringLiteral("Receive all lists from selected device"));
    btnReceive->setGeometry(3, 284, 44, 75);
    btnReceive->setAutoDefault(true);
}

void TFormMain::createHostPanel()
{
    auto* edit = new PageControl(QSize(100, 25), PanelRight);
    PageControlEditHost = named(edit, "PageControlEditHost");
    edit->setFixedHeight(160);
    tsEditHost = edit->addPage(QStringLiteral("tsEditHost"), QStringLiteral("ANPR KOVA"), kPageBorder);
    QWidget* p = tsEditHost;
    LabelHost = makeLabel(p, "LabelHost", QStringLiteral("hostname / ip-address"));
    place(LabelHost, 3, 6);
    LabelUsername = makeLabel(p, "LabelUsername", QStringLiteral("username"));
    place(LabelUsername, 3, 33);
    LabelPassword = makeLabel(p, "LabelPassword", QStringLiteral("password"));
    place(LabelPassword, 3, 60);
    EditHost = named(new QLineEdit(p), "EditHost");
    // A DNS name (up to 253 characters) with a port after a colon.
    EditHost->setMaxLength(kMaxHostLength);
    place(EditHost, 140, 3, 150, 21);
    EditUsername = named(new QLineEdit(p), "EditUsername");
    EditUsername->setMaxLength(kMaxCredentialLength);
    place(EditUsername, 140, 30, 150, 21);
    EditPassword = named(new QLineEdit(p), "EditPassword");
    EditPassword->setMaxLength(kMaxCredentialLength);
    EditPassword->setEchoMode(QLineEdit::Password);
    place(EditPassword, 140, 57, 150, 21);
    btnHostAdd = named(new QPushButton(QStringLiteral("Add / update"), p), "btnHostAdd");
    btnHostAdd->setAutoDefault(true);
    place(btnHostAdd, 140, 89, 150, 23);
    setTabOrder(EditHost, EditUsername);
    setTabOrder(EditUsername, EditPassword);
    setTabOrder(EditPassword, btnHostAdd);

    PanelSeparatorR1 = named(new QWidget(PanelRight), "PanelSeparatorR1");
    PanelSeparatorR1->setFixedHeight(5);

    auto* lists = new PageControl(QSize(150, 25), PanelRight);
    PageControlHostList = named(lists, "PageControlHostList");
    lists->setFocusPolicy(Qt::NoFocus);
    lists->tabBar()->setFocusPolicy(Qt::NoFocus);
    tsHosts = lists->addPage(QStringLiteral("tsHosts"), QStringLiteral("ANPR KOVA device list"), kPageBorder);
    HostList1 = createListView(tsHosts, &FWorkspace->hosts(), QStringLiteral("HostList1"));
    HostList1->header()->resizeSection(0, 250);
    HostList1->header()->resizeSection(1, 100);
    HostList1->header()->resizeSection(2, 100);

    auto* right = new QVBoxLayout(PanelRight);
    right->setContentsMargins(5, 5, 5, 5);
    right->setSpacing(0);
    right->addWidget(PageControlEditHost);
    right->addWidget(PanelSeparatorR1);
    right->addWidget(PageControlHostList, 1);
}

void TFormMain::placePanels()
{
    // Side by side, each the full height of the client area; an odd pixel stays unused.
    const QWidget* client = centralWidget();
    const int h = client->height();
    PanelLeft->setGeometry(0, 0, FLeftWidth, h);
    PanelCenter->setGeometry(FLeftWidth, 0, kCenterWidth, h);
    PanelRight->setGeometry(FLeftWidth + kCenterWidth, 0, FRightWidth, h);
}
