// Why a camera failed: every reason from a real failure over loopback, its stable code, its words
// after the request's own message, and the summary line it gives.

#include "device/FailureReason.h"
#include "DeviceEmulator.h"
#include "common/CannedAnswer.h"
#include "common/DeadPort.h"
#include "common/SilentPort.h"
#include "device/DeviceTransfer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Every case logs in with this password. The last check of the parameterised test makes sure it
// never shows up in a failure message.
const char* const kPassword = "pw-Secret9";

// The wiegand list gets one entry and the white list gets the same entry twice, while black and
// ignore stay empty. That gives the entry counts 1, 2, 0, 0 checked in the entries test.
DeviceListSnapshot lists()
{
    DeviceListSnapshot l;
    ListEntry e;
    e.first = QStringLiteral("AB12");
    e.second = QStringLiteral("7");
    e.rowNumber = 1;
    l[0] = {e};
    e.first = QStringLiteral("WH1");
    e.second = QString();
    l[1] = {e, e};
    return l;
}

// Where a case's device lives: an emulator with a configuration, or a port or name of a test's own.
struct Target {
    // A case's setUp fills only the member it needs. The Target lives until the end of the test
    // body, so the server it holds keeps listening while the transfer runs.
    std::unique_ptr<DeviceEmulator> camera;
    std::unique_ptr<DeadPort> dead;
    std::unique_ptr<SilentPort> silent;
    std::unique_ptr<CannedAnswer> canned;
    QString host;
};

struct ReasonCase {
    const char* name;
    std::function<void(Target&)> setUp;
    FailureReason reason;
    const char* code;
    // The step text goes before the colon in the error message, and text is the reason after it.
    const char* step;  // %1: the user name
    const char* text;
    bool download = false;  // receive instead of send
};

// The shared password is set before the change is applied, so a case such as WrongPassword can
// still override it.
void camera(Target& t, const std::function<void(EmulatorConfig&)>& change)
{
    EmulatorConfig c;
    c.password = kPassword;
    change(c);
    t.camera = std::make_unique<DeviceEmulator>(c);
    ASSERT_TRUE(t.camera->start());
    t.host = QString::fromStdString(t.camera->hostText());
}

const ReasonCase kCases[] = {
    {"UnresolvableName", [](Target& t) { t.host = QStringLiteral("camera-gate.invalid"); }, FailureReason::Unresolvable,
        "unresolvable", "failed to login admin", "cannot resolve the host name"},
    {"RefusedPort",
        [](Target& t) {
            t.dead = std::make_unique<DeadPort>();
            t.host = t.dead->host();
        },
        FailureReason::Unreachable, "unreachable", "failed to login admin",
        "nothing answers at that address (connection refused)"},
    {"SilentPort",
        [](Target& t) {
            t.silent = std::make_unique<SilentPort>();
            t.host = t.silent->host();
        },
        FailureReason::Unreachable, "unreachable", "failed to login admin",
        "nothing answers at that address (no answer in 1 s)"},
    {"LoginForbidden",
        [](Target& t) {
            // The Content-Length of 9 matches the nine bytes of "forbidden". A 403 on the login
            // counts as the same refusal as a wrong password.
            t.canned = std::make_unique<CannedAnswer>(
                "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\n"
                "forbidden");
            t.host = t.canned->host();
        },
        FailureReason::LoginRefused, "login-refused", "failed to login admin",
        "the camera refused the user name or password"},
    {"WrongPassword", [](Target& t) { camera(t, [](EmulatorConfig& c) { c.password = "other"; }); },
        FailureReason::LoginRefused, "login-refused", "failed to login admin",
        "the camera refused the user name or password"},
    {"Http500OnUpload", [](Target& t) { camera(t, [](EmulatorConfig& c) { c.failUpload = "white.txt"; }); },
        FailureReason::HttpStatus, "http-status", "failed to write white.txt", "the camera answered HTTP 500"},
    {"Http204OnUpload", [](Target& t) { camera(t, [](EmulatorConfig& c) { c.answer204 = true; }); },
        FailureReason::HttpStatus, "http-status", "failed to write wiegandlist.txt", "the camera answered HTTP 204"},
    {"OldVersion", [](Target& t) { camera(t, [](EmulatorConfig& c) { c.version = "4.3.1"; }); },
        FailureReason::OldVersion, "old-version", "KOVA software version incompatible, please update",
        "the software is older than 4.3.2 (the camera reports 4.3.1)"},
    {"NoVersion", [](Target& t) { camera(t, [](EmulatorConfig& c) { c.version = ""; }); }, FailureReason::NoVersion,
        "no-version", "KOVA software version incompatible, please update",
        "the camera did not report its software version"},
    {"StatusAnswered404", [](Target& t) { camera(t, [](EmulatorConfig& c) { c.statusCode = 404; }); },
        FailureReason::HttpStatus, "http-status", "failed to read the software version",
        "the camera answered HTTP 404 (no such page)"},
    {"StatusAnswered401", [](Target& t) { camera(t, [](EmulatorConfig& c) { c.statusCode = 401; }); },
        FailureReason::HttpStatus, "http-status", "failed to read the software version",
        "the camera answered HTTP 401 (not logged in)"},
    {"ListLongerThanAnnounced",
        [](Target& t) {
            // The list is given some bytes, so the emulator has a body to send past its announced
            // length.
            camera(t, [](EmulatorConfig& c) { c.excessBody = true; });
            t.camera->setList("white.txt", "WH1\r\nWH2\r\nWH3\r\nWH4\r\n");
        },
        FailureReason::BadAnswer, "bad-answer", "failed to get white.txt",
        "the camera's answer cannot be the whole file (it carried more bytes than its announced length)", true},
    {"StallOnUpload", [](Target& t) { camera(t, [](EmulatorConfig& c) { c.stallFile = "black.txt"; }); },
        FailureReason::Stalled, "stalled", "failed to write black.txt", "the transfer stalled (nothing moved for 5 s)"},
    {"StallMidBody", [](Target& t) { camera(t, [](EmulatorConfig& c) { c.stallFile = "white.txt"; }); },
        FailureReason::Stalled, "stalled", "failed to get white.txt", "the transfer stalled (nothing moved for 5 s)",
        true},
};

