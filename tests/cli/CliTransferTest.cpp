// check, send and receive against emulated cameras on loopback.
#include "CliTest.h"

#include <QJsonArray>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "common/TestSockets.h"

namespace {

// A loopback port that nothing listens on.
QString closedHost()
{
    // The address is zero-initialised, so its port is 0 and bind lets the system choose a free
    // port. getsockname reads that port back. The socket is closed again before returning, which
    // leaves the port with no listener, so a connection to it is refused.
    const TestSocket fd = openTestSocket();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    closeTestSocket(fd);
    return QStringLiteral("127.0.0.1:%1").arg(ntohs(addr.sin_port));
}

// Each request the emulator recorded becomes "METHOD path", in the emulator's order, so a whole
// exchange can be compared with kSendRequests in one assertion.
std::vector<std::string> requestLines(const DeviceEmulator& cam)
{
    std::vector<std::string> lines;
    for (const ReceivedRequest& r : cam.requests())
        lines.push_back(r.method + ' ' + r.path);
    return lines;
}

// A send as set by default: the camera's four lists are kept first, each upload is read back.
const std::vector<std::string> kSendRequests{"POST /login", "GET /live/status", "GET /access/wiegandlist.txt/file",
    "GET /access/white.txt/file", "GET /access/black.txt/file", "GET /access/ignore.txt/file",
    "PUT /access/wiegandlist.txt/file", "GET /access/wiegandlist.txt/file", "PUT /access/white.txt/file",
    "GET /access/white.txt/file", "PUT /access/black.txt/file", "GET /access/black.txt/file",
    "PUT /access/ignore.txt/file", "GET /access/ignore.txt/file"};

// One row of the check test. With unreachable set, config is not used and the host is a closed
// port. code is the expected exit code. line is the expected text after the host on the single
// line of standard output. message holds %1 for the host.
struct CheckCase {
    const char* name;
    EmulatorConfig config;
    bool unreachable;
    int code;
    const char* line;
    const char* message;  // on standard error; empty: none at all
};

// Test names and listings show the case by name, never its raw bytes (which may hold logins).
[[maybe_unused]] void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliCheckTest : public CliTest, public ::testing::WithParamInterface<CheckCase>
{};

// Every case expects exactly one line on standard output: the host followed by the case's line.
// The case's message decides what standard error must hold.
TEST_P(CliCheckTest, OneLinePerDeviceAndTheWindowsMessage)
{
    const CheckCase& c = GetParam();
    // The host is added to the device list either way, so "check" accepts it as a known device,
    // even when nothing listens there.
    const QString h = c.unreachable ? closedHost() : host(camera(c.config));
    addDevice(h);
    const CliRun r = cli({QStringLiteral("check"), h});
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.outLines(), QStringList({h + QLatin1String(c.line)}));
    // A message whose first character is the terminator means standard error must be empty.
    // Otherwise the host replaces %1, and the result is compared with the trimmed standard error.
    if (*c.message) {
        EXPECT_EQ(r.err.trimmed(), QString::fromLatin1(c.message).arg(h));
    } else {
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
}

// Returns a default configuration with only the reported version changed.
EmulatorConfig withVersion(const char* version)
{
    EmulatorConfig c;
    c.version = version;
    return c;
}

// Returns a default configuration with only the accepted password changed.
EmulatorConfig withPassword(const char* password)
{
    EmulatorConfig c;
    c.password = password;
    return c;
}

// Each case here has an empty message, so each one also asserts that standard error stays empty.
// Only CurrentVersion exits 0. 4.3.1 is reported as older than 4.3.2 and ends in exit code 1.
const CheckCase kCheckCases[] = {
    // A device reached over plain http is named as such on its line.
    {"CurrentVersion", withVersion("4.4.0"), false, 0, ": ok, plain http: the password travels unencrypted", ""},
    // A failure is printed once: its line says what failed and why, and nothing goes to standard error.
    {"OldVersion", withVersion("4.3.1"), false, 1,
        ": failed (KOVA software version incompatible, please update: the software is older than 4.3.2 (the "
        "camera reports 4.3.1))",
        ""},
    {"WrongPassword", withPassword("other"), false, 1,
        ": failed (failed to login admin: the camera refused the user name or password)", ""},
    {"Unreachable", {}, true, 1,
        ": failed (failed to login admin: nothing answers at that address (connection refused))", ""},
};

// Names each instance after its case, for example Cli/CliCheckTest.OldVersion, through the name
// field rather than the bytes of the configuration.
INSTANTIATE_TEST_SUITE_P(Cli, CliCheckTest, ::testing::ValuesIn(kCheckCases),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// Each of the three commands names one unknown device, and "check" names a known one as well. The
// empty request log at the end shows that all names are resolved before any camera is contacted,
// because the known camera gets no login either.
TEST_F(CliTest, AnUnknownHostIsBadUsageAndNoDeviceIsContacted)
{
    DeviceEmulator& cam = camera();
    addDevice(host(cam));
    const QStringList commands[]
        = {{"check", host(cam), "cam-unknown"}, {"send", "cam-unknown", host(cam)}, {"receive", "cam-unknown"}};
    for (const QStringList& command : commands) {
        const CliRun r = cli(command);
        EXPECT_EQ(r.code, 2) << command.first().toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("Unknown device: cam-unknown"))) << r.err.toStdString();
    }
    EXPECT_TRUE(cam.requests().empty());
}

