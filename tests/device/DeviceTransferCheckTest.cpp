// Reading the lists back after a send, and reading a camera's lists for a preview, against an
// emulated camera.

#include "DeviceTransferFixture.h"
#include "device/ListDiff.h"
#include "device/SendPreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// The PC's four pages: wiegand entries with a second field, white, black with one validity,
// ignore; black holds two entries, the count the check messages compare against.
DeviceListSnapshot pcLists()
{
    DeviceListSnapshot lists;
    lists[0] = {entry("AB1", "12"), entry("NEW", "5")};
    lists[1] = {entry("W1", "")};
    lists[2] = {entry("B1", "01.01.2024-31.12.2024;00:00-23:59"), entry("B2", "")};
    lists[3] = {entry("I1", ""), entry("I2", "")};
    return lists;
}

class DeviceTransferCheckTest : public EmulatedCameraTest
{
protected:
    // Every camera in these tests requires the password "secret".
    DeviceTransferCheckTest()
        : EmulatedCameraTest("secret")
    {}

    // As the test below relies on, the camera answers this file's upload but keeps what it held.
    void ignoreUploadOf(const std::string& file)
    {
        configure([&](EmulatorConfig& c) { c.ignoreUpload = file; });
    }
    // Each request as "METHOD path", in the order the camera received them.
    std::vector<std::string> wire() const
    {
        std::vector<std::string> out;
        for (const ReceivedRequest& r : emu.requests())
            out.push_back(r.method + " " + r.path);
        return out;
    }
    // The steps the transfer went through, in order.
    std::vector<TransferProgress::Step> stepKinds() const
    {
        std::vector<TransferProgress::Step> out;
        for (const TransferProgress& p : steps)
            out.push_back(p.step);
        return out;
    }
};

TEST_F(DeviceTransferCheckTest, ACameraThatSilentlyKeepsItsOldListFailsTheCheck)
{
    // The camera holds one line for black.txt and keeps it through the upload.
    emu.setList("black.txt", "OLD\r\n");
    ignoreUploadOf("black.txt");
    DeviceTransfer t(http, events());
    SendOptions o;
    o.checkAfterSend = true;
    t.setSendOptions(o);
    EXPECT_FALSE(t.SendToDevice(device(), pcLists()));
    EXPECT_EQ(t.lastFailure().reason, FailureReason::CheckFailed);
    EXPECT_EQ(t.lastFailure().code(), "check-failed");
    EXPECT_EQ(t.lastFailure().step, "failed to check black.txt after sending");
    EXPECT_EQ(t.lastFailure().reasonText, "the camera holds 1 lines where 2 were sent, the first difference at line 1");
    ASSERT_EQ(messages.size(), 1u);
    // The one error message is the host and the failure's detail().
    EXPECT_EQ(messages[0], QStringLiteral("Error: %1 - %2").arg(device().hostname, t.lastFailure().detail()));
    // The send stops there: the ignore list is not written, and the report says what went over.
    EXPECT_EQ(emu.list("ignore.txt"), "");
    // Per page: white counts its one line, while black, whose check failed, reports -1.
    EXPECT_EQ(t.lastReport().entries[1], 1);
    EXPECT_EQ(t.lastReport().entries[2], -1);

    // Unchecked, the same camera looks like a success: the check is what finds it.
    emu.clearRequests();
    messages.clear();
    o.checkAfterSend = false;
    t.setSendOptions(o);
    EXPECT_TRUE(t.SendToDevice(device(), pcLists()));
    // Reported as sent, yet the camera still holds the old list.
    EXPECT_EQ(emu.list("black.txt"), "OLD\r\n");
}

TEST_F(DeviceTransferCheckTest, AsManyLinesAsWereSentButOthersFailTheCheck)
{
    // Two lines held, two sent: the count alone would pass it.
    emu.setList("black.txt", "B1;01.01.2024-31.12.2024;00:00-23:59\r\nOTHER\r\n");
    ignoreUploadOf("black.txt");
    DeviceTransfer t(http, events());
    SendOptions o;
    o.checkAfterSend = true;
    t.setSendOptions(o);
    EXPECT_FALSE(t.SendToDevice(device(), pcLists()));
    EXPECT_EQ(t.lastFailure().code(), "check-failed");
    EXPECT_EQ(t.lastFailure().step, "failed to check black.txt after sending");
    EXPECT_EQ(t.lastFailure().reasonText, "the camera holds 2 lines where 2 were sent, the first difference at line 2");
    EXPECT_EQ(emu.list("ignore.txt"), "");
}