// Each entry of kCases runs as its own test, named by its name field.
class FailureReasonTest : public ::testing::TestWithParam<ReasonCase>
{};

TEST_P(FailureReasonTest, TheMessageKeepsTheRequestsTextAndAddsTheReason)
{
    const ReasonCase& c = GetParam();
    Target target;
    c.setUp(target);
    // An empty host means setUp stopped early, for instance when the emulator failed to start.
    ASSERT_FALSE(target.host.isEmpty());
    const THostInfo device{target.host, QStringLiteral("admin"), QString::fromLatin1(kPassword)};

    HttpClient http;
    // Short limits only where the case waits for one to run out: elsewhere a busy machine must not
    // turn an answer that is merely slow into a stall. A silent port never answers, so one second
    // suffices there; a stall case's earlier requests get a few seconds.
    if (c.reason == FailureReason::Unreachable)
        http.setConnectTimeout(1);
    if (c.reason == FailureReason::Stalled)
        http.setStallTimeout(5);
    QStringList messages;
    TransferEvents events;
    events.error = [&](const QString& m) { messages.append(m); };
    DeviceTransfer transfer(http, events);

    DeviceReport report;
    // The download cases fail at white.txt, so the wiegand list read just before it still arrives
    // while the white list is absent.
    if (c.download) {
        const ReceiveResult r = transfer.ReceiveFromDevice(device);
        EXPECT_FALSE(r.lists[1].has_value());
        EXPECT_TRUE(r.lists[0].has_value());
        report = r.report;
    } else {
        SendAllResult all = transfer.SendToAll({device}, lists());
        ASSERT_EQ(all.devices.size(), 1u);
        EXPECT_EQ(all.devices[0].state, DeviceOutcome::State::Failed);
        report = all.devices[0].report;
        // A failure after the first list was written also says that the camera holds a mix.
        const QString mix = report.written > 0
            ? QStringLiteral("; %1 Send all four again to replace them all.").arg(MixedSendText(report))
            : QString();
        // Written is above zero exactly when an upload after the first file failed, as in
        // Http500OnUpload and StallOnUpload. Http204OnUpload fails on wiegandlist.txt, so it
        // writes nothing.
        EXPECT_EQ(report.written > 0,
            QLatin1String(c.step) != QLatin1String("failed to write wiegandlist.txt")
                && QLatin1String(c.step).startsWith(QLatin1String("failed to write ")));
        // The summary separates its lines with bare CRs: a heading, then a "+ host - step: reason"
        // line with the mixed-lists note appended when needed.
        EXPECT_EQ(ComposeSendSummary(all).text,
            QStringLiteral("Failed to send to:\r\r+ %1 - %2: %3%4\r\r\r")
                .arg(target.host, QLatin1String(c.step), QLatin1String(c.text), mix));
    }
    const QString expected
        = QStringLiteral("Error: %1 - %2: %3").arg(target.host, QLatin1String(c.step), QLatin1String(c.text));
    // Exactly one error event is raised, and it equals the failure message stored in the report.
    EXPECT_EQ(messages, QStringList{expected}) << messages.join(u'\n').toStdString();
    EXPECT_EQ(report.failure.reason, c.reason);
    EXPECT_EQ(report.failure.code(), QLatin1String(c.code));
    EXPECT_EQ(report.failure.reasonText, QLatin1String(c.text));
    EXPECT_EQ(report.failure.message, expected);
    EXPECT_FALSE(report.failure.message.contains(QLatin1String(kPassword)));
}

