// Send and receive against emulated cameras on loopback, reading what arrived on the wire.

#include "device/DeviceTransfer.h"
#include "DeviceEmulator.h"
#include "common/DeadPort.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

const char* const kUser = "admin";
const char* const kPassword = "pw 7&=\xC3\xA9";

ListEntry entry(const char* plate, const char* second)
{
    ListEntry e;
    e.first = QString::fromUtf8(plate);
    e.second = QString::fromUtf8(second);
    return e;
}

DeviceListSnapshot sampleLists()
{
    DeviceListSnapshot lists;
    lists[0] = {entry("AB12", "123"),
        entry("\xC3\x81"
              "B 34",
            "0x1F"),
        entry("AB12", "77")};
    lists[1] = {entry("WH1", ""), entry("WH2", "20231220-20231221;00:00-23:59(1111111)")};
    lists[2] = {entry("BL1", "")};
    lists[3] = {};
    for (auto& l : lists)
        for (size_t i = 0; i < l.size(); ++i)
            l[i].rowNumber = static_cast<qint32>(i + 1);
    return lists;
}

void expectSameEntries(const ListRows& got, const ListRows& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first) << i;
        EXPECT_EQ(got[i].second, want[i].second) << i;
        EXPECT_EQ(got[i].rowNumber, static_cast<qint32>(i + 1));
    }
}

std::vector<ReceivedRequest> requestsTo(const DeviceEmulator& emu, const std::string& method)
{
    std::vector<ReceivedRequest> out;
    for (const ReceivedRequest& r : emu.requests())
        if (r.method == method)
            out.push_back(r);
    return out;
}

class DeviceTransferTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(emu.start("127.0.0.1", 0)); }

    static EmulatorConfig camera()
    {
        EmulatorConfig c;
        c.username = kUser;
        c.password = kPassword;
        return c;
    }
    static THostInfo device(const DeviceEmulator& e)
    {
        return {QString::fromStdString(e.hostText()), QString::fromUtf8(kUser), QString::fromUtf8(kPassword)};
    }
    TransferEvents events()
    {
        TransferEvents ev;
        ev.error = [this](const QString& m) { messages.push_back(m); };
        ev.progress = [this](const TransferProgress& p) { steps.push_back(p); };
        ev.cancel = &cancel;
        return ev;
    }
    void configure(const std::function<void(EmulatorConfig&)>& change)
    {
        EmulatorConfig c = emu.config();
        change(c);
        emu.setConfig(c);
    }

    DeviceEmulator emu{camera()};
    HttpClient http;
    std::atomic_bool cancel{false};
    std::vector<QString> messages;
    std::vector<TransferProgress> steps;
};

TEST_F(DeviceTransferTest, FullSendThenFullReceiveGivesTheSameLists)
{
    const DeviceListSnapshot lists = sampleLists();
    DeviceTransfer t(http, events());
    ASSERT_TRUE(t.SendToDevice(device(emu), lists));
    EXPECT_TRUE(messages.empty());

    EXPECT_EQ(emu.list("wiegandlist.txt"),
        "AB12$123\r\n\xC3\x81"
        "B 34$0x1F\r\nAB12$77\r\n");
    EXPECT_EQ(emu.list("white.txt"), "WH1\r\nWH2;20231220-20231221;00:00-23:59(1111111)\r\n");
    EXPECT_EQ(emu.list("black.txt"), "BL1\r\n");
    EXPECT_EQ(emu.list("ignore.txt"), "");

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
    ASSERT_EQ(steps.size(), 12u);
    EXPECT_EQ(steps[0].step, TransferProgress::Step::Login);
    EXPECT_EQ(steps[1].step, TransferProgress::Step::VersionCheck);
    EXPECT_EQ(steps[3].file, "white.txt");
    EXPECT_EQ(steps[3].step, TransferProgress::Step::Upload);
    EXPECT_EQ(steps[6].device, 2);
    EXPECT_EQ(steps[6].deviceCount, 2);
    EXPECT_EQ(steps[6].host, QString::fromStdString(second.hostText()));
}

