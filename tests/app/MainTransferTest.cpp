// Send and receive from the main window against emulated cameras on loopback.

#include "DeviceEmulator.h"
#include "MainWindowFixture.h"
#include "app/TransferDialog.h"
#include "common/DeadPort.h"

#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <thread>

namespace {

// Before each test, starts one emulated camera whose user admin and password pw the hosts added by
// the tests log in with; the ASSERT in SetUp stops the test if the camera cannot start.
class TransferWindowTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        EmulatorConfig c;
        c.username = "admin";
        c.password = "pw";
        camera.setConfig(c);
        ASSERT_TRUE(camera.start());
    }
    // The camera's address as addHost takes it.
    QString cameraHost() const { return QString::fromStdString(camera.hostText()); }

    DeviceEmulator camera;
};

TEST_F(TransferWindowTest, SendMarksTheUnreachableDeviceAndSummarises)
{
    // An address where nothing answers, so logins to it are refused.
    DeadPort dead;
    TFormMain& w = open();
    w.Plates->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("7"), false);
    w.Plates->AddOrUpdatePlate(&list(1), QStringLiteral("WH1"), QString(), false);
    addHost(dead.host());
    addHost(cameraHost());
    // Both added rows count as selected, so the send goes to both.
    ASSERT_EQ(hosts().selectedCount(), 2);

    w.Transfers->btnSendClick();

    // One error during the run for the failed device, then the summary, which is an error because
    // one device failed.
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].kind, "error");
    EXPECT_EQ(prompts.shown[0].text,
        QStringLiteral("Error: %1 - failed to login admin: nothing answers at that address (connection refused)")
            .arg(dead.host()));
    EXPECT_EQ(prompts.shown[1].kind, "error");
    EXPECT_EQ(prompts.shown[1].text,
        QStringLiteral("Failed to send to:\r\r+ %1 - failed to login admin: nothing answers at that address "
                       "(connection refused)\r\r\rAll lists successfully sent to :\r\r+ %2\r")
            .arg(dead.host(), cameraHost()));
    // The failed row is marked 1 and the served row 0.
    EXPECT_EQ(hosts().mark(0), 1);
    EXPECT_EQ(hosts().mark(1), 0);
    // The Wiegand entry goes up as plate$code with a CRLF end, from the plate "AB12" and code "7".
    EXPECT_EQ(camera.list("wiegandlist.txt"), "AB12$7\r\n");
    EXPECT_EQ(camera.list("white.txt"), "WH1\r\n");
    // The override cursor is gone once the send has finished.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TransferWindowTest, SendGoesOnlyToTheSelectedRowsAndMarksThoseRows)
{
    // Rows: a deselected camera, a selected one, another deselected one between the selected
    // rows, and a selected unreachable device last.
    DeviceEmulator first(camera.config());
    DeviceEmulator middle(camera.config());
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(middle.start());
    // Preset lists let the test see any upload, since a send would replace them.
    first.setList("white.txt", "KEEP1\r\n");
    middle.setList("white.txt", "KEEP2\r\n");
    DeadPort dead;
    TFormMain& w = open();
    w.Plates->AddOrUpdatePlate(&list(1), QStringLiteral("WH1"), QString(), false);
    addHost(QString::fromStdString(first.hostText()));
    addHost(cameraHost());
    addHost(QString::fromStdString(middle.hostText()));
    addHost(dead.host());
    hosts().setSelected(0, false);
    hosts().setSelected(2, false);
    ASSERT_EQ(hosts().selectedRows(), (std::vector<int>{1, 3}));

    w.Transfers->btnSendClick();

    // Not even a login request reached the deselected cameras.
    EXPECT_TRUE(first.requests().empty());
    EXPECT_TRUE(middle.requests().empty());
    EXPECT_EQ(first.list("white.txt"), "KEEP1\r\n");
    EXPECT_EQ(middle.list("white.txt"), "KEEP2\r\n");
    EXPECT_EQ(camera.list("white.txt"), "WH1\r\n");
    EXPECT_EQ(hosts().mark(0), 0);
    EXPECT_EQ(hosts().mark(1), 0);
    EXPECT_EQ(hosts().mark(2), 0);
    EXPECT_EQ(hosts().mark(3), 1);
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text,
        QStringLiteral("Failed to send to:\r\r+ %1 - failed to login admin: nothing answers at that address "
                       "(connection refused)\r\r\rAll lists successfully sent to :\r\r+ %2\r")
            .arg(dead.host(), cameraHost()));
}

// When every device is served the summary is an information, not an error, and no row is marked.
TEST_F(TransferWindowTest, SendToAllServedDevicesIsAnInformation)
{
    open();
    addHost(cameraHost());
    form->Transfers->btnSendClick();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "information");
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("All lists successfully sent to :\r\r+ %1\r").arg(cameraHost()));
    EXPECT_EQ(hosts().mark(0), 0);
}