INSTANTIATE_TEST_SUITE_P(Reasons, FailureReasonTest, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

// The upload of black.txt fails, so the report gives counts for the two lists written and -1 for
// the black and ignore lists that were not. After a clean second send, those empty lists report 0,
// so 0 and -1 stay distinct.
TEST(FailureReason, EntriesOfTheListsThatWentOverBeforeTheFailure)
{
    EmulatorConfig c;
    c.password = kPassword;
    c.failUpload = "black.txt";
    DeviceEmulator camera(c);
    ASSERT_TRUE(camera.start());
    HttpClient http;
    DeviceTransfer transfer(http);
    const THostInfo device{
        QString::fromStdString(camera.hostText()), QStringLiteral("admin"), QString::fromLatin1(kPassword)};
    EXPECT_FALSE(transfer.SendToDevice(device, lists()));
    EXPECT_EQ(transfer.lastReport().entries, (std::array<int, 4>{1, 2, -1, -1}));

    // The lambda is called at once, giving a copy of the first configuration with only the failing
    // upload removed.
    camera.setConfig([&] {
        EmulatorConfig ok = c;
        ok.failUpload.clear();
        return ok;
    }());
    EXPECT_TRUE(transfer.SendToDevice(device, lists()));
    EXPECT_EQ(transfer.lastReport().entries, (std::array<int, 4>{1, 2, 0, 0}));
    EXPECT_FALSE(transfer.lastFailure().failed());
}

// Cancel is raised at the first upload progress. The first camera ends with the code "cancelled"
// and no error event, and the second camera is never tried.
TEST(FailureReason, CancelIsAReasonWithoutAMessage)
{
    EmulatorConfig c;
    c.password = kPassword;
    DeviceEmulator camera(c);
    ASSERT_TRUE(camera.start());
    std::atomic_bool cancel{false};
    QStringList messages;
    TransferEvents events;
    events.cancel = &cancel;
    events.error = [&](const QString& m) { messages.append(m); };
    // Cancel arrives while the first file is under way.
    events.progress = [&](const TransferProgress& p) {
        if (p.step == TransferProgress::Step::Upload)
            cancel = true;
    };
    HttpClient http;
    DeviceTransfer transfer(http, events);
    const THostInfo device{
        QString::fromStdString(camera.hostText()), QStringLiteral("admin"), QString::fromLatin1(kPassword)};
    const SendAllResult all = transfer.SendToAll({device, device}, lists());
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(all.devices.size(), 2u);
    EXPECT_EQ(all.devices[0].report.failure.code(), "cancelled");
    EXPECT_EQ(all.devices[0].report.failure.reasonText, "cancelled");
    EXPECT_EQ(all.devices[1].state, DeviceOutcome::State::NotTried);
}

TEST(FailureReason, CodesAreStable)
{
    // None maps to the empty code, and every other reason has its own fixed string.
    const std::pair<FailureReason, const char*> codes[] = {{FailureReason::None, ""},
        {FailureReason::Unresolvable, "unresolvable"}, {FailureReason::Unreachable, "unreachable"},
        {FailureReason::LoginRefused, "login-refused"}, {FailureReason::HttpStatus, "http-status"},
        {FailureReason::OldVersion, "old-version"}, {FailureReason::NoVersion, "no-version"},
        {FailureReason::Stalled, "stalled"}, {FailureReason::Cancelled, "cancelled"}, {FailureReason::Failed, "failed"},
        {FailureReason::BackupFailed, "backup-failed"}, {FailureReason::CheckFailed, "check-failed"},
        {FailureReason::BadAnswer, "bad-answer"}, {FailureReason::NoPassword, "no-password"},
        {FailureReason::TooManyEntries, "too-many-entries"}};
    for (const auto& [reason, code] : codes)
        EXPECT_EQ(ReasonCode(reason), QLatin1String(code));
}

TEST(FailureReason, AVersionFromTheCameraIsShortenedAndMadePrintable)
{
    // The version handed in is 104 characters with a line break after "1.0". The reason text must
    // contain no line break and stay under 110 characters.
    const QString text
        = ReasonText(FailureReason::OldVersion, HttpResponse(), QStringLiteral("1.0\n") + QString(100, u'9'));
    EXPECT_FALSE(text.contains(u'\n'));
    EXPECT_LT(text.size(), 110);
}

}  // namespace
