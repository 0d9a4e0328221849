// Send and receive against emulated cameras on loopback, reading what arrived on the wire.

#include "DeviceTransferFixture.h"

namespace {

// A send writes each entry as a line ending in CRLF, plate and value joined by '$' on page 0 and
// by ';' on the white list, and an empty page as an empty file; the receive must give back the
// same rows.
TEST_F(DeviceTransferTest, FullSendThenFullReceiveGivesTheSameLists)
{
    const DeviceListSnapshot lists = sampleLists();
    DeviceTransfer t(http, events());
    ASSERT_TRUE(t.SendToDevice(device(emu), lists));
    EXPECT_TRUE(messages.empty());

    // The literal is split so the hex escape does not take the following 'B'.
    EXPECT_EQ(emu.list("wiegandlist.txt"),
        "AB12$123\r\n\xC3\x81"
        "B 34$0x1F\r\nAB12$77\r\n");
    EXPECT_EQ(emu.list("white.txt"), "WH1\r\nWH2;20231220-20231221;00:00-23:59(1111111)\r\n");
    EXPECT_EQ(emu.list("black.txt"), "BL1\r\n");
    EXPECT_EQ(emu.list("ignore.txt"), "");

    // A second client, so the receive starts without anything the send's client kept.
    HttpClient other;
    DeviceTransfer r(other, events());
    const ReceiveResult got = r.ReceiveFromDevice(device(emu));
    EXPECT_TRUE(got.ok);
    EXPECT_FALSE(got.cancelled);
    EXPECT_TRUE(messages.empty());
    for (int page = 0; page < kDevicePageCount; ++page) {
        ASSERT_TRUE(got.lists[page].has_value()) << page;
        expectSameEntries(*got.lists[page], lists[page]);
    }
}

TEST_F(DeviceTransferTest, ProgressNamesDeviceAndFile)
{
    DeviceEmulator second(camera());
    ASSERT_TRUE(second.start());
    // Declared after the camera so its kept-alive connection closes before the camera stops.
    HttpClient client;
    DeviceTransfer t(client, events());
    t.SendToAll({device(emu), device(second)}, sampleLists());
    // Six steps per camera: login, version check and four uploads.
    ASSERT_EQ(steps.size(), 12u);
    EXPECT_EQ(steps[0].step, TransferProgress::Step::Login);
    EXPECT_EQ(steps[1].step, TransferProgress::Step::VersionCheck);
    // Index 3 is the first camera's second upload, white.txt after wiegandlist.txt.
    EXPECT_EQ(steps[3].file, "white.txt");
    EXPECT_EQ(steps[3].step, TransferProgress::Step::Upload);
    // Index 6 starts the second camera; devices are counted from 1.
    EXPECT_EQ(steps[6].device, 2);
    EXPECT_EQ(steps[6].deviceCount, 2);
    EXPECT_EQ(steps[6].host, QString::fromStdString(second.hostText()));
}

TEST_F(DeviceTransferTest, UnreachableDeviceFailsAndTheOtherIsServed)
{
    // An address where nothing listens, so the login is refused.
    DeadPort dead;
    const THostInfo unreachable{dead.host(), QStringLiteral("root"), QStringLiteral("x")};
    const QString served = QString::fromStdString(emu.hostText());
    struct Case {
        bool deadFirst;
        const char* summary;
    };
    // The summary is the same in either order: failures first, then successes, with '\r' between
    // lines.
    const Case cases[] = {
        {true,
            "Failed to send to:\r\r+ %1 - failed to login root: nothing answers at that address (connection "
            "refused)\r\r\rAll lists successfully sent to :\r\r+ %2\r"},
        {false,
            "Failed to send to:\r\r+ %1 - failed to login root: nothing answers at that address (connection "
            "refused)\r\r\rAll lists successfully sent to :\r\r+ %2\r"},
    };
    for (const Case& c : cases) {
        messages.clear();
        DeviceTransfer t(http, events());
        const std::vector<THostInfo> devices = c.deadFirst ? std::vector<THostInfo>{unreachable, device(emu)}
                                                           : std::vector<THostInfo>{device(emu), unreachable};
        const SendAllResult result = t.SendToAll(devices, sampleLists());
        // Only the unreachable camera reports an error.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0],
            QStringLiteral("Error: %1 - failed to login root: nothing answers at that address (connection refused)")
                .arg(dead.host()));
        const size_t deadIndex = c.deadFirst ? 0 : 1;
        ASSERT_EQ(result.devices.size(), 2u);
        EXPECT_EQ(result.devices[deadIndex].state, DeviceOutcome::State::Failed);
        // mark() is 1 for a failed camera and 0 for one that succeeded.
        EXPECT_EQ(result.devices[deadIndex].mark(), 1);
        EXPECT_EQ(result.devices[1 - deadIndex].state, DeviceOutcome::State::Succeeded);
        EXPECT_EQ(result.devices[1 - deadIndex].mark(), 0);
        const SendSummary s = ComposeSendSummary(result);
        EXPECT_TRUE(s.show);
        EXPECT_TRUE(s.isError);
        EXPECT_EQ(s.text, QString::fromLatin1(c.summary).arg(dead.host(), served));
    }
}