TEST_F(TransferWindowTest, ReceiveReplacesTheListsThatArrivedAndSaysWhatArrived)
{
    TFormMain& w = open();
    w.Plates->AddOrUpdateWiegand(QStringLiteral("OLD"), QStringLiteral("1"), false);
    w.Plates->AddOrUpdatePlate(&list(3), QStringLiteral("OLDIGN"), QString(), false);
    camera.setList("wiegandlist.txt", "AB12$5\r\n");
    camera.setList("white.txt", "WH1\r\nWH2;20231220-20231221;00:00-23:59(1111111)\r\n");
    camera.setList("ignore.txt", "IG1\r\n");
    addHost(cameraHost());

    // The list the camera fails to give, and whether that round ends with the received message.
    struct Case {
        const char* failing;
        bool done;
    };
    // The first round fails on the Wiegand download and still finishes; the second fails on the
    // ignore list and gives no end message.
    for (const Case c : {Case{"wiegandlist.txt", true}, Case{"ignore.txt", false}}) {
        EmulatorConfig cfg = camera.config();
        // With failDownload set, the emulator answers HTTP 500 for that file, as the expected
        // error text shows.
        cfg.failDownload = c.failing;
        camera.setConfig(cfg);
        prompts.shown.clear();
        w.Transfers->btnReceiveClick();
        ASSERT_GE(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text,
            QStringLiteral("Error: %1 - failed to get %2: the camera answered HTTP 500")
                .arg(cameraHost(), QLatin1String(c.failing)));
        // Each round replaces a list the PC holds with other entries: asked first.
        ASSERT_EQ(prompts.shown.size(), c.done ? 3u : 2u) << c.failing;
        // The confirmation comes after the download error, so failed lists are reported before the
        // PC is asked to replace anything.
        EXPECT_EQ(prompts.shown[1].kind, "confirm");
        if (c.done) {
            EXPECT_EQ(prompts.shown[2].kind, "information");
            // "Wiegand kept" stands in the count's place for a list that did not arrive.
            EXPECT_EQ(prompts.shown[2].text,
                QStringLiteral("Received from %1: Wiegand kept, white 2, black 0, ignore 1").arg(cameraHost()));
        }
    }
    // First round kept the old Wiegand list; the second received it and kept the old ignore list,
    // which the first round had replaced.
    ASSERT_EQ(list(0).count(), 1);
    EXPECT_EQ(list(0).cell(0, 1), "AB12");
    ASSERT_EQ(list(1).count(), 2);
    EXPECT_EQ(list(1).cell(1, 2), "20231220-20231221;00:00-23:59(1111111)");
    EXPECT_EQ(list(2).count(), 0);
    ASSERT_EQ(list(3).count(), 1);
    EXPECT_EQ(list(3).cell(0, 1), "IG1");
}

TEST_F(TransferWindowTest, ReceiveAsksBeforeReplacingWhatThePcHolds)
{
    TFormMain& w = open();
    w.Plates->AddOrUpdateWiegand(QStringLiteral("OLD"), QStringLiteral("1"), false);
    // 1,200 white entries, so the confirmation shows a count with a thousands separator.
    for (int i = 0; i < 1200; ++i)
        list(1).append(QStringLiteral("PC%1").arg(i), QString());
    camera.setList("wiegandlist.txt", "AB12$5\r\n");
    // A plate longer than the editor's field arrives whole, and the operator is told.
    camera.setList("white.txt", "WH1\r\nWH2;20231220-20231221;00:00-23:59(1111111)\r\nLONGPLATE-0042\r\n");
    camera.setList("ignore.txt", "IG1\r\n");
    addHost(cameraHost());

    // No: nothing the PC holds changes, and no end message claims otherwise.
    prompts.answer = false;
    w.Transfers->btnReceiveClick();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "confirm");
    EXPECT_EQ(prompts.shown[0].text,
        QStringLiteral("Replace the four lists on this PC with those of %1?\r\r"
                       "This PC: Wiegand 1, white 1,200, black 0, ignore 0\r"
                       "%1: Wiegand 1, white 3, black 0, ignore 1")
            .arg(cameraHost()));
    EXPECT_EQ(list(0).cell(0, 1), "OLD");
    EXPECT_EQ(list(1).count(), 1200);

    prompts.answer = true;
    prompts.shown.clear();
    w.Transfers->btnReceiveClick();
    ASSERT_EQ(prompts.shown.size(), 3u);
    // The notice about the long plate comes between the confirmation and the end message.
    EXPECT_EQ(prompts.shown[1].text,
        QStringLiteral("1 plate is longer than the 10 characters the plate field holds: the list keeps it whole, "
                       "the editor would cut it."));
    EXPECT_EQ(prompts.shown[2].kind, "information");
    EXPECT_EQ(prompts.shown[2].text,
        QStringLiteral("Received from %1: Wiegand 1, white 3, black 0, ignore 1").arg(cameraHost()));
    EXPECT_EQ(list(0).cell(0, 1), "AB12");
    ASSERT_EQ(list(1).count(), 3);
    // The long plate is stored whole in the list.
    EXPECT_EQ(list(1).cell(2, 1), "LONGPLATE-0042");

    // The same lists again: nothing to lose, nothing asked.
    prompts.shown.clear();
    w.Transfers->btnReceiveClick();
    // The same lists again bring no confirmation, only the long plate notice and the end message.
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].kind, "information");
    EXPECT_EQ(prompts.shown[1].kind, "information");
}

TEST_F(TransferWindowTest, FailedVersionCheckKeepsEveryList)
{
    TFormMain& w = open();
    w.Plates->AddOrUpdateWiegand(QStringLiteral("OLD"), QStringLiteral("1"), false);
    EmulatorConfig cfg = camera.config();
    // A camera version below the one the error text requires.
    cfg.version = "4.3.1";
    camera.setConfig(cfg);
    camera.setList("wiegandlist.txt", "NEW$2\r\n");
    addHost(cameraHost());
    w.Transfers->btnReceiveClick();
    // Only the version error is shown: nothing is asked and no list is replaced.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text,
        QStringLiteral("Error: %1 - KOVA software version incompatible, please update: the software is older than "
                       "4.3.2 (the camera reports 4.3.1)")
            .arg(cameraHost()));
    ASSERT_EQ(list(0).count(), 1);
    EXPECT_EQ(list(0).cell(0, 1), "OLD");
}

}  // namespace
