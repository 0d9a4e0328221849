/*
 * Builds the right side of the window: a one-page tab with the device editor (host, user name,
 * password, an editable group box and "Add / update") above a second one-page tab with the device
 * list, and a colour legend under that, all stacked in one vertical layout. The list view is made
 * by part::addListView over the hosts model handed in; its columns are then sized, and the group
 * column is moved beside the user name. The button's click only leaves as addRequested, and the
 * editor's fields are filled through showDevice, setGroups and clearEditor. CenterPanel is the
 * narrow strip with ">>>" and "<" at fixed positions.
 */
#include "app/DevicePanel.h"

#include "app/ListViewBinder.h"
#include "app/PageControl.h"
#include "app/ShownListModel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>

using part::kPageBorder;
using part::named;
using part::place;

namespace {

constexpr int kMaxHostLength = 253 + 6;  // name, ":" and a port of up to five digits
// Also caps the name typed into the group box.
constexpr int kMaxCredentialLength = 128;
// Added to the editor's height and to the button's offset: 160 + 27 = 187 high, and the button
// sits at 89 + 27 = 116.
constexpr int kGroupRowHeight = 27;

// Four non-breaking spaces on a background of the colour, given as #rrggbb by QColor::name(), so
// the label's rich text shows a small coloured block.
QString swatch(const QColor& colour)
{
    return QStringLiteral("<span style=\"background-color:%1\">&nbsp;&nbsp;&nbsp;&nbsp;</span>").arg(colour.name());
}

}  // namespace

// Each mark gets two swatches, selected and paler unselected; the selected green is fixed, while
// the unfocused selection colour comes from the caller so the legend matches what the list draws
// without focus.
QString DeviceLegendText(const QColor& unfocusedSelection)
{
    return QStringLiteral("%1%2 selected &nbsp; %3%4 failed &nbsp; %5%6 holds a mix of lists &nbsp; (paler: not "
                          "selected)")
        .arg(swatch(QColor(100, 255, 100)), swatch(unfocusedSelection), swatch(ShownListModel::FailedColour(true)),
            swatch(ShownListModel::FailedColour(false)), swatch(ShownListModel::MixedColour(true)),
            swatch(ShownListModel::MixedColour(false)));
}

DevicePanel::DevicePanel(QWidget* parent, AccessListModel* hosts, const part::DelegateFactory& delegateFor)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelRight"));
    auto* edit = new PageControl(QSize(100, 25), this);
    PageControlEditHost = named(edit, "PageControlEditHost");
    // One row more than the three fields had: the group.
    edit->setFixedHeight(160 + kGroupRowHeight);
    tsEditHost = edit->addPage(QStringLiteral("tsEditHost"), QStringLiteral("ANPR KOVA"), kPageBorder);
    // The labels and fields below all sit on this page; their rows step by 27 (6, 33, 60, 87), the
    // same as kGroupRowHeight.
    QWidget* p = tsEditHost;
    LabelHost = part::label(p, "LabelHost", QStringLiteral("hostname / ip-address"));
    place(LabelHost, 3, 6);
    LabelUsername = part::label(p, "LabelUsername", QStringLiteral("username"));
    place(LabelUsername, 3, 33);
    LabelPassword = part::label(p, "LabelPassword", QStringLiteral("password"));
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
    LabelGroup = part::label(p, "LabelGroup", QStringLiteral("group"));
    place(LabelGroup, 3, 87);
    // The groups there are to choose from; a name typed in makes a new group.
    EditGroup = named(new QComboBox(p), "EditGroup");
    EditGroup->setEditable(true);
    // NoInsert: a name typed and confirmed with Enter is not added to the choices, which stay as
    // setGroups last set them.
    EditGroup->setInsertPolicy(QComboBox::NoInsert);
    EditGroup->lineEdit()->setMaxLength(kMaxCredentialLength);
    // The empty text, shown as "(none)", stands for no group.
    EditGroup->lineEdit()->setPlaceholderText(QStringLiteral("(none)"));
    EditGroup->setToolTip(QStringLiteral("The camera group: its cameras receive the group's lists on top of those of "
                                         "all cameras. Type a new name to make a group; empty: no group."));
    place(EditGroup, 140, 84, 150, 21);
    LabelGroup->setBuddy(EditGroup);
    btnHostAdd = named(new QPushButton(QStringLiteral("Add / update"), p), "btnHostAdd");
    btnHostAdd->setAutoDefault(true);
    place(btnHostAdd, 140, 89 + kGroupRowHeight, 150, 23);
    setTabOrder(EditHost, EditUsername);
    setTabOrder(EditUsername, EditPassword);
    setTabOrder(EditPassword, EditGroup);
    setTabOrder(EditGroup, btnHostAdd);

    PanelSeparatorR1 = named(new QWidget(this), "PanelSeparatorR1");
    PanelSeparatorR1->setFixedHeight(5);

    auto* lists = new PageControl(QSize(150, 25), this);
    PageControlHostList = named(lists, "PageControlHostList");
    // Neither the tab control nor its tab bar takes focus, so clicking the tab leaves the focus
    // where it was.
    lists->setFocusPolicy(Qt::NoFocus);
    lists->tabBar()->setFocusPolicy(Qt::NoFocus);
    tsHosts = lists->addPage(QStringLiteral("tsHosts"), QStringLiteral("ANPR KOVA device list"), kPageBorder);
    m_binder = part::addListView(tsHosts, hosts, QStringLiteral("HostList1"), delegateFor);
    HostList1 = m_binder->view();
    // Columns 0 to 2 get 250, 100 and 100 pixels, the last result 300.
    HostList1->header()->resizeSection(0, 250);
    HostList1->header()->resizeSection(1, 100);
    HostList1->header()->resizeSection(2, 100);
    HostList1->header()->resizeSection(ShownListModel::kLastResultColumn, 300);
    // The group beside the user name, before the last result.
    HostList1->header()->resizeSection(ShownListModel::kGroupColumn, kGroupColumnWidth);
    HostList1->header()->moveSection(
        HostList1->header()->visualIndex(ShownListModel::kGroupColumn), ShownListModel::kLastResultColumn);
    lblDeviceLegend = named(new QLabel(this), "lblDeviceLegend");
    lblDeviceLegend->setWordWrap(true);
    // Without the focus the list draws its selection in the inactive selection colour.
    lblDeviceLegend->setText(DeviceLegendText(HostList1->palette().color(QPalette::Inactive, QPalette::Highlight)));
    lblDeviceLegend->setToolTip(QStringLiteral("A failed device stays marked until its next send or receive; a "
                                               "camera holding a mix of lists until a full send or restore."));

    // The editor page and the separator keep their heights; only the list page stretches (factor
    // 1), with the legend below it.
    auto* right = new QVBoxLayout(this);
    right->setContentsMargins(5, 5, 5, 5);
    right->setSpacing(0);
    right->addWidget(PageControlEditHost);
    right->addWidget(PanelSeparatorR1);
    right->addWidget(PageControlHostList, 1);
    right->addWidget(lblDeviceLegend);

    // Signal to signal: the click is passed on as addRequested, with nothing done here.
    connect(btnHostAdd, &QPushButton::clicked, this, &DevicePanel::addRequested);
}

