// Cameras in groups: each receives the shared lists with its group's merged in, and the preview,
// the check after the send, the audit and the capacity all work on those merged lists.
#include "DeviceTransferFixture.h"
#include "device/CameraAudit.h"
#include "device/SendPreview.h"
#include "storage/Workspace.h"

#include <QTemporaryDir>

using namespace DeviceTransferTesting;

namespace {

// Two groups, shared lists and three cameras: one per group and one in none.
class GroupSendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (auto* cam : {&staffCam, &deliveryCam, &plainCam})
            ASSERT_TRUE(cam->start("127.0.0.1", 0));
        ws.wiegandList().append("W1", "100");
        ws.wiegandList().append("W2", "101");
        ws.whiteList().append("S1", "");
        ws.whiteList().append("BOTH", "20260101-20261231;08:00-17:00(1111100)");
        ws.blackList().append("B1", "");
        ws.ignoreList().append("I1", "");
        ASSERT_EQ(ws.addGroup("Staff"), QString());
        ASSERT_EQ(ws.addGroup("Delivery"), QString());
        ws.list("Staff", 0)->append("W1", "200");
        ws.list("Staff", 1)->append("ST1", "");
        ws.list("Staff", 1)->append("BOTH", "20260101-20261231;00:00-23:59(1111111)");
        ws.list("Delivery", 2)->append("DL1", "");
        devices = {device(staffCam, "staff"), device(deliveryCam, "Delivery"), device(plainCam, "")};
    }

    static EmulatorConfig config()
    {
        EmulatorConfig c;
        c.username = kUser;
        c.password = kPassword;
        return c;
    }
    static THostInfo device(const DeviceEmulator& e, const QString& group)
    {
        THostInfo d{QString::fromStdString(e.hostText()), QString::fromUtf8(kUser), QString::fromUtf8(kPassword)};
        d.group = group;
        return d;
    }
    static std::array<std::string, 4> held(const DeviceEmulator& e)
    {
        return {e.list("wiegandlist.txt"), e.list("white.txt"), e.list("black.txt"), e.list("ignore.txt")};
    }

    QTemporaryDir m_dir;
    Workspace ws{m_dir.path()};
    DeviceEmulator staffCam{config()};
    DeviceEmulator deliveryCam{config()};
    DeviceEmulator plainCam{config()};
    std::vector<THostInfo> devices;
    HttpClient http;
};

// What each camera must hold, written out by hand: the group's entries first, then the shared
// entries whose plate the group does not have.
const std::array<std::string, 4> kStaff{"W1$200\r\nW2$101\r\n",
    "ST1\r\nBOTH;20260101-20261231;00:00-23:59(1111111)\r\nS1\r\n", "B1\r\n", "I1\r\n"};
const std::array<std::string, 4> kDelivery{
    "W1$100\r\nW2$101\r\n", "S1\r\nBOTH;20260101-20261231;08:00-17:00(1111100)\r\n", "DL1\r\nB1\r\n", "I1\r\n"};
const std::array<std::string, 4> kPlain{
    "W1$100\r\nW2$101\r\n", "S1\r\nBOTH;20260101-20261231;08:00-17:00(1111100)\r\n", "B1\r\n", "I1\r\n"};

TEST_F(GroupSendTest, EachCameraReceivesItsMergedListsCheckedAfterTheSend)
{
    DeviceTransfer transfer(http);
    SendOptions options;
    options.checkAfterSend = true;
    transfer.setSendOptions(options);
    const SendAllResult result = transfer.SendToAll(devices, ws.cameraLists(devices));
    ASSERT_EQ(result.devices.size(), 3u);
    for (const DeviceOutcome& d : result.devices)
        EXPECT_EQ(d.state, DeviceOutcome::State::Succeeded) << d.report.failure.message.toStdString();
    EXPECT_EQ(held(staffCam), kStaff);
    EXPECT_EQ(held(deliveryCam), kDelivery);
    EXPECT_EQ(held(plainCam), kPlain);
    // The check read each list back and compared it with the merged lines it sent.
    EXPECT_EQ(requestsTo(staffCam, "GET").size(), 4u + 1u);
    EXPECT_EQ(result.devices[0].report.entries, (std::array<int, 4>{2, 3, 1, 1}));
}

