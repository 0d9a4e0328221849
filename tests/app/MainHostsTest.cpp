/*
 * Drives the device list on the window's right panel through the main-window fixture: adding or
 * updating a device from the host, user and password edits, selection and failure marks, clearing
 * with a prompt, opening in a browser, how marked rows are painted, undo of an update and keeping
 * the password out of sight. Each test opens the window, fills the hosts model with addHost, then
 * acts through buttons, actions, the view's selection model or mouse clicks. It reads back the
 * model, the edits, the prompts recorder and grabbed viewport pixels. Marks are set straight on
 * the model, and in the painting tests 1 is drawn red and 0 green.
 */
#include "MainWindowFixture.h"

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QUrl>

TEST_F(MainWindowTest, AddingCam1UpdatesCam1)
{
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"), QStringLiteral("olduser"), QStringLiteral("oldpw"));
    w.PanelRight->EditHost->setText(QStringLiteral("CAM1"));
    w.PanelRight->EditUsername->setText(QStringLiteral("newuser"));
    w.PanelRight->EditPassword->setText(QStringLiteral("newpw"));
    // Hosts match case-insensitively: "CAM1" updates cam1, keeping the stored name "cam1" and
    // taking the new user and password, and a successful add clears all three edits.
    w.PanelRight->btnHostAdd->click();
    ASSERT_EQ(hosts().count(), 1);
    EXPECT_EQ(hosts().cell(0, 0), QStringLiteral("cam1"));
    EXPECT_EQ(hosts().cell(0, 1), QStringLiteral("newuser"));
    // Compared with == rather than EXPECT_EQ so a failure does not print the password.
    EXPECT_TRUE(hosts().cell(0, 2) == QStringLiteral("newpw"));
    EXPECT_TRUE(w.PanelRight->EditHost->text().isEmpty());
    EXPECT_TRUE(w.PanelRight->EditUsername->text().isEmpty());
    EXPECT_TRUE(w.PanelRight->EditPassword->text().isEmpty());
}

TEST_F(MainWindowTest, AddingANewDeviceKeepsTheOthersSelected)
{
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"));
    addHost(QStringLiteral("cam2"));
    w.PanelRight->EditHost->setText(QStringLiteral("cam3"));
    w.PanelRight->EditUsername->setText(QStringLiteral("admin"));
    w.PanelRight->EditPassword->setText(QStringLiteral("secret"));
    w.Devices->btnHostAddClick();
    // The new device is added selected and the two existing selections stay, 3 of 3.
    EXPECT_EQ(hosts().count(), 3);
    EXPECT_EQ(hosts().selectedCount(), 3);
    // Checked on the view's selection model too, not only on the model's own flags.
    EXPECT_EQ(w.PanelRight->HostList1->selectionModel()->selectedRows().size(), 3);
}

