// The window's send, preview and comparison give a camera in a group its merged lists.
#include "CameraWindowTest.h"
#include "app/CameraCommands.h"
#include "app/TransferCommands.h"
#include "device/SendPreview.h"

namespace {

class GroupSendWindowTest : public CameraWindowTest
{
protected:
    // Shared lists, a group Staff with lists of its own, a camera in it and one in no group.
    void fill(TFormMain& w, const DeviceEmulator& staff, const DeviceEmulator& plain)
    {
        WindowWorkspace& ws = w.workspace();
        ws.wiegandList().append(QStringLiteral("W1"), QStringLiteral("100"));
        ws.whiteList().append(QStringLiteral("S1"), QString());
        ws.whiteList().append(QStringLiteral("BOTH"), QStringLiteral("20260101-20261231;08:00-17:00(1111100)"));
        ASSERT_EQ(ws.addGroup(QStringLiteral("Staff")), QString());
        ws.list(QStringLiteral("Staff"), 0)->append(QStringLiteral("W1"), QStringLiteral("200"));
        ws.list(QStringLiteral("Staff"), 1)
            ->append(QStringLiteral("BOTH"), QStringLiteral("20260101-20261231;00:00-23:59(1111111)"));
        ws.list(QStringLiteral("Staff"), 2)->append(QStringLiteral("GB1"), QString());
        addHost(host(staff), QStringLiteral("admin"), QString::fromLatin1(kPassword));
        addHost(host(plain), QStringLiteral("admin"), QString::fromLatin1(kPassword));
        ASSERT_EQ(ws.setDeviceGroup(host(staff), QStringLiteral("Staff")), QString());
    }
};

TEST_F(GroupSendWindowTest, ASendFromTheWindowGivesAGroupCameraItsMergedLists)
{
    DeviceEmulator& staff = camera();
    DeviceEmulator& plain = camera();
    TFormMain& w = open();
    fill(w, staff, plain);
    ASSERT_EQ(hosts().selectedCount(), 2);

    w.Transfers->btnSendClick();

    EXPECT_EQ(staff.list("wiegandlist.txt"), "W1$200\r\n");
    EXPECT_EQ(staff.list("white.txt"), "BOTH;20260101-20261231;00:00-23:59(1111111)\r\nS1\r\n");
    EXPECT_EQ(staff.list("black.txt"), "GB1\r\n");
    EXPECT_EQ(plain.list("wiegandlist.txt"), "W1$100\r\n");
    EXPECT_EQ(plain.list("white.txt"), "S1\r\nBOTH;20260101-20261231;08:00-17:00(1111100)\r\n");
    EXPECT_EQ(plain.list("black.txt"), "");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "information");

    // The preview compares each camera with what it was sent: nothing would change on either.
    const std::vector<DevicePreview> previews
        = w.Cameras->previewSend({w.workspace().device(0), w.workspace().device(1)}, false);
    ASSERT_EQ(previews.size(), 2u);
    for (const DevicePreview& p : previews) {
        EXPECT_TRUE(p.ok);
        EXPECT_TRUE(IsIdentical(p.difference));
    }
}

}  // namespace
