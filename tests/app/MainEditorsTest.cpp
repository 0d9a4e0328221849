// The plate and device editors as a new operator meets them: weekdays of a period, long host
// names and passwords, a device typed without its password, the row the editor shows, and
// what a refused value tells.
#include "MainWindowFixture.h"

#include "lists/EntryRules.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTreeView>

namespace {

// Replaces the view's whole selection with the row of index. ClearAndSelect drops any earlier
// selection, and Rows covers every column. The editor loads the entry from this selection change,
// so each test that calls it sees that entry's values in the edits.
void selectOnly(QTreeView* view, const QModelIndex& index)
{
    view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Builds a seven-character string in the order Monday to Sunday, '1' for a ticked box and '0' for
// a clear one. It uses the same order as the mask in a period string, so Monday to Friday ticked
// gives "1111100", the mask of the WORK1 entry below.
QString boxesText(const TFormMain& w)
{
    QString out;
    for (const QCheckBox* box : {w.PageControlEditPlate->PanelDateTime->chkMon,
             w.PageControlEditPlate->PanelDateTime->chkTue, w.PageControlEditPlate->PanelDateTime->chkWed,
             w.PageControlEditPlate->PanelDateTime->chkThu, w.PageControlEditPlate->PanelDateTime->chkFri,
             w.PageControlEditPlate->PanelDateTime->chkSat, w.PageControlEditPlate->PanelDateTime->chkSun})
        out += box->isChecked() ? u'1' : u'0';
    return out;
}

}  // namespace

TEST_F(MainWindowTest, WeekdayBoxesKeepAnEntrysDaysWhenItIsSavedAgain)
{
    TFormMain& w = open();
    const QStringList names{"chkMon", "chkTue", "chkWed", "chkThu", "chkFri", "chkSat", "chkSun"};
    const QStringList captions{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // Each box is looked up by object name and checked for its caption. window() must be the main
    // form, so the boxes sit inside the main window rather than in a separate top-level window.
    for (int d = 0; d < 7; ++d) {
        auto* box = w.findChild<QCheckBox*>(names[d]);
        ASSERT_NE(box, nullptr) << d;
        EXPECT_EQ(box->text(), captions[d]);
        EXPECT_EQ(box->window(), &w);
    }
    EXPECT_EQ(boxesText(w), "1111111") << "a new entry holds on every day";

    // Page 1 is the white list, so the second editor (EditPlate2, btnAdd2Click) applies to it.
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    AccessListModel& white = list(1);
    // A period reads date range, a semicolon, a time range, then the weekday mask in brackets,
    // Monday first.
    white.append(QStringLiteral("WORK1"), QStringLiteral("20240101-20241231;08:00-17:00(1111100)"));
    // An empty period is an entry that is valid always; row 1 below checks that it shows all seven
    // boxes ticked.
    white.append(QStringLiteral("ALWAYS1"), QString());
    white.append(QStringLiteral("WEEKEND"), QStringLiteral("20240101-20241231;00:00-23:59(0000011)"));

    // Selecting row 0 loads its period into the editor, so the boxes take its mask.
    selectOnly(w.PlateLists->WhiteList1, white.index(0, 0));
    EXPECT_EQ(boxesText(w), "1111100");
    // Saving with that row selected updates the entry in place. The count stays at 3, and the
    // unchanged boxes write back the same mask.
    w.Plates->btnAdd2Click();
    ASSERT_EQ(white.count(), 3);
    EXPECT_EQ(white.cell(0, 2), QStringLiteral("20240101-20241231;08:00-17:00(1111100)"));

    // A box the operator changes changes the mask, and only that day.
    white.deselectAll();
    // The row is selected again after deselectAll, so the editor reloads the entry before a box is
    // changed.
    selectOnly(w.PlateLists->WhiteList1, white.index(0, 0));
    // Clearing Wednesday changes only the third character of the mask: 1111100 becomes 1101100.
    w.PageControlEditPlate->PanelDateTime->chkWed->setChecked(false);
    w.Plates->btnAdd2Click();
    EXPECT_EQ(white.cell(0, 2), QStringLiteral("20240101-20241231;08:00-17:00(1101100)"));

    selectOnly(w.PlateLists->WhiteList1, white.index(2, 0));
    EXPECT_EQ(boxesText(w), "0000011");
    selectOnly(w.PlateLists->WhiteList1, white.index(1, 0));
    EXPECT_EQ(boxesText(w), "1111111") << "an entry valid always holds on every day";

    // The boxes are part of the period: shown with it, and tabbed through before the button.
    w.PageControlEditPlate->chkAlways->setChecked(false);
    // The boxes must be visible within the plate tab page once the always box is cleared.
    EXPECT_TRUE(w.PageControlEditPlate->PanelDateTime->chkMon->isVisibleTo(w.PageControlEditPlate->tsEditPlateList));
    const QList<QWidget*> order{w.PageControlEditPlate->PanelDateTime->EditTime2,
        w.PageControlEditPlate->PanelDateTime->chkMon, w.PageControlEditPlate->PanelDateTime->chkTue,
        w.PageControlEditPlate->PanelDateTime->chkWed, w.PageControlEditPlate->PanelDateTime->chkThu,
        w.PageControlEditPlate->PanelDateTime->chkFri, w.PageControlEditPlate->PanelDateTime->chkSat,
        w.PageControlEditPlate->PanelDateTime->chkSun, w.PageControlEditPlate->btnAdd2};
    // The walk starts at the second time picker and must reach each listed widget in turn.
    QWidget* at = w.PageControlEditPlate->PanelDateTime->EditTime2;
    for (int i = 1; i < order.size(); ++i) {
        // The pickers' own edit sits between them and the next control.
        do
            at = at->nextInFocusChain();
        while (at != order[i] && !order.contains(at) && at != w.PageControlEditPlate->EditPlate2);
        EXPECT_EQ(at, order[i]) << i;
    }
}

TEST_F(MainWindowTest, DeviceEditsTakeLongHostNamesAndCredentials)
{
    TFormMain& w = open();
    // Three labels of 63 characters and one of 61, joined by three dots, give 253 characters.
    const QString dnsName = QString(63, u'a') + u'.' + QString(63, u'b') + u'.' + QString(63, u'c') + u'.'
        + QString(61, u'd');  // 253 characters
    ASSERT_EQ(dnsName.size(), 253);
    struct Case {
        QString host;
        QString user;
        QString password;
    };
    // The cases are an IPv4 address with a port, the long name with 128-character credentials, and
    // the long name with a port appended, 259 characters in all.
    const Case cases[] = {
        {QStringLiteral("192.168.100.200:8080"), QStringLiteral("admin"), QStringLiteral("sixteen-chars-pw")},
        {dnsName, QString(128, u'u'), QString(128, u'p')},
        {dnsName + QStringLiteral(":65535"), QStringLiteral("operator"), QStringLiteral("pw")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        w.PanelRight->EditHost->setText(c.host);
        w.PanelRight->EditUsername->setText(c.user);
        w.PanelRight->EditPassword->setText(c.password);
        EXPECT_EQ(w.PanelRight->EditHost->text(), c.host);
        EXPECT_EQ(w.PanelRight->EditUsername->text(), c.user);
        // Only the length of the password edit is compared.
        EXPECT_EQ(w.PanelRight->EditPassword->text().size(), c.password.size());
        w.Devices->btnHostAddClick();
        // The device list is searched by host in column 0, so each added host must land in some
        // row.
        const int row = hosts().findItem(c.host, 0);
        ASSERT_GE(row, 0);
        EXPECT_EQ(hosts().cell(row, 1), c.user);
        // A plain boolean check is used here, so a failure does not print the stored password the
        // way EXPECT_EQ would print both values.
        EXPECT_TRUE(hosts().cell(row, 2) == c.password);
    }
    // Both limits are 128, the exact length of the longest credentials in the cases above.
    EXPECT_EQ(w.PanelRight->EditUsername->maxLength(), 128);
    EXPECT_EQ(w.PanelRight->EditPassword->maxLength(), 128);
}

TEST_F(MainWindowTest, AMissingDeviceFieldKeepsWhatWasTypedAndGetsTheFocus)
{
    struct Case {
        const char* host;
        const char* user;
        const char* password;
        const char* focus;
    };
    // Each case leaves one field empty. The last column names the edit that must hold the focus
    // after the refused add.
    const Case cases[] = {
        {"cam1", "admin", "", "EditPassword"},
        {"cam1", "", "secret", "EditUsername"},
        {"", "admin", "secret", "EditHost"},
    };
    TFormMain& w = open();
    // The window is shown and made active, so focus moves take effect and
    // QApplication::focusWidget reports them.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        // Each refused add must leave the list empty, so every case starts from the same state.
        ASSERT_EQ(hosts().count(), 0);
        w.PanelRight->EditHost->setText(QString::fromLatin1(c.host));
        w.PanelRight->EditUsername->setText(QString::fromLatin1(c.user));
        w.PanelRight->EditPassword->setText(QString::fromLatin1(c.password));
        // The focus is put on another control first, so the focus found afterwards was placed
        // there by the add.
        w.PanelCenter->btnSend->setFocus();
        // The button is clicked rather than its handler being called, so the add runs through the
        // button's signal.
        w.PanelRight->btnHostAdd->click();
        EXPECT_EQ(hosts().count(), 0);
        EXPECT_EQ(w.PanelRight->EditHost->text(), QString::fromLatin1(c.host));
        EXPECT_EQ(w.PanelRight->EditUsername->text(), QString::fromLatin1(c.user));
        EXPECT_EQ(w.PanelRight->EditPassword->text(), QString::fromLatin1(c.password));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus));
    }
}