TEST_F(DeviceTransferCheckTest, EachUploadIsReadBackRightAfterIt)
{
    DeviceTransfer t(http, events());
    SendOptions o;
    o.checkAfterSend = true;
    t.setSendOptions(o);
    ASSERT_TRUE(t.SendToDevice(device(), pcLists()));
    EXPECT_TRUE(messages.empty());
    // Each PUT is followed by a GET of the same file before the next PUT, in the order wiegand,
    // white, black, ignore.
    const std::vector<std::string> want{"POST /login", "GET /live/status", "PUT /access/wiegandlist.txt/file",
        "GET /access/wiegandlist.txt/file", "PUT /access/white.txt/file", "GET /access/white.txt/file",
        "PUT /access/black.txt/file", "GET /access/black.txt/file", "PUT /access/ignore.txt/file",
        "GET /access/ignore.txt/file"};
    EXPECT_EQ(wire(), want);
}

TEST_F(DeviceTransferCheckTest, ProgressTellsKeepingAndCheckingFromSendingAndReceiving)
{
    DeviceTransfer t(http, events());
    SendOptions o;
    o.checkAfterSend = true;
    // A keep callback that always returns true; it yields one Keep step per page before any
    // upload.
    o.keep = [](const THostInfo&, const DeviceFiles&, QString*) { return true; };
    t.setSendOptions(o);
    ASSERT_TRUE(t.SendToDevice(device(), pcLists()));
    using S = TransferProgress::Step;
    // Login and version check, four Keep steps, then an Upload and Check pair per page.
    const std::vector<S> want{S::Login, S::VersionCheck, S::Keep, S::Keep, S::Keep, S::Keep, S::Upload, S::Check,
        S::Upload, S::Check, S::Upload, S::Check, S::Upload, S::Check};
    EXPECT_EQ(stepKinds(), want);
    // A receive afterwards reports its downloads as such again.
    steps.clear();
    EXPECT_TRUE(t.ReceiveFromDevice(device()).ok);
    // The last step of a receive is Download, so the send's Check steps do not carry over.
    EXPECT_EQ(stepKinds().back(), S::Download);
}

TEST_F(DeviceTransferCheckTest, PreviewCountsWhatASendWouldChangeAndChangesNothing)
{
    // Wiegand: one plate to add. White: one to remove. Black: one validity to change. Ignore: the same.
    const std::array<std::string, 4> held{
        "AB1$12\r\n", "W1\r\nW9;a;b\r\n", "B1;01.01.2024-31.12.2025;00:00-23:59\nB2\n", "I1\r\nI2\r\n"};
    // The four files in page order, as DeviceEmulator::listFiles() names them.
    for (size_t p = 0; p < held.size(); ++p)
        emu.setList(DeviceEmulator::listFiles()[p], held[p]);
    DeviceTransfer t(http, events());
    const DeviceHeld got = t.ReadDeviceLists(device());
    ASSERT_TRUE(got.ok);
    EXPECT_TRUE(messages.empty());
    const DeviceDifference d = CompareDeviceLines(SnapshotLines(pcLists()), got.lines, true);
    // Page 0: AB1$12 is held, AB1 with 12 and NEW with 5 are on the PC, so NEW is the one added.
    EXPECT_EQ(d[0].added, 1);
    EXPECT_EQ(d[0].removed + d[0].changed, 0);
    // Page 1: W9 is held but not on the PC, so one removal whose before is "a;b", the text after
    // the plate.
    EXPECT_EQ(d[1].removed, 1);
    EXPECT_EQ(d[1].added + d[1].changed, 0);
    ASSERT_EQ(d[1].changes.size(), 1u);
    EXPECT_EQ(d[1].changes[0].plate, "W9");
    EXPECT_EQ(d[1].changes[0].before, "a;b");
    // Page 2: B1's validity ends in 2025 on the camera and in 2024 on the PC, one change; B2
    // matches, its LF line end read like CRLF.
    EXPECT_EQ(d[2].changed, 1);
    EXPECT_EQ(d[2].added + d[2].removed, 0);
    // Page 3 holds exactly I1 and I2 on both sides.
    EXPECT_TRUE(d[3].identical);
    EXPECT_FALSE(IsIdentical(d));
    // Reading for a preview writes nothing: no PUT, and every file as it was.
    for (const ReceivedRequest& r : emu.requests())
        EXPECT_NE(r.method, "PUT") << r.path;
    for (size_t p = 0; p < held.size(); ++p)
        EXPECT_EQ(emu.list(DeviceEmulator::listFiles()[p]), held[p]);

    // A failed download says which and why; nothing is compared.
    EmulatorConfig c = emu.config();
    // The failure names the file and carries HttpStatus as its reason.
    c.failDownload = "white.txt";
    emu.setConfig(c);
    const DeviceHeld failed = t.ReadDeviceLists(device());
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.report.failure.reason, FailureReason::HttpStatus);
    EXPECT_EQ(failed.report.failure.step, "failed to get white.txt");
}