void DevicePanel::setGroups(const QStringList& groups)
{
    // What is typed stays: the list of choices changes under it.
    const QString typed = EditGroup->currentText();
    EditGroup->clear();
    // An empty first choice lets the group be cleared from the drop-down; the names follow in the
    // order given.
    EditGroup->addItem(QString());
    EditGroup->addItems(groups);
    // Set again after the items, because clear() on an editable box empties its text too.
    EditGroup->setCurrentText(typed);
}

void DevicePanel::showDevice(const QString& host, const QString& username, const QString& group)
{
    EditHost->setText(host);
    EditUsername->setText(username);
    // On an editable box this sets the text even for a name that is not among the choices.
    EditGroup->setCurrentText(group);
    // The stored password never goes back into the edit.
    EditPassword->clear();
}

void DevicePanel::clearEditor()
{
    EditHost->clear();
    EditUsername->clear();
    EditPassword->clear();
    // The text is emptied rather than the box cleared, so the choices from setGroups stay.
    EditGroup->setCurrentText(QString());
}

// The US English locale groups digits whatever the system locale: 1234 devices give "ANPR KOVA
// device list (1,234)".
void DevicePanel::setDeviceCount(int count)
{
    PageControlHostList->setTabText(0,
        QStringLiteral("ANPR KOVA device list (%1)")
            .arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(count)));
}

CenterPanel::CenterPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelCenter"));
    PanelCenterTop = named(new QWidget(this), "PanelCenterTop");
    PanelCenterTop->setGeometry(0, 0, kWidth, 200);
    // Aligned to the top below the spacer, with a margin of 3 on every side.
    btnSend = named(new QPushButton(QStringLiteral(">>>"), this), "btnSend");
    btnSend->setToolTip(QStringLiteral("Send all lists to selected device(s)"));
    // With kWidth 50 and buttons 44 wide at x 3, the margin is 3 on both sides; ">>>" starts at
    // 200 + 3 = 203, and "<" at 203 + 75 + 6 = 284.
    btnSend->setGeometry(3, 203, 44, 75);
    btnSend->setAutoDefault(true);
    btnReceive = named(new QPushButton(QStringLiteral("<"), this), "btnReceive");
    btnReceive->setToolTip(QStringLiteral("Receive all lists from selected device"));
    btnReceive->setGeometry(3, 284, 44, 75);
    btnReceive->setAutoDefault(true);
}