TEST_F(DeviceTransferTest, UnreachableDeviceFailsAndTheOtherIsServed)
{
    DeadPort dead;
    const THostInfo unreachable{dead.host(), QStringLiteral("root"), QStringLiteral("x")};
    const QString served = QString::fromStdString(emu.hostText());
    struct Case {
        bool deadFirst;
        const char* summary;
    };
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
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0],
            QStringLiteral("Error: %1 - failed to login root: nothing answers at that address (connection refused)")
                .arg(dead.host()));
        const size_t deadIndex = c.deadFirst ? 0 : 1;
        ASSERT_EQ(result.devices.size(), 2u);
        EXPECT_EQ(result.devices[deadIndex].state, DeviceOutcome::State::Failed);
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
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_EQ(puts[1].path, "/access/white.txt/file");
    EXPECT_TRUE(http.contentType().isEmpty());
}

TEST_F(DeviceTransferTest, FailedVersionCheckChangesNoList)
{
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
    std::string utf16le;
    for (char c : std::string("{\"name\":\"S\xFC\",\"dedized\":{\"lpr\":\"4.4.0\"}}")) {
        utf16le.push_back(c);
        utf16le.push_back('\0');
    }
    struct Case {
        std::string body;
        std::string contentType;
    };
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
        for (int page = 0; page < kDevicePageCount; ++page)
            EXPECT_EQ(got.lists[page].has_value(), page != c.failingPage) << c.failing << page;
    }
}

TEST_F(DeviceTransferTest, NoContentFailsAnUploadButIsAnEmptyDownload)
{
    configure([](EmulatorConfig& c) { c.answer204 = true; });
    DeviceTransfer t(http, events());
    const THostInfo host = device(emu);
    ASSERT_TRUE(t.DeviceLogin(host));
    EXPECT_FALSE(t.UploadList(host, QStringLiteral("access"), {QStringLiteral("AB12")}, QStringLiteral("white.txt")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
        QStringLiteral("Error: %1 - failed to write white.txt: the camera answered HTTP 204").arg(host.hostname));
    QStringList lines{QStringLiteral("stale")};
    EXPECT_TRUE(t.DownloadList(host, QStringLiteral("access"), lines, QStringLiteral("white.txt")));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(DeviceTransferTest, FailedDownloadLeavesTheLinesAsTheyWere)
{
    configure([](EmulatorConfig& c) { c.failDownload = "black.txt"; });
    DeviceTransfer t(http, events());
    ASSERT_TRUE(t.DeviceLogin(device(emu)));
    QStringList lines{QStringLiteral("kept")};
    EXPECT_FALSE(t.DownloadList(device(emu), QStringLiteral("access"), lines, QStringLiteral("black.txt")));
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});
}

TEST_F(DeviceTransferTest, SessionCookieGoesBackWithEveryLaterRequest)
{
    DeviceTransfer t(http, events());
    ASSERT_TRUE(t.ReceiveFromDevice(device(emu)).ok);
    const auto reqs = emu.requests();
    ASSERT_EQ(reqs.size(), 6u);
    EXPECT_FALSE(reqs[0].hasHeader("Cookie"));
    const std::string cookie = reqs[1].header("Cookie");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^KOVASESSION=[0-9a-f]{32}$"))
                    .match(QString::fromStdString(cookie))
                    .hasMatch())
        << cookie;
    for (size_t i = 1; i < reqs.size(); ++i)
        EXPECT_EQ(reqs[i].header("Cookie"), cookie) << reqs[i].path;
}

TEST_F(DeviceTransferTest, WrongPasswordFailsTheLogin)
{
    THostInfo host = device(emu);
    host.password = QStringLiteral("wrong");
    DeviceTransfer t(http, events());
    EXPECT_FALSE(t.DeviceLogin(host));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
        QStringLiteral("Error: %1 - failed to login admin: the camera refused the user name or password")
            .arg(host.hostname));
}