TEST_F(DeviceTransferTest, FailedWhiteUploadStopsBlackAndIgnore)
{
    // White answers with an error; black and ignore hold OLD beforehand to show they are not
    // replaced.
    configure([](EmulatorConfig& c) { c.failUpload = "white.txt"; });
    emu.setList("black.txt", "OLD\r\n");
    emu.setList("ignore.txt", "OLD\r\n");
    DeviceTransfer t(http, events());
    const SendAllResult result = t.SendToAll({device(emu)}, sampleLists());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
        QStringLiteral("Error: %1 - failed to write white.txt: the camera answered HTTP 500")
            .arg(device(emu).hostname));
    EXPECT_EQ(result.devices[0].state, DeviceOutcome::State::Failed);
    EXPECT_FALSE(emu.list("wiegandlist.txt").empty());
    EXPECT_EQ(emu.list("black.txt"), "OLD\r\n");
    EXPECT_EQ(emu.list("ignore.txt"), "OLD\r\n");
    const auto puts = requestsTo(emu, "PUT");
    // Wiegand and white were sent, nothing after white.
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_EQ(puts[1].path, "/access/white.txt/file");
    // The failed upload's multipart type is not what the client sends next.
    ASSERT_TRUE(t.DeviceLogin(device(emu)));
    EXPECT_EQ(emu.requests().back().header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(DeviceTransferTest, FailedVersionCheckChangesNoList)
{
    // Below 4.3.2 or not reported at all: each receive and send is refused before any list is
    // touched.
    const std::pair<const char*, const char*> versions[]
        = {{"4.3.1", "the software is older than 4.3.2 (the camera reports 4.3.1)"},
            {"", "the camera did not report its software version"},
            {"4.3", "the software is older than 4.3.2 (the camera reports 4.3)"}};
    for (const auto& [version, reason] : versions) {
        configure([&](EmulatorConfig& c) { c.version = version; });
        emu.clearRequests();
        messages.clear();
        DeviceTransfer t(http, events());
        const ReceiveResult got = t.ReceiveFromDevice(device(emu));
        EXPECT_FALSE(got.ok);
        for (const auto& l : got.lists)
            EXPECT_FALSE(l.has_value());
        EXPECT_FALSE(t.SendToDevice(device(emu), sampleLists()));
        // One message from the receive and one from the send; the first is compared.
        ASSERT_EQ(messages.size(), 2u) << version;
        EXPECT_EQ(messages[0],
            QStringLiteral("Error: %1 - KOVA software version incompatible, please update: %2")
                .arg(device(emu).hostname, QLatin1String(reason)));
        for (const ReceivedRequest& r : emu.requests())
            EXPECT_EQ(r.path.rfind("/access/", 0), std::string::npos) << r.path;
    }
}

TEST_F(DeviceTransferTest, AcceptedVersionsPassOnTheWire)
{
    // Compared part by part as numbers, 4.3.10 is above 4.3.2 though it sorts below it as text; a
    // suffix after the numbers is accepted too.
    for (const char* version : {"4.3.10", "10.0.0", "4.3.2-rc1"}) {
        configure([&](EmulatorConfig& c) { c.version = version; });
        DeviceTransfer t(http, events());
        EXPECT_TRUE(t.DeviceLogin(device(emu)));
        EXPECT_TRUE(t.CheckDeviceVersion(device(emu))) << version;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(DeviceTransferTest, StatusAnswersInOtherCharsetsAreRead)
{
    // A camera name with a non-ASCII letter next to the version, in the charset the answer
    // declares; without a declaration the bytes are ISO-8859-1.
    const std::string latin1 = "{\"name\":\"Kamera S\xFC"
                               "d\",\"dedized\":{\"lpr\":\"4.3.2\"}}";
    // Appending a zero byte after each byte gives UTF-16LE for this text, since each byte below
    // 0x100 is the code point of the same value.
    std::string utf16le;
    for (char c : std::string("{\"name\":\"S\xFC\",\"dedized\":{\"lpr\":\"4.4.0\"}}")) {
        utf16le.push_back(c);
        utf16le.push_back('\0');
    }
    struct Case {
        std::string body;
        std::string contentType;
    };
    // Latin-1 without and with a declaration, declared UTF-16LE, and UTF-16 with the byte-order
    // mark "\xFF\xFE", which gives the little-endian order the charset alone does not.
    const Case cases[] = {
        {latin1, "application/json"},
        {latin1, "application/json; charset=ISO-8859-1"},
        {utf16le, "application/json; charset=utf-16le"},
        {"\xFF\xFE" + utf16le, "application/json; charset=utf-16"},
    };
    for (const Case& c : cases) {
        configure([&](EmulatorConfig& e) {
            e.statusBody = c.body;
            e.statusContentType = c.contentType;
        });
        DeviceTransfer t(http, events());
        ASSERT_TRUE(t.DeviceLogin(device(emu)));
        EXPECT_TRUE(t.CheckDeviceVersion(device(emu))) << c.contentType;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(DeviceTransferTest, ReceiveGoesOnPastAFailedDownload)
{
    // Each page holds one entry with its own plate.
    emu.setList("wiegandlist.txt", "AB12$1\r\n");
    emu.setList("white.txt", "WH\r\n");
    emu.setList("black.txt", "BL\r\n");
    emu.setList("ignore.txt", "IG\r\n");
    const THostInfo host = device(emu);
    struct Case {
        const char* failing;
        int failingPage;
        bool done;
    };
    // The failing file, its page, and the expected got.ok; in both cases the other three pages
    // still arrive.
    const Case cases[] = {{"wiegandlist.txt", 0, true}, {"ignore.txt", 3, false}};
    for (const Case& c : cases) {
        configure([&](EmulatorConfig& cfg) { cfg.failDownload = c.failing; });
        messages.clear();
        DeviceTransfer t(http, events());
        const ReceiveResult got = t.ReceiveFromDevice(host);
        EXPECT_EQ(got.ok, c.done) << c.failing;
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0],
            QStringLiteral("Error: %1 - failed to get %2: the camera answered HTTP 500")
                .arg(host.hostname, QLatin1String(c.failing)));
        // Each list that arrived is its own page's, parsed while the next one downloaded.
        const char* plates[] = {"AB12", "WH", "BL", "IG"};
        for (int page = 0; page < kDevicePageCount; ++page) {
            // Exactly the failing page is missing.
            ASSERT_EQ(got.lists[page].has_value(), page != c.failingPage) << c.failing << page;
            if (got.lists[page]) {
                ASSERT_EQ(got.lists[page]->size(), 1u);
                EXPECT_EQ(got.lists[page]->front().first.toString(), QLatin1String(plates[page]));
                EXPECT_EQ(got.report.entries[page], 1);
            }
        }
        EXPECT_TRUE(got.report.failure.message.contains(QLatin1String(c.failing))) << c.failing;
    }
}

TEST_F(DeviceTransferTest, NoContentFailsAnUploadButIsAnEmptyDownload)
{
    // The camera answers 204 No Content; the login still passes.
    configure([](EmulatorConfig& c) { c.answer204 = true; });
    DeviceTransfer t(http, events());
    const THostInfo host = device(emu);
    ASSERT_TRUE(t.DeviceLogin(host));
    EXPECT_FALSE(t.UploadList(host, QStringLiteral("access"), {QStringLiteral("AB12")}, QStringLiteral("white.txt")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
        QStringLiteral("Error: %1 - failed to write white.txt: the camera answered HTTP 204").arg(host.hostname));
    QStringList lines{QStringLiteral("stale")};
    // A 204 download counts as an empty list: the stale line is cleared and no message is added.
    EXPECT_TRUE(t.DownloadList(host, QStringLiteral("access"), lines, QStringLiteral("white.txt")));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(DeviceTransferTest, FailedDownloadLeavesTheLinesAsTheyWere)
{
    configure([](EmulatorConfig& c) { c.failDownload = "black.txt"; });
    DeviceTransfer t(http, events());
    ASSERT_TRUE(t.DeviceLogin(device(emu)));
    // A failed download leaves the caller's lines as they were.
    QStringList lines{QStringLiteral("kept")};
    EXPECT_FALSE(t.DownloadList(device(emu), QStringLiteral("access"), lines, QStringLiteral("black.txt")));
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});
}

TEST_F(DeviceTransferTest, FollowsFourteenRedirectsButNotFifteen)
{
    struct Case {
        int hops;
        bool ok;
    };
    // Each case gets a new client and a cleared request log, so nothing carries over between hop
    // counts.
    for (const Case c : {Case{1, true}, Case{14, true}, Case{15, false}}) {
        configure([&](EmulatorConfig& cfg) { cfg.redirects = c.hops; });
        emu.clearRequests();
        messages.clear();
        HttpClient client;
        DeviceTransfer t(client, events());
        EXPECT_EQ(t.SendToDevice(device(emu), sampleLists()), c.ok) << c.hops;
        EXPECT_EQ(messages.size(), c.ok ? 0u : 1u) << c.hops;
        if (c.ok) {
            // The login's body and the session cookie survive the hops.
            ASSERT_FALSE(requestsTo(emu, "PUT").empty()) << c.hops;
            // rfind at 0 returning 0 means the Cookie header starts with the session cookie.
            EXPECT_EQ(requestsTo(emu, "PUT").back().header("Cookie").rfind("KOVASESSION=", 0), 0u);
            EXPECT_EQ(emu.list("black.txt"), "BL1\r\n");
        }
    }
}

TEST_F(DeviceTransferTest, CancelDuringAnUploadEndsTheSendQuietly)
{
    DeviceEmulator second(camera());
    ASSERT_TRUE(second.start());
    // The camera stalls on the white list; Cancel is pressed while the upload waits.
    emu.setRequestHook([this](const ReceivedRequest& r) {
        if (r.method == "PUT" && r.path == "/access/white.txt/file") {
            configure([](EmulatorConfig& c) { c.delayMs = 60000; });
            cancel = true;
        }
    });
    DeviceTransfer t(http, events());
    const SendAllResult result = t.SendToAll({device(emu), device(second)}, sampleLists());
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(result.devices.size(), 2u);
    // The first camera counts as failed, the second was never tried and got no request; a cancel
    // shows no error message.
    EXPECT_EQ(result.devices[0].state, DeviceOutcome::State::Failed);
    EXPECT_EQ(result.devices[0].mark(), 1);
    EXPECT_EQ(result.devices[1].state, DeviceOutcome::State::NotTried);
    EXPECT_EQ(result.devices[1].mark(), 0);
    EXPECT_TRUE(second.requests().empty());
    {
        // The cancelled upload's multipart type is not what the client sends next.
        DeviceTransfer next(http);
        ASSERT_TRUE(next.DeviceLogin(device(second)));
        ASSERT_EQ(second.requests().size(), 1u);
        EXPECT_EQ(second.requests()[0].header("Content-Type"), "application/x-www-form-urlencoded");
    }
    const SendSummary s = ComposeSendSummary(result);
    EXPECT_TRUE(s.isError);
    // The summary says which file was replaced before the cancel and which were not.
    EXPECT_EQ(s.text,
        QStringLiteral("Failed to send to:\r\r+ %1 - failed to write white.txt: cancelled; wiegandlist.txt was "
                       "already replaced, white.txt, black.txt and ignore.txt were not: the camera holds a mix. Send "
                       "all four again to replace them all.\r\r\rCancelled, not sent "
                       "to:\r\r+ %2\r")
            .arg(device(emu).hostname, device(second).hostname));
    // Removed because it captures this and reconfigures emu.
    emu.setRequestHook({});
}

TEST_F(DeviceTransferTest, CancelledReceiveKeepsOnlyTheListsThatArrived)
{
    emu.setList("wiegandlist.txt", "AB12$1\r\n");
    emu.setList("white.txt", "WH\r\n");
    // Cancel is set when black.txt is asked for, after wiegand and white have arrived.
    emu.setRequestHook([this](const ReceivedRequest& r) {
        if (r.path == "/access/black.txt/file") {
            configure([](EmulatorConfig& c) { c.delayMs = 60000; });
            cancel = true;
        }
    });
    DeviceTransfer t(http, events());
    const ReceiveResult got = t.ReceiveFromDevice(device(emu));
    EXPECT_FALSE(got.ok);
    EXPECT_TRUE(got.cancelled);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(got.lists[0].has_value());
    EXPECT_TRUE(got.lists[1].has_value());
    EXPECT_FALSE(got.lists[2].has_value());
    EXPECT_FALSE(got.lists[3].has_value());
    // The last GET is black.txt: ignore.txt was never requested.
    EXPECT_EQ(requestsTo(emu, "GET").back().path, "/access/black.txt/file");
    emu.setRequestHook({});
}

TEST_F(DeviceTransferTest, CancelBeforeStartTriesNoDevice)
{
    // Set before the send, so no camera is contacted and no summary is shown.
    cancel = true;
    DeviceTransfer t(http, events());
    const SendAllResult result = t.SendToAll({device(emu)}, sampleLists());
    EXPECT_EQ(result.devices[0].state, DeviceOutcome::State::NotTried);
    EXPECT_TRUE(emu.requests().empty());
    EXPECT_FALSE(ComposeSendSummary(result).show);
}

}  // namespace