class CliSendTest : public CliTest
{
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        // The lists are imported in the order Wiegand, white, black, ignore, and the ignore list
        // is empty.
        importLists("AB12CD;123456\r\nXY99;$1F\r\n",
            "AB12CD;\r\n\"P 1\";\"20240101-20241231;00:00-23:59(1111111)\"\r\n", "BL4CK;\r\n", "");
    }

    // The lists imported in SetUp reach the camera rewritten. "AB12CD;123456" becomes
    // "AB12CD$123456", with the separator turned into '$', so "XY99;$1F" becomes "XY99$$1F". The
    // quotes around "P 1" and its validity field are dropped, and a trailing ';' after a lone code
    // is removed.
    void expectListsArrived(const DeviceEmulator& cam)
    {
        EXPECT_EQ(cam.list("wiegandlist.txt"), "AB12CD$123456\r\nXY99$$1F\r\n");
        EXPECT_EQ(cam.list("white.txt"), "AB12CD\r\nP 1;20240101-20241231;00:00-23:59(1111111)\r\n");
        EXPECT_EQ(cam.list("black.txt"), "BL4CK\r\n");
        EXPECT_EQ(cam.list("ignore.txt"), "");
        // The request sequence must match exactly, so an extra, missing or reordered request fails
        // the test.
        EXPECT_EQ(requestLines(cam), kSendRequests);
    }
};