TEST_F(MainWindowTest, AddingWithAnEmptyPasswordChangesNothingNotEvenTheMarks)
{
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"));
    addHost(QStringLiteral("cam2"));
    hosts().setMark(0, 1);
    hosts().setMark(1, 1);
    w.PanelRight->EditHost->setText(QStringLiteral("cam3"));
    w.PanelRight->EditUsername->setText(QStringLiteral("admin"));
    // Without a password nothing is added and the edits keep their text, so the entry can be
    // completed; no prompt is shown.
    w.Devices->btnHostAddClick();
    EXPECT_EQ(hosts().count(), 2);
    EXPECT_EQ(w.PanelRight->EditHost->text(), QStringLiteral("cam3"));
    EXPECT_EQ(w.PanelRight->EditUsername->text(), QStringLiteral("admin"));
    // The failure marks go with the devices' next send or receive only.
    EXPECT_EQ(hosts().mark(0), 1);
    EXPECT_EQ(hosts().mark(1), 1);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(MainWindowTest, NeitherSelectingAMarkedDeviceNorSelectAllClearsItsMark)
{
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"), QStringLiteral("u1"), QStringLiteral("pw1"));
    addHost(QStringLiteral("cam2"), QStringLiteral("u2"), QStringLiteral("pw2"));
    hosts().deselectAll();
    hosts().setMark(0, 1);
    hosts().setMark(1, 1);

    // Select all changes selection only; marks of 1 stay.
    w.Devices->mnuHostSelectAllClick();
    EXPECT_EQ(hosts().selectedCount(), 2);
    EXPECT_EQ(hosts().mark(0), 1);
    EXPECT_EQ(hosts().mark(1), 1);

    // A click on cam2 deselects cam1 and keeps cam2: both rows changed... cam1 only.
    w.PanelRight->HostList1->selectionModel()->select(
        hosts().index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(hosts().mark(0), 1);
    EXPECT_EQ(hosts().mark(1), 1);
    EXPECT_EQ(hosts().selectedCount(), 1);
    // The edits show the row that changed, never its password.
    EXPECT_EQ(w.PanelRight->EditHost->text(), QStringLiteral("cam1"));
    EXPECT_EQ(w.PanelRight->EditUsername->text(), QStringLiteral("u1"));
    EXPECT_TRUE(w.PanelRight->EditPassword->text().isEmpty());

    w.PanelRight->HostList1->selectionModel()->select(
        hosts().index(1, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    // Deselecting cam2 changes cam2's row, so the edits now show cam2, and its mark still stays.
    EXPECT_EQ(hosts().mark(1), 1);
    EXPECT_EQ(w.PanelRight->EditHost->text(), QStringLiteral("cam2"));
}

TEST_F(MainWindowTest, DeleteAllDevicesAsksFirst)
{
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"));
    w.UpdateUI();
    prompts.answer = false;
    // Answered no: the prompt is shown once and the device stays.
    w.Actions->mnuHostClear->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Clear ANPR KOVA device list ?"));
    EXPECT_EQ(hosts().count(), 1);
    prompts.answer = true;
    w.Actions->mnuHostClear->trigger();
    EXPECT_EQ(hosts().count(), 0);
    // With the list empty the clear action is disabled.
    EXPECT_FALSE(w.Actions->mnuHostClear->isEnabled());
}

TEST_F(MainWindowTest, OpenInBrowserUsesTheStoredHostText)
{
    TFormMain& w = open();
    addHost(QStringLiteral("192.168.1.20:8080"));
    w.UpdateUI();
    ASSERT_TRUE(w.Actions->mnuHostBrowse->isEnabled());
    QUrl opened;
    w.Devices->openUrlHook = [&](const QUrl& url) { opened = url; };
    w.Actions->mnuHostBrowse->trigger();
    EXPECT_EQ(opened.toString(), QStringLiteral("http://192.168.1.20:8080"));
}

TEST_F(MainWindowTest, AFailedDeviceIsDrawnRedAndPalerRedWhenNotSelected)
{
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"));
    addHost(QStringLiteral("cam2"));
    hosts().deselectAll();
    hosts().setSelected(0, true);
    hosts().setSelected(1, true);
    // Row 1 is selected then deselected, so only row 0 stays selected, each with mark 1.
    hosts().setSelected(1, false);
    hosts().setMark(0, 1);
    hosts().setMark(1, 1);
    w.show();
    w.activateWindow();
    w.PanelRight->HostList1->setFocus();
    QApplication::processEvents();
    // The colours checked below are those drawn while the list has the focus.
    ASSERT_TRUE(w.PanelRight->HostList1->hasFocus());

    const QImage image = w.PanelRight->HostList1->viewport()->grab().toImage();
    const QRect first = w.PanelRight->HostList1->visualRect(hosts().index(0, 0));
    const QRect second = w.PanelRight->HostList1->visualRect(hosts().index(1, 0));
    // Right of the host name text, inside the host name column.
    const int x = first.right() - 4;
    // The sample is 4 pixels inside the first column's right edge; requiring more than 100 keeps
    // it to the right of the host name text.
    ASSERT_GT(x, 100);
    EXPECT_EQ(QColor(image.pixel(x, first.center().y())), QColor(255, 100, 100));
    // Mark 1 selected draws (255, 100, 100), mark 1 unselected the paler (255, 205, 205).
    EXPECT_EQ(QColor(image.pixel(x, second.center().y())), QColor(255, 205, 205));

    hosts().setMark(0, 0);
    const QImage green = w.PanelRight->HostList1->viewport()->grab().toImage();
    // Mark 0 on the selected row draws (100, 255, 100).
    EXPECT_EQ(QColor(green.pixel(x, first.center().y())), QColor(100, 255, 100));
}

TEST_F(MainWindowTest, FailedDevicesStayRedWhenTheDeviceListLosesTheFocus)
{
    // After a send the focus is on the send button: the failed selected device must still show.
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"));
    addHost(QStringLiteral("cam2"));
    hosts().selectAll();
    hosts().setMark(0, 1);
    // cam2 is selected with mark 0, so without the focus it shows the ordinary inactive highlight
    // while cam1 stays red.
    hosts().setMark(1, 0);
    w.show();
    w.activateWindow();
    w.PageControlEditPlate->EditPlate->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(w.PanelRight->HostList1->hasFocus());

    const QImage image = w.PanelRight->HostList1->viewport()->grab().toImage();
    const QRect first = w.PanelRight->HostList1->visualRect(hosts().index(0, 0));
    const QRect second = w.PanelRight->HostList1->visualRect(hosts().index(1, 0));
    const int x = first.right() - 4;
    EXPECT_EQ(QColor(image.pixel(x, first.center().y())), QColor(255, 100, 100));
    EXPECT_EQ(QColor(image.pixel(x, second.center().y())),
        w.PanelRight->HostList1->palette().color(QPalette::Inactive, QPalette::Highlight))
        << "an ordinary selection shows in the inactive-selection colour without the focus";
}

TEST_F(MainWindowTest, UndoOfAnUpdatedDevicePutsUserNameAndPasswordBackInTheirOwnFields)
{
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"), QStringLiteral("olduser"), QStringLiteral("oldpw"));
    // "CAM1" updates cam1 rather than adding, and the whole update is one undo step, "Add or
    // update device".
    addHost(QStringLiteral("CAM1"), QStringLiteral("newuser"), QStringLiteral("newpw"));
    ASSERT_EQ(hosts().count(), 1);
    ASSERT_EQ(w.Actions->mnuUndo->text(), QStringLiteral("Undo Add or update device"));

    // Compared without printing: were the two swapped, the user-name column would hold a password.
    w.Actions->mnuUndo->trigger();
    EXPECT_TRUE(hosts().cell(0, 1) == QStringLiteral("olduser"));
    EXPECT_TRUE(hosts().cell(0, 2) == QStringLiteral("oldpw"));
    w.Actions->mnuRedo->trigger();
    EXPECT_TRUE(hosts().cell(0, 1) == QStringLiteral("newuser"));
    EXPECT_TRUE(hosts().cell(0, 2) == QStringLiteral("newpw"));

    // Only the password changed: undo leaves the user name as it is.
    addHost(QStringLiteral("cam1"), QStringLiteral("newuser"), QStringLiteral("thirdpw"));
    w.Actions->mnuUndo->trigger();
    EXPECT_TRUE(hosts().cell(0, 1) == QStringLiteral("newuser"));
    EXPECT_TRUE(hosts().cell(0, 2) == QStringLiteral("newpw"));
}

TEST_F(MainWindowTest, ThePasswordIsNeverShown)
{
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"), QStringLiteral("admin"), QStringLiteral("s3cret"));
    for (int c = 0; c < 3; ++c)
        EXPECT_NE(hosts().data(hosts().index(0, c)).toString(), QStringLiteral("s3cret"));
    // The third column shows twelve asterisks for a six-character password, so the mask does not
    // reveal the length.
    EXPECT_EQ(hosts().data(hosts().index(0, 2)).toString(), QStringLiteral("************"));
    hosts().deselectAll();
    hosts().setSelected(0, true);
    // Selecting the row fills the edits but leaves the password empty, in password echo mode.
    EXPECT_TRUE(w.PanelRight->EditPassword->text().isEmpty());
    EXPECT_EQ(w.PanelRight->EditPassword->echoMode(), QLineEdit::Password);
}

TEST_F(MainWindowTest, AClickIntoEmptySpaceOfTheDeviceListSelectsAllAgain)
{
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"));
    addHost(QStringLiteral("cam2"));
    hosts().deselectAll();
    hosts().setSelected(0, true);
    hosts().setMark(1, 1);
    w.show();
    QApplication::processEvents();
    // 20 pixels in and 10 above the bottom of the viewport lies below the two rows, which indexAt
    // confirms.
    const QPoint empty(20, w.PanelRight->HostList1->viewport()->height() - 10);
    ASSERT_FALSE(w.PanelRight->HostList1->indexAt(empty).isValid());
    QTest::mouseClick(w.PanelRight->HostList1->viewport(), Qt::LeftButton, Qt::NoModifier, empty);
    EXPECT_EQ(hosts().selectedCount(), 2);
    EXPECT_TRUE(w.PanelRight->EditHost->text().isEmpty());
    // Selecting all leaves cam2's mark, as it only adds cam1 to the selection and clears the
    // edits.
    EXPECT_EQ(hosts().mark(1), 1);  // cam2's own selection never changed

    // A click on a selected row keeps only that row; the edits show the row that was clicked,
    // not the one that was deselected.
    QTest::mouseClick(w.PanelRight->HostList1->viewport(), Qt::LeftButton, Qt::NoModifier,
        w.PanelRight->HostList1->visualRect(hosts().index(1, 0)).center());
    EXPECT_EQ(hosts().selectedRows(), std::vector<int>{1});
    EXPECT_EQ(w.PanelRight->EditHost->text(), QStringLiteral("cam2"));
    // With one device selected, receive is enabled.
    EXPECT_TRUE(w.PanelCenter->btnReceive->isEnabled());
}