TEST_F(GroupSendTest, PreviewAndAuditCompareEachCameraWithItsMergedLists)
{
    // Before: every camera is empty, so all its merged entries would be added.
    const std::vector<DevicePreview> before = PreviewSend(devices, ws.cameraLists(devices), 3, true);
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[0].difference[1].added, 3);
    EXPECT_EQ(before[1].difference[2].added, 2);
    EXPECT_EQ(before[2].difference[1].added, 2);

    DeviceTransfer transfer(http);
    for (const DeviceOutcome& d : transfer.SendToAll(devices, ws.cameraLists(devices)).devices)
        ASSERT_EQ(d.state, DeviceOutcome::State::Succeeded);

    // After: every camera holds its own lists; held against the shared lists the group cameras differ.
    for (const DevicePreview& p : PreviewSend(devices, ws.cameraLists(devices), 3, true)) {
        EXPECT_TRUE(p.ok);
        EXPECT_TRUE(IsIdentical(p.difference));
    }
    const std::vector<DevicePreview> shared = PreviewSend(devices, ws.cameraLists({}), 3, true);
    EXPECT_FALSE(IsIdentical(shared[0].difference));
    EXPECT_EQ(shared[0].difference[1].changed, 1) << "BOTH carries the group's validity";
    EXPECT_FALSE(IsIdentical(shared[1].difference));
    EXPECT_TRUE(IsIdentical(shared[2].difference));

    AuditOptions options;
    options.parallel = 3;
    for (const CameraAuditResult& r : RunAudit(devices, ws.cameraLists(devices), options))
        EXPECT_EQ(r.state, AuditState::InStep);
    // A repair puts back the camera's merged lists, not the shared ones.
    staffCam.setList("white.txt", "S1\r\n");
    options.repair = true;
    const std::vector<CameraAuditResult> repaired = RunAudit(devices, ws.cameraLists(devices), options);
    EXPECT_EQ(repaired[0].state, AuditState::Repaired);
    EXPECT_EQ(repaired[1].state, AuditState::InStep);
    EXPECT_EQ(held(staffCam), kStaff);
}

TEST_F(GroupSendTest, ACameraThatCannotHoldItsListsIsRefusedBeforeAnythingIsSent)
{
    devices[0].largestList = 2;  // the Staff camera's merged white list holds 3
    devices[2].largestList = 2;  // exactly what the plain camera's largest list holds
    std::vector<QString> messages;
    TransferEvents events;
    events.error = [&messages](const QString& m) { messages.push_back(m); };
    DeviceTransfer transfer(http, events);
    const SendAllResult result = transfer.SendToAll(devices, ws.cameraLists(devices));
    const DeviceOutcome& refused = result.devices[0];
    EXPECT_EQ(refused.state, DeviceOutcome::State::Failed);
    EXPECT_EQ(refused.report.failure.code(), "too-many-entries");
    EXPECT_EQ(refused.report.failure.detail(),
        "failed to write white.txt: the list holds 3 entries, the camera takes at most 2; nothing was sent");
    EXPECT_EQ(refused.report.written, 0);
    EXPECT_TRUE(staffCam.requests().empty()) << "not even a login";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith("Error: " + devices[0].hostname + " - failed to write white.txt"));
    EXPECT_EQ(result.devices[1].state, DeviceOutcome::State::Succeeded);
    EXPECT_EQ(result.devices[2].state, DeviceOutcome::State::Succeeded);
    EXPECT_EQ(held(plainCam), kPlain);

    // A restore of lines the camera cannot hold is refused the same way.
    std::array<QStringList, kDevicePageCount> lines;
    lines[3] = QStringList{"I1", "I2", "I3"};
    plainCam.clearRequests();
    EXPECT_FALSE(transfer.SendLinesToDevice(devices[2], lines));
    EXPECT_EQ(transfer.lastFailure().reason, FailureReason::TooManyEntries);
    EXPECT_EQ(transfer.lastFailure().step, "failed to write ignore.txt");
    EXPECT_TRUE(plainCam.requests().empty());
    EXPECT_EQ(held(plainCam), kPlain);
}

}  // namespace