TEST_F(MainWindowTest, TheDeviceEditorShowsTheClickedDevice)
{
    TFormMain& w = open();
    addHost(QStringLiteral("127.0.0.1:18491"), QStringLiteral("u1"));
    addHost(QStringLiteral("127.0.0.1:18492"), QStringLiteral("u2"));
    addHost(QStringLiteral("127.0.0.1:18493"), QStringLiteral("u3"));
    // All three devices are selected before the window is shown; the first click below must reduce
    // this to one.
    w.Devices->SelectAllHosts();
    w.show();
    w.activateWindow();
    // The window must be exposed so visualRect returns real geometry for the mouse clicks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(hosts().selectedCount(), 3);

    // Every device selected, the middle one clicked: the others are deselected after it.
    QTest::mouseClick(w.PanelRight->HostList1->viewport(), Qt::LeftButton, Qt::NoModifier,
        w.PanelRight->HostList1->visualRect(hosts().index(1, 0)).center());
    EXPECT_EQ(hosts().selectedRows(), std::vector<int>{1});
    EXPECT_EQ(w.PanelRight->EditHost->text(), QStringLiteral("127.0.0.1:18492"));
    EXPECT_EQ(w.PanelRight->EditUsername->text(), QStringLiteral("u2"));

    // A Ctrl+click adds the first; the editor follows the click.
    QTest::mouseClick(w.PanelRight->HostList1->viewport(), Qt::LeftButton, Qt::ControlModifier,
        w.PanelRight->HostList1->visualRect(hosts().index(0, 0)).center());
    // After a Ctrl+click the editor shows the row that was clicked, row 0, whatever else stays
    // selected.
    EXPECT_EQ(w.PanelRight->EditHost->text(), QStringLiteral("127.0.0.1:18491"));

    // The keyboard moves the current row; the editor follows it.
    w.PanelRight->HostList1->setFocus();
    // Down moves the current row from 0 to 1, and the editor follows the current row rather than
    // the click.
    QTest::keyClick(w.PanelRight->HostList1, Qt::Key_Down);
    EXPECT_EQ(w.PanelRight->HostList1->currentIndex().row(), 1);
    EXPECT_EQ(w.PanelRight->EditHost->text(), QStringLiteral("127.0.0.1:18492"));
}