TEST_F(CliSendTest, SendsTheFourListsToEveryDeviceAndPrintsTheWindowsSummary)
{
    DeviceEmulator& a = camera();
    DeviceEmulator& b = camera();
    addDevice(host(a));
    addDevice(host(b));
    // The preset "OLD" ignore list shows that a send overwrites what the camera held: afterwards
    // the list is the empty one from SetUp.
    a.setList("ignore.txt", "OLD\r\n");

    const CliRun r = cli({QStringLiteral("send")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    expectListsArrived(a);
    expectListsArrived(b);
    EXPECT_EQ(r.out,
        QStringLiteral("%1: sent\n%2: sent\nAll lists successfully sent to :\n\n+ %1\n+ %2\n").arg(host(a), host(b)));
    EXPECT_TRUE(r.err.isEmpty());
}

// The three cameras fail at login, fail on the white list's upload, and succeed. The exit code is
// 1 once any device fails. In the plain text, the failed devices are listed by host alone under
// "Failed to send to:".
TEST_F(CliSendTest, AFailedDeviceIsReportedAndTheOthersAreStillServed)
{
    DeviceEmulator& bad = camera(withPassword("other"));
    EmulatorConfig stopAtWhite;
    stopAtWhite.failUpload = "white.txt";
    DeviceEmulator& half = camera(stopAtWhite);
    DeviceEmulator& good = camera();
    for (DeviceEmulator* cam : {&bad, &half, &good})
        addDevice(host(*cam));

    const CliRun r = cli({QStringLiteral("send")});
    EXPECT_EQ(r.code, 1);
    // Each failure once, in its device's line; the summary names the devices.
    EXPECT_EQ(r.out,
        QStringLiteral("%1: failed (failed to login admin: the camera refused the user name or password)\n"
                       "%2: failed (failed to write white.txt: the camera answered HTTP 500)\n%3: sent\n"
                       "Failed to send to:\n\n"
                       "+ %1\n"
                       "+ %2\n"
                       "\n\nAll lists successfully sent to :\n\n+ %3\n")
            .arg(host(bad), host(half), host(good)));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // The white list stopped the send: the Wiegand list arrived, black and ignore were not sent.
    EXPECT_EQ(requestLines(half), std::vector<std::string>(kSendRequests.begin(), kSendRequests.begin() + 9));
    expectListsArrived(good);
}

TEST_F(CliSendTest, SendsOnlyToTheNamedDevicesInListOrder)
{
    DeviceEmulator& a = camera();
    DeviceEmulator& b = camera();
    DeviceEmulator& c = camera();
    for (DeviceEmulator* cam : {&a, &b, &c})
        addDevice(host(*cam));
    // Camera c is named before camera a, and a is given in upper case. The first two output lines
    // put a before c, which shows that the output follows the device list and that names match
    // regardless of case. Camera b must see no request.
    const CliRun r = cli({QStringLiteral("send"), host(c), host(a).toUpper()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(
        r.outLines().mid(0, 2), QStringList({host(a) + QStringLiteral(": sent"), host(c) + QStringLiteral(": sent")}));
    EXPECT_TRUE(b.requests().empty());
    expectListsArrived(c);
}

TEST_F(CliSendTest, ParallelSendKeepsEachDevicesRequestOrder)
{
    std::vector<DeviceEmulator*> cams;
    for (int i = 0; i < 6; ++i) {
        EmulatorConfig slow;
        // The delays cycle 0, 20 and 40 ms, so devices finish in an order different from the
        // list's.
        slow.delayMs = 20 * (i % 3);
        cams.push_back(&camera(slow));
        addDevice(host(*cams.back()));
    }
    const CliRun r
        = cli({QStringLiteral("send"), QStringLiteral("--parallel"), QStringLiteral("4"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (DeviceEmulator* cam : cams) {
        expectListsArrived(*cam);
        // Each device got a session of its own: no request came without the login's cookie.
        for (const ReceivedRequest& req : cam->requests()) {
            if (req.path != "/login") {
                EXPECT_TRUE(req.hasHeader("Cookie")) << req.path;
            }
        }
    }
    // One JSON object per device and then one summary, which makes seven objects. The devices may
    // finish in any order, so their hosts are sorted before being compared.
    const auto objects = r.jsonLines();
    ASSERT_EQ(objects.size(), cams.size() + 1);
    QStringList finished;
    for (size_t i = 0; i < cams.size(); ++i) {
        EXPECT_EQ(objects[i].value(QStringLiteral("type")).toString(), QStringLiteral("device"));
        EXPECT_TRUE(objects[i].value(QStringLiteral("ok")).toBool());
        finished.append(objects[i].value(QStringLiteral("host")).toString());
    }
    finished.sort();
    QStringList expected;
    for (DeviceEmulator* cam : cams)
        expected.append(host(*cam));
    expected.sort();
    EXPECT_EQ(finished, expected);
    // The summary still lists the devices in device-list order.
    EXPECT_EQ(objects.back().value(QStringLiteral("succeeded")).toArray().at(0).toString(), host(*cams.front()));
}

// A rendezvous between the two cameras' login hooks. Each hook counts its arrival, wakes the other
// and waits for both to be there, and met counts the hooks that saw both. met reaches 2 only if
// both logins are in flight at once. The 20 s limit ends the wait when they are not.
TEST_F(CliSendTest, ParallelSendServesTheDevicesAtTheSameTime)
{
    // Each camera holds its login until the other's has arrived too: served one after the other,
    // neither would ever see the other's.
    struct Meeting {
        std::mutex mutex;
        std::condition_variable changed;
        int arrived = 0;
        int met = 0;
    };
    // The hooks hold a shared_ptr copy, so the Meeting outlives whichever of the hooks and the
    // test ends last.
    const auto meeting = std::make_shared<Meeting>();
    DeviceEmulator& a = camera();
    DeviceEmulator& b = camera();
    for (DeviceEmulator* cam : {&a, &b}) {
        addDevice(host(*cam));
        cam->setRequestHook([meeting](const ReceivedRequest& r) {
            if (r.path != "/login")
                return;
            std::unique_lock lock(meeting->mutex);
            ++meeting->arrived;
            meeting->changed.notify_all();
            if (meeting->changed.wait_for(lock, std::chrono::seconds(20), [&] { return meeting->arrived >= 2; }))
                ++meeting->met;
        });
    }
    const CliRun r = cli({QStringLiteral("send"), QStringLiteral("--parallel"), QStringLiteral("2")});
    // The hooks are removed once the command has ended, so no request made later still goes
    // through them.
    for (DeviceEmulator* cam : {&a, &b})
        cam->setRequestHook(nullptr);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The hooks ran on the emulators' threads, so met is read under the same mutex they used.
    std::lock_guard lock(meeting->mutex);
    EXPECT_EQ(meeting->met, 2);
    expectListsArrived(a);
    expectListsArrived(b);
}

// The first camera reports 4.3.1, which fails the version check; the second succeeds.
TEST_F(CliSendTest, JsonOutputCarriesResultsErrorsAndTheSummary)
{
    DeviceEmulator& bad = camera(withVersion("4.3.1"));
    DeviceEmulator& good = camera();
    addDevice(host(bad));
    addDevice(host(good));
    const CliRun r = cli({QStringLiteral("--json"), QStringLiteral("send")});
    EXPECT_EQ(r.code, 1);
    const auto objects = r.jsonLines();
    ASSERT_EQ(objects.size(), 3u) << r.out.toStdString();
    EXPECT_EQ(objects[0].value(QStringLiteral("host")).toString(), host(bad));
    EXPECT_FALSE(objects[0].value(QStringLiteral("ok")).toBool());
    // The field names them errors: no "Error: " before the words.
    EXPECT_EQ(objects[0].value(QStringLiteral("errors")).toArray().at(0).toString(),
        QStringLiteral("%1 - KOVA software version incompatible, please update: the software is older than "
                       "4.3.2 (the camera reports 4.3.1)")
            .arg(host(bad)));
    EXPECT_EQ(objects[0].value(QStringLiteral("reason")).toString(), "old-version");
    EXPECT_EQ(objects[0].value(QStringLiteral("reasonText")).toString(),
        "the software is older than 4.3.2 (the camera reports 4.3.1)");
    EXPECT_TRUE(objects[1].value(QStringLiteral("ok")).toBool());
    EXPECT_FALSE(objects[1].contains(QStringLiteral("reason")));
    const QJsonObject summary = objects[2];
    EXPECT_EQ(summary.value(QStringLiteral("type")).toString(), QStringLiteral("summary"));
    EXPECT_FALSE(summary.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(summary.value(QStringLiteral("failed")).toArray(), QJsonArray({host(bad)}));
    EXPECT_EQ(summary.value(QStringLiteral("succeeded")).toArray(), QJsonArray({host(good)}));
    // Unlike the plain send output, this summary text puts each failed host's message after it, as
    // "host - message".
    EXPECT_EQ(summary.value(QStringLiteral("text")).toString(),
        QStringLiteral("Failed to send to:\n\n+ %1 - KOVA software version incompatible, please update: the "
                       "software is older than 4.3.2 (the camera reports 4.3.1)\n\n\nAll lists successfully sent to "
                       ":\n\n+ %2\n")
            .arg(host(bad), host(good)));
    const QJsonArray failures = summary.value(QStringLiteral("failures")).toArray();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.at(0).toObject().value(QStringLiteral("host")).toString(), host(bad));
    EXPECT_EQ(failures.at(0).toObject().value(QStringLiteral("reason")).toString(), "old-version");
}

class CliReceiveTest : public CliTest
{
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        importLists("OLDW;1\r\n", "OLDWHITE;\r\n", "OLDBLACK;\r\n", "OLDIGNORE;\r\n");
    }

    // Reads the stored list whose file name is KOVA_List followed by the suffix, from the state
    // folder.
    QByteArray stateList(const char* suffix) const
    {
        return readFile(stateDir() + QStringLiteral("/KOVA_List") + QLatin1String(suffix));
    }

    // These camera lists hold a repeated code, extra fields and, in black.txt, bare LF line ends,
    // so that receive's rules show in the stored result.
    void fillCamera(DeviceEmulator& cam)
    {
        cam.setList("wiegandlist.txt", "AB12$123\r\nAB12$0\r\nCD34$77$9\r\n");
        cam.setList("white.txt", "AB12\r\nAB12;X\r\nEF56;a;b;c\r\n");
        cam.setList("black.txt", "BL1\nBL2\n");
        cam.setList("ignore.txt", "IG1\r\n");
    }
};

// Wiegand keeps the first "AB12" and drops "AB12$0"; from "CD34$77$9" it keeps two fields, which
// gives 2 entries. White drops the repeated AB12, and from "EF56;a;b;c" it keeps "a;b" quoted as
// one field. Black's LF lines are stored with CRLF and a trailing ';'. One entry is printed as "1
// entry".
TEST_F(CliReceiveTest, ReplacesTheFourListsByTheWindowsRules)
{
    DeviceEmulator& cam = camera();
    fillCamera(cam);
    addDevice(host(cam));
    const CliRun r = cli({QStringLiteral("receive"), host(cam)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(),
        QStringList({QStringLiteral("wiegandlist.txt: 2 entries"), QStringLiteral("white.txt: 2 entries"),
            QStringLiteral("black.txt: 2 entries"), QStringLiteral("ignore.txt: 1 entry"), QStringLiteral("Done")}));
    EXPECT_EQ(stateList(".lst"), "AB12;123\r\nCD34;77\r\n");
    EXPECT_EQ(stateList(".lst_white"), "AB12;\r\nEF56;\"a;b\"\r\n");
    EXPECT_EQ(stateList(".lst_black"), "BL1;\r\nBL2;\r\n");
    EXPECT_EQ(stateList(".lst_ignore"), "IG1;\r\n");
}

// Only the white list's download answers 500. The error goes to standard error even with --json.
TEST_F(CliReceiveTest, AListThatDoesNotArriveStaysAsItWas)
{
    EmulatorConfig noWhite;
    noWhite.failDownload = "white.txt";
    DeviceEmulator& cam = camera(noWhite);
    fillCamera(cam);
    addDevice(host(cam));
    const CliRun r = cli({QStringLiteral("receive"), host(cam), QStringLiteral("--json")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.trimmed(),
        QStringLiteral("Error: %1 - failed to get white.txt: the camera answered HTTP 500").arg(host(cam)));
    const auto objects = r.jsonLines();
    // Objects 1 and 2 are the white and black lists' results, and object 4 is the final one. White
    // keeps its old content while black is replaced, so each list is replaced on its own.
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_FALSE(objects[1].value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(objects[2].value(QStringLiteral("entries")).toInt(), 2);
    // The ignore list arrived, so the window would say "Done".
    EXPECT_TRUE(objects[4].value(QStringLiteral("done")).toBool());
    EXPECT_FALSE(objects[4].value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(stateList(".lst_white"), "OLDWHITE;\r\n");
    EXPECT_EQ(stateList(".lst_black"), "BL1;\r\nBL2;\r\n");
}

// Each pass uses a fresh camera but the same state folder. Neither a gzip-encoded answer nor a
// body longer than announced may replace any list, and the last log entry must carry the reason
// "bad-answer".
TEST_F(CliReceiveTest, AnswersThatCannotBeTheWholeListReplaceNoListAndSayBadAnswer)
{
    for (const char* misbehaviour : {"gzip", "excess"}) {
        EmulatorConfig config;
        if (std::string(misbehaviour) == "gzip")
            config.contentEncoding = "gzip";
        else
            config.excessBody = true;
        DeviceEmulator& cam = camera(config);
        fillCamera(cam);
        addDevice(host(cam));
        const CliRun r = cli({QStringLiteral("receive"), host(cam)});
        EXPECT_EQ(r.code, 1) << misbehaviour;
        EXPECT_TRUE(r.err.contains(QStringLiteral("the camera's answer cannot be the whole file")))
            << r.err.toStdString();
        EXPECT_EQ(stateList(".lst"), "OLDW;1\r\n");
        EXPECT_EQ(stateList(".lst_white"), "OLDWHITE;\r\n");
        EXPECT_EQ(stateList(".lst_ignore"), "OLDIGNORE;\r\n");
        const CliRun log = cli({QStringLiteral("log"), QStringLiteral("--json")});
        const auto lines = log.jsonLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().value(QStringLiteral("reason")).toString(), "bad-answer") << log.out.toStdString();
    }
}

// A refused login and version 4.2.9, which is below 4.3.2, must both fail before any list is
// reported, so standard output stays empty and the stored lists keep their old content.
TEST_F(CliReceiveTest, AFailedLoginOrVersionCheckChangesNoList)
{
    for (const EmulatorConfig& config : {withPassword("other"), withVersion("4.2.9")}) {
        DeviceEmulator& cam = camera(config);
        fillCamera(cam);
        addDevice(host(cam));
        const CliRun r = cli({QStringLiteral("receive"), host(cam)});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(stateList(".lst"), "OLDW;1\r\n");
        EXPECT_EQ(stateList(".lst_ignore"), "OLDIGNORE;\r\n");
    }
}

}  // namespace

// Without named hosts, check goes through every device in list order. One failure makes the exit
// code 1. Once the refusing device has been removed, the same command exits 0 with a single line.
TEST_F(CliTest, CheckWithoutHostsChecksEveryDevice)
{
    const QString good = host(camera(withVersion("4.4.0")));
    const QString refusing = host(camera(withPassword("other")));
    addDevice(good);
    addDevice(refusing);
    CliRun r = cli({QStringLiteral("check")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.outLines(),
        QStringList({good + ": ok, plain http: the password travels unencrypted",
            refusing + ": failed (failed to login admin: the camera refused the user name or password)"}));

    ASSERT_EQ(cli({QStringLiteral("devices"), QStringLiteral("remove"), refusing}).code, 0);
    r = cli({QStringLiteral("check")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(), QStringList({good + ": ok, plain http: the password travels unencrypted"}));
}