TEST_F(DeviceTransferTest, FormEncodedCredentialsArriveIntact)
{
    const char* user = "op er&a=t\xC3\xA9";
    configure([&](EmulatorConfig& c) { c.username = user; });
    THostInfo host = device(emu);
    host.username = QString::fromUtf8(user);
    DeviceTransfer t(http, events());
    EXPECT_TRUE(t.DeviceLogin(host));
    const auto posts = requestsTo(emu, "POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, "username=op+er%26a%3Dt%C3%A9&password=pw+7%26%3D%C3%A9");
}

TEST_F(DeviceTransferTest, LoginRequestOnTheWire)
{
    DeviceTransfer t(http, events());
    ASSERT_TRUE(t.DeviceLogin(device(emu)));
    ASSERT_TRUE(t.CheckDeviceVersion(device(emu)));
    const auto reqs = emu.requests();
    ASSERT_EQ(reqs.size(), 2u);
    const ReceivedRequest& login = reqs[0];
    EXPECT_EQ(login.method, "POST");
    EXPECT_EQ(login.path, "/login");
    EXPECT_EQ(login.version, "HTTP/1.0");
    const std::string body = "username=admin&password=pw+7%26%3D%C3%A9";
    EXPECT_EQ(login.body, body);
    EXPECT_EQ(login.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(login.header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(login.header("Host"), emu.hostText());
    EXPECT_EQ(login.header("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(login.header("Accept-Encoding"), "identity");
    EXPECT_EQ(login.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(login.header("Connection"), "keep-alive");
    EXPECT_FALSE(login.hasHeader("Cookie"));
    EXPECT_FALSE(login.hasHeader("Expect"));

    const ReceivedRequest& status = reqs[1];
    EXPECT_EQ(status.method, "GET");
    EXPECT_EQ(status.path, "/live/status");
    EXPECT_EQ(status.version, "HTTP/1.1");
    EXPECT_EQ(status.header("Connection"), "keep-alive");
    EXPECT_FALSE(status.hasHeader("Content-Length"));
    EXPECT_EQ(status.body, "");
}

TEST_F(DeviceTransferTest, UploadBodiesArriveByteForByte)
{
    DeviceTransfer t(http, events());
    const THostInfo host = device(emu);
    ASSERT_TRUE(t.DeviceLogin(host));
    ASSERT_TRUE(t.UploadList(host, QStringLiteral("access"), {}, QStringLiteral("ignore.txt")));
    ASSERT_TRUE(t.UploadList(host, QStringLiteral("access"),
        {QStringLiteral("AB12"),
            QString::fromUtf8("\xC3\x89"
                              "X;a;b")},
        QStringLiteral("black.txt")));
    const auto puts = requestsTo(emu, "PUT");
    ASSERT_EQ(puts.size(), 2u);
    const char* values[] = {"", "AB12\r\n\xC3\x89X;a;b\r\n"};
    const char* files[] = {"ignore.txt", "black.txt"};
    for (size_t i = 0; i < 2; ++i) {
        const std::string type = puts[i].header("Content-Type");
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("^multipart/form-data; boundary=(-{8}\\d{15})$"))
                  .match(QString::fromStdString(type));
        ASSERT_TRUE(m.hasMatch()) << type;
        const std::string boundary = m.captured(1).toStdString();
        const std::string expected = "--" + boundary
            + "\r\n"
              "Content-Disposition: form-data; name=\"list\"; filename=\""
            + files[i]
            + "\"\r\n"
              "Content-Type: text/plain; charset=\"UTF-8\"\r\n"
              "Content-Transfer-Encoding: binary\r\n"
              "\r\n"
            + values[i]
            + "\r\n"
              "--"
            + boundary + "--\r\n";
        EXPECT_EQ(puts[i].body, expected);
        EXPECT_EQ(puts[i].header("Content-Length"), std::to_string(expected.size()));
        EXPECT_EQ(puts[i].version, "HTTP/1.1");
        EXPECT_EQ(puts[i].path, std::string("/access/") + files[i] + "/file");
    }
    EXPECT_EQ(emu.list("ignore.txt"), "");
    EXPECT_EQ(emu.list("black.txt"), values[1]);
}

TEST_F(DeviceTransferTest, ContentTypeSticksToTheClient)
{
    DeviceTransfer t(http, events());
    ASSERT_TRUE(t.SendToDevice(device(emu), sampleLists()));
    ASSERT_TRUE(t.ReceiveFromDevice(device(emu)).ok);
    const auto reqs = emu.requests();
    ASSERT_EQ(reqs.size(), 12u);
    const std::string form = "application/x-www-form-urlencoded";
    // Send: login, status, four uploads.
    EXPECT_EQ(reqs[0].header("Content-Type"), form);
    EXPECT_EQ(reqs[1].header("Content-Type"), form);
    for (size_t i = 2; i < 6; ++i)
        EXPECT_EQ(reqs[i].header("Content-Type").rfind("multipart/form-data; boundary=--------", 0), 0u) << i;
    // Receive: login, status and four downloads, all without a body.
    for (size_t i = 6; i < 12; ++i)
        EXPECT_EQ(reqs[i].header("Content-Type"), form) << reqs[i].path;
    EXPECT_EQ(http.contentType(), QByteArray(form.c_str()));
}

TEST_F(DeviceTransferTest, ReceivedLinesFollowTheListRules)
{
    emu.setList("wiegandlist.txt", "AB12$123\r\nAB12$123$9\nAB12$0\rAB12$\r\nNOID\r\nAB12$123\r\n");
    emu.setList("white.txt", "AB12\r\nAB12;X\r\nAB12;a;b;c\r\n\r\nAB12;\r\n");
    emu.setList("black.txt", "");
    emu.setList("ignore.txt", "\xC3\x89Z;20231220-20231221;00:00-23:59(1111111)");
    DeviceTransfer t(http, events());
    const ReceiveResult got = t.ReceiveFromDevice(device(emu));
    ASSERT_TRUE(got.ok);
    expectSameEntries(*got.lists[0], {entry("AB12", "123"), entry("AB12", "123"), entry("AB12", "123")});
    expectSameEntries(*got.lists[1], {entry("AB12", ""), entry("AB12", "a;b")});
    expectSameEntries(*got.lists[2], {});
    expectSameEntries(*got.lists[3], {entry("\xC3\x89Z", "20231220-20231221;00:00-23:59(1111111)")});
}

TEST_F(DeviceTransferTest, ListWithoutCharsetIsReadAsLatin1)
{
    configure([](EmulatorConfig& c) { c.listContentType = "text/plain"; });
    emu.setList("white.txt", "\xC9Z1\r\n");
    DeviceTransfer t(http, events());
    ASSERT_TRUE(t.DeviceLogin(device(emu)));
    QStringList lines;
    ASSERT_TRUE(t.DownloadList(device(emu), QStringLiteral("access"), lines, QStringLiteral("white.txt")));
    EXPECT_EQ(lines, QStringList{QString::fromUtf8("\xC3\x89Z1")});
}

TEST_F(DeviceTransferTest, FollowsFourteenRedirectsButNotFifteen)
{
    struct Case {
        int hops;
        bool ok;
    };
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
    EXPECT_EQ(result.devices[0].state, DeviceOutcome::State::Failed);
    EXPECT_EQ(result.devices[0].mark(), 1);
    EXPECT_EQ(result.devices[1].state, DeviceOutcome::State::NotTried);
    EXPECT_EQ(result.devices[1].mark(), 0);
    EXPECT_TRUE(second.requests().empty());
    EXPECT_TRUE(http.contentType().isEmpty());
    const SendSummary s = ComposeSendSummary(result);
    EXPECT_TRUE(s.isError);
    EXPECT_EQ(s.text,
        QStringLiteral("Failed to send to:\r\r+ %1 - failed to write white.txt: cancelled\r\r\rCancelled, not sent "
                       "to:\r\r+ %2\r")
            .arg(device(emu).hostname, device(second).hostname));
    emu.setRequestHook({});
}

TEST_F(DeviceTransferTest, CancelledReceiveKeepsOnlyTheListsThatArrived)
{
    emu.setList("wiegandlist.txt", "AB12$1\r\n");
    emu.setList("white.txt", "WH\r\n");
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
    EXPECT_EQ(requestsTo(emu, "GET").back().path, "/access/black.txt/file");
    emu.setRequestHook({});
}

TEST_F(DeviceTransferTest, CancelBeforeStartTriesNoDevice)
{
    cancel = true;
    DeviceTransfer t(http, events());
    const SendAllResult result = t.SendToAll({device(emu)}, sampleLists());
    EXPECT_EQ(result.devices[0].state, DeviceOutcome::State::NotTried);
    EXPECT_TRUE(emu.requests().empty());
    EXPECT_FALSE(ComposeSendSummary(result).show);
}

}  // namespace