TEST_F(DeviceTransferCheckTest, ListsComparedAsTheyArriveOrAfterwardsGiveTheSameDifference)
{
    const std::array<std::string, 4> held{
        "AB1$12\r\n", "W1\r\nW9;a;b\r\n", "B1;01.01.2024-31.12.2025;00:00-23:59\nB2\n", "I1\r\nI2\r\n"};
    for (size_t p = 0; p < held.size(); ++p)
        emu.setList(DeviceEmulator::listFiles()[p], held[p]);
    DeviceTransfer t(http, events());
    const DeviceHeld lines = t.ReadDeviceLists(device());
    ASSERT_TRUE(lines.ok);
    // The reference difference, from lists read in full first.
    const DeviceDifference want = CompareDeviceLines(SnapshotLines(pcLists()), lines.lines, true);

    // The texts: a list its reader is done with is not kept, yet counted.
    std::vector<size_t> seen;
    // Called once per page as each arrives; returning true for pages 1 and 3 drops their lines and
    // text, while report.entries still counts them.
    const DeviceHeldTexts texts = t.ReadDeviceListTexts(device(), [&](size_t page, const CameraListText& list) {
        seen.push_back(page);
        EXPECT_EQ(list.lines.size(), static_cast<size_t>(lines.lines[page].size())) << page;
        return page % 2 == 1;
    });
    ASSERT_TRUE(texts.ok);
    EXPECT_EQ(seen, (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(texts.report.entries, lines.report.entries);
    // Page 0 was kept, with its one line.
    EXPECT_EQ(texts.lists[0].lines.size(), 1U);
    EXPECT_TRUE(texts.lists[1].lines.empty());
    EXPECT_TRUE(texts.lists[3].text.isEmpty());

    // The PC's side ready at once (each list compared as it arrives), and ready only once the
    // camera has sent its last list (the first three compared afterwards).
    const auto ignoreListGets = [this] {
        const std::vector<ReceivedRequest> gets = requestsTo(emu, "GET");
        return std::count_if(
            gets.begin(), gets.end(), [](const ReceivedRequest& r) { return r.path == "/access/ignore.txt/file"; });
    };
    // Polls every 5 ms for up to 30 seconds until ignore.txt has been sent once more than before.
    const auto lastListSent = [&](std::ptrdiff_t before) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (ignoreListGets() > before)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "ready late" : "ready at once");
        // Counted before the preview, so the late case waits for this preview's own download.
        const std::ptrdiff_t before = ignoreListGets();
        const std::vector<DevicePreview> got = PreviewSendIndexing(
            {device()},
            [&] {
                // Short-circuit: the early case returns the index at once; the late case returns
                // it only after the camera has sent its last list.
                EXPECT_TRUE(!late || lastListSent(before));
                return PcDeviceIndex(pcLists());
            },
            1, true);
        ASSERT_EQ(got.size(), 1U);
        ASSERT_TRUE(got[0].ok);
        // Every count, flag and change must match the reference in either timing.
        for (size_t p = 0; p < want.size(); ++p) {
            EXPECT_EQ(got[0].difference[p].added, want[p].added) << p;
            EXPECT_EQ(got[0].difference[p].removed, want[p].removed) << p;
            EXPECT_EQ(got[0].difference[p].changed, want[p].changed) << p;
            EXPECT_EQ(got[0].difference[p].identical, want[p].identical) << p;
            ASSERT_EQ(got[0].difference[p].changes.size(), want[p].changes.size()) << p;
            for (size_t k = 0; k < want[p].changes.size(); ++k) {
                EXPECT_EQ(got[0].difference[p].changes[k].plate, want[p].changes[k].plate);
                EXPECT_EQ(got[0].difference[p].changes[k].before, want[p].changes[k].before);
                EXPECT_EQ(got[0].difference[p].changes[k].after, want[p].changes[k].after);
            }
        }
        EXPECT_EQ(got[0].report.entries, lines.report.entries);
    }
}

}  // namespace

