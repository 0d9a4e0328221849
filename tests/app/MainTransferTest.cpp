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
    QString cameraHost() const { return QString::fromStdString(camera.hostText()); }

    DeviceEmulator camera;
};

TEST_F(TransferWindowTest, SendMarksTheUnreachableDeviceAndSummarises)
{
    DeadPort dead;
    TFormMain& w = open();
    w.Plates->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("7"), false);
    w.Plates->AddOrUpdatePlate(&list(1), QStringLiteral("WH1"), QString(), false);
    addHost(dead.host());
    addHost(cameraHost());
    ASSERT_EQ(hosts().selectedCount(), 2);

    w.Transfers->btnSendClick();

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
    EXPECT_EQ(hosts().mark(0), 1);
    EXPECT_EQ(hosts().mark(1), 0);
    EXPECT_EQ(camera.list("wiegandlist.txt"), "AB12$7\r\n");
    EXPECT_EQ(camera.list("white.txt"), "WH1\r\n");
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

TEST_F(TransferWindowTest, ReceiveReplacesTheListsThatArrivedAndSaysDone)
{
    TFormMain& w = open();
    w.Plates->AddOrUpdateWiegand(QStringLiteral("OLD"), QStringLiteral("1"), false);
    w.Plates->AddOrUpdatePlate(&list(3), QStringLiteral("OLDIGN"), QString(), false);
    camera.setList("wiegandlist.txt", "AB12$5\r\n");
    camera.setList("white.txt", "WH1\r\nWH2;20231220-20231221;00:00-23:59(1111111)\r\n");
    camera.setList("ignore.txt", "IG1\r\n");
    addHost(cameraHost());

    struct Case {
        const char* failing;
        bool done;
    };
    for (const Case c : {Case{"wiegandlist.txt", true}, Case{"ignore.txt", false}}) {
        EmulatorConfig cfg = camera.config();
        cfg.failDownload = c.failing;
        camera.setConfig(cfg);
        prompts.shown.clear();
        w.Transfers->btnReceiveClick();
        ASSERT_GE(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text,
            QStringLiteral("Error: %1 - failed to get %2: the camera answered HTTP 500")
                .arg(cameraHost(), QLatin1String(c.failing)));
        ASSERT_EQ(prompts.shown.size(), c.done ? 2u : 1u) << c.failing;
        if (c.done) {
            EXPECT_EQ(prompts.shown[1].kind, "information");
            EXPECT_EQ(prompts.shown[1].text, "Done");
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

TEST_F(TransferWindowTest, FailedVersionCheckKeepsEveryList)
{
    TFormMain& w = open();
    w.Plates->AddOrUpdateWiegand(QStringLiteral("OLD"), QStringLiteral("1"), false);
    EmulatorConfig cfg = camera.config();
    cfg.version = "4.3.1";
    camera.setConfig(cfg);
    camera.setList("wiegandlist.txt", "NEW$2\r\n");
    addHost(cameraHost());
    w.Transfers->btnReceiveClick();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text,
        QStringLiteral("Error: %1 - KOVA software version incompatible, please update: the software is older than "
                       "4.3.2 (the camera reports 4.3.1)")
            .arg(cameraHost()));
    ASSERT_EQ(list(0).count(), 1);
    EXPECT_EQ(list(0).cell(0, 1), "OLD");
}

}  // namespace