TEST_F(MainWindowTest, ThePlateEditorShowsTheClickedRow)
{
    TFormMain& w = open();
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    AccessListModel& white = list(1);
    for (const char* p : {"AA11", "BB22", "CC33"})
        white.append(QString::fromLatin1(p), QString());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Every row is selected first, so the plain click must leave row 1 (BB22) as the only selected
    // row.
    white.selectAll();
    QTest::mouseClick(w.PlateLists->WhiteList1->viewport(), Qt::LeftButton, Qt::NoModifier,
        w.PlateLists->WhiteList1->visualRect(w.PlateLists->WhiteList1->model()->index(1, 0)).center());
    EXPECT_EQ(white.selectedRows(), std::vector<int>{1});
    EXPECT_EQ(w.PageControlEditPlate->EditPlate2->text(), QStringLiteral("BB22"));
}

TEST_F(MainWindowTest, ARefusedValueSaysWhatIsAllowed)
{
    struct Case {
        int page;
        const char* plate;
        const char* number;
        QString message;
    };
    // Page 0 is the Wiegand list, which takes a plate and a number; page 1 takes a plate only. "0"
    // is below the allowed range and "12x" is not a number. "--" fails the plate rule even with a
    // valid number.
    const Case cases[] = {
        {0, "AB12", "0", EntryRules::WiegandRuleText()},
        {0, "AB12", "12x", EntryRules::WiegandRuleText()},
        {0, "--", "5", EntryRules::PlateRuleText()},
        {1, "..", "", EntryRules::PlateRuleText()},
    };
    // The rule text is pinned word for word, so the cases compare against a known message.
    EXPECT_EQ(EntryRules::WiegandRuleText(),
        QStringLiteral("The Wiegand id-number must be a whole number from 1 to 9223372036854775807, or hexadecimal as "
                       "$1F or 0x1F"));
    TFormMain& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plate);
        w.PlateLists->PageControlPlateList->setCurrentIndex(c.page);
        // UpdateUI runs after the page switch, so the editor for that page is the one in use.
        w.UpdateUI();
        // The status bar is cleared first, so each case sees only its own message.
        w.StatusBar1->clearMessage();
        if (c.page == 0) {
            w.PageControlEditPlate->EditPlate->setText(QString::fromLatin1(c.plate));
            w.PageControlEditPlate->EditNumber->setText(QString::fromLatin1(c.number));
            w.Plates->btnAddClick();
        } else {
            w.PageControlEditPlate->EditPlate2->setText(QString::fromLatin1(c.plate));
            w.Plates->btnAdd2Click();
        }
        // A refused value never reaches the list.
        EXPECT_EQ(list(c.page).count(), 0);
        EXPECT_EQ(w.StatusBar1->currentMessage(), c.message);
    }
    // An accepted entry takes the old complaint away.
    w.PlateLists->PageControlPlateList->setCurrentIndex(0);
    w.UpdateUI();
    w.PageControlEditPlate->EditPlate->setText(QStringLiteral("AB12"));
    // "$1F" is one of the hexadecimal forms the Wiegand rule text allows.
    w.PageControlEditPlate->EditNumber->setText(QStringLiteral("$1F"));
    w.Plates->btnAddClick();
    EXPECT_EQ(list(0).count(), 1);
    // The accepted add must clear the message left by the last refused case.
    EXPECT_TRUE(w.StatusBar1->currentMessage().isEmpty());
}