namespace {

// The PC's side is ready only after the cameras that arrived first have made way: a camera that
// has its lists before the index gives its worker back, so with one worker the next camera is
// downloaded meanwhile, and every camera is still compared exactly as it would be at once.
TEST_F(DeviceTransferCheckTest, CamerasThatArriveBeforeTheIndexLetTheNextOnesDownload)
{
    // Both cameras hold these lists; black holds only B2.
    const std::array<std::string, 4> held{"AB1$12\r\n", "W1\r\nW9;a;b\r\n", "B2\r\n", "I1\r\nI2\r\n"};
    DeviceEmulator second(camera());
    // Port 0 lets the system pick a free port.
    ASSERT_TRUE(second.start("127.0.0.1", 0));
    for (DeviceEmulator* e : {&emu, &second})
        for (size_t p = 0; p < held.size(); ++p)
            e->setList(DeviceEmulator::listFiles()[p], held[p]);
    DeviceTransfer t(http, events());
    const DeviceHeld lines = t.ReadDeviceLists(device());
    ASSERT_TRUE(lines.ok);
    // One reference serves both cameras, since they hold the same lists.
    const DeviceDifference want = CompareDeviceLines(SnapshotLines(pcLists()), lines.lines, false);

    // Polls every 5 ms for up to 60 seconds until the second camera has sent ignore.txt.
    const auto secondSentAll = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<ReceivedRequest> gets = requestsTo(second, "GET");
            if (std::any_of(gets.begin(), gets.end(),
                    [](const ReceivedRequest& r) { return r.path == "/access/ignore.txt/file"; }))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    std::vector<int> doneOrder;
    const std::vector<DevicePreview> got = PreviewSendIndexing(
        {device(), device(second)},
        [&] {
            // The index stays pending until the second camera is read in full; if the first camera
            // kept its worker meanwhile, this wait would run out.
            EXPECT_TRUE(secondSentAll()) << "the second camera waited for the first one's comparison";
            return PcDeviceIndex(pcLists());
        },
        1, false, nullptr, [&](int index, const DevicePreview&) { doneOrder.push_back(index); });
    ASSERT_EQ(got.size(), 2U);
    // Sorted, as the order of finishing is not fixed; each camera must finish exactly once.
    std::sort(doneOrder.begin(), doneOrder.end());
    EXPECT_EQ(doneOrder, (std::vector<int>{0, 1}));
    for (size_t c = 0; c < got.size(); ++c) {
        ASSERT_TRUE(got[c].ok) << c;
        for (size_t p = 0; p < want.size(); ++p) {
            EXPECT_EQ(got[c].difference[p].added, want[p].added) << c << " " << p;
            EXPECT_EQ(got[c].difference[p].removed, want[p].removed) << c << " " << p;
            EXPECT_EQ(got[c].difference[p].changed, want[p].changed) << c << " " << p;
            EXPECT_EQ(got[c].difference[p].identical, want[p].identical) << c << " " << p;
        }
        // Each camera's report counts the same entries as a plain read.
        EXPECT_EQ(got[c].report.entries, lines.report.entries) << c;
    }
}

}  // namespace
