// The audit's log lines and the last audit found in the log (the comparison itself is the send
// preview's, tested with it; the audit against cameras is tested through kova-list-cli), and an
// audit whose PC lists could not be read.

#include "device/CameraAudit.h"
#include "DeviceTransferFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The host string keeps its port, as the audit log lines record it.
const THostInfo kCamera{QStringLiteral("10.0.0.7:8080"), QStringLiteral("admin"), QStringLiteral("pw")};
// The milliseconds (125) are part of the time, and the round trip below expects them back
// unchanged.
const QDateTime kAuditTime(QDate(2026, 12, 16), QTime(6, 0, 0, 125));

// Index 0 is the wiegand page and index 1 is white, as the expected counts text shows: wiegand
// gets 2 added and 3 changed, white gets 1 removed. The report's entry counts and duration are
// filled in but not checked.
CameraAuditResult differing()
{
    CameraAuditResult r;
    r.state = AuditState::Differs;
    r.difference[1].identical = false;
    r.difference[1].removed = 1;
    r.difference[0].identical = false;
    r.difference[0].added = 2;
    r.difference[0].changed = 3;
    r.report.entries = {4, 3, 0, 1};
    r.report.durationMs = 250;
    return r;
}

// Each result goes through MakeAuditLogEntry, formatLine and parseLine. Only what survives the
// text round trip is compared.
TEST(CameraAudit, EachStateBecomesALogLineThatReadsBack)
{
    struct Case {
        const char* name;
        CameraAuditResult result;
        QString word;
        bool ok;
        QString reason;
        QString text;
    };
    CameraAuditResult inStep;
    inStep.state = AuditState::InStep;
    CameraAuditResult failed;
    failed.state = AuditState::Failed;
    failed.report.failure.reason = FailureReason::LoginRefused;
    failed.report.failure.step = QStringLiteral("failed to login admin");
    failed.report.failure.reasonText = QStringLiteral("the camera refused the user name or password");
    // A repaired audit still carries the counts of what differed before the repair, and its line
    // reads "repaired" with ok true.
    CameraAuditResult repaired = differing();
    repaired.state = AuditState::Repaired;
    repaired.repairTried = true;
    // The state stays Differs from differing(). With a failed repair, the word stays "differs",
    // the reason is the repair's failure code, and the text adds "; repair failed: <step>: <reason
    // text>" after the counts.
    CameraAuditResult repairFailed = differing();
    repairFailed.repairTried = true;
    repairFailed.repair.failure.reason = FailureReason::HttpStatus;
    repairFailed.repair.failure.step = QStringLiteral("failed to write white.txt");
    repairFailed.repair.failure.reasonText = QStringLiteral("the camera answered HTTP 500");
    const QString counts
        = QStringLiteral("wiegand: 2 added, 0 removed, 3 changed; white: 0 added, 1 removed, 0 changed");
    const Case cases[] = {
        {"in step", inStep, "in-step", true, {}, {}},
        {"differs", differing(), "differs", false, {}, counts},
        {"repaired", repaired, "repaired", true, {}, counts},
        {"repair failed", repairFailed, "differs", false, "http-status",
            counts + QStringLiteral("; repair failed: failed to write white.txt: the camera answered HTTP 500")},
        {"failed", failed, "failed", false, "login-refused",
            "failed to login admin: the camera refused the user name or password"},
    };
    // Every assertion carries the case name, so a failing row can be told apart in the loop.
    for (const Case& c : cases) {
        const TransferLogEntry e = MakeAuditLogEntry(kCamera, kAuditTime, c.result);
        const QString line = TransferLog::formatLine(e);
        const std::optional<TransferLogEntry> back = TransferLog::parseLine(line);
        ASSERT_TRUE(back.has_value()) << c.name;
        EXPECT_EQ(back->direction, "audit") << c.name;
        EXPECT_EQ(back->time, kAuditTime) << c.name;
        EXPECT_EQ(back->resultWord(), c.word) << c.name;
        EXPECT_EQ(back->ok, c.ok) << c.name;
        EXPECT_EQ(back->reason, c.reason) << c.name;
        EXPECT_EQ(back->text, c.text) << c.name;
        // A failed audit has no comparison, so its line carries no change counts; every other
        // state carries them.
        EXPECT_EQ(back->changes.has_value(), c.result.state != AuditState::Failed) << c.name;
        // The triples are added, removed and changed per page, in page order. In step is skipped
        // here, so only the cases built from differing() are checked against these numbers.
        if (back->changes && c.result.state != AuditState::InStep) {
            const std::array<std::array<int, 3>, 4> want{{{2, 0, 3}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}}};
            EXPECT_EQ(*back->changes, want) << c.name << " " << line.toStdString();
        }
    }
}

// Builds a bare log entry; it counts as ok only for "in-step" and "repaired", mirroring the
// audit's own ok words.
TransferLogEntry line(const QDateTime& time, const QString& direction, const QString& host, const QString& result)
{
    TransferLogEntry e;
    e.time = time;
    e.direction = direction;
    e.host = host;
    e.result = result;
    // Any other result word, including an empty one for a send, leaves ok false.
    e.ok = result == QLatin1String("in-step") || result == QLatin1String("repaired");
    return e;
}

TEST(CameraAudit, TheLastAuditCountsItsCamerasThatStillDiffer)
{
    const QDateTime first(QDate(2026, 12, 15), QTime(6, 0));
    const QDateTime second(QDate(2026, 12, 16), QTime(6, 0));
    const QString audit = QStringLiteral("audit");
    // A log with send lines but no audit lines has no last audit.
    EXPECT_FALSE(FindLastAudit({line(second, QStringLiteral("send"), "a", {})}).has_value());

    // Lines of the last audit may come after a later send; a camera's later line of the same audit
    // (host letter case aside) replaces its earlier one.
    const std::vector<TransferLogEntry> log{line(first, audit, "a", "differs"), line(first, audit, "b", "differs"),
        line(first, audit, "c", "differs"), line(second, audit, "a", "differs"), line(second, audit, "b", "differs"),
        line(second.addSecs(5), QStringLiteral("send"), "b", {}), line(second, audit, "B", "repaired"),
        line(second, audit, "c", "in-step"), line(second, audit, "d", "differs")};
    // Worked through: the last audit time is "second". Its hosts are a, b, B (same camera as b), c
    // and d, so there are 4 cameras. B's "repaired" replaces b's "differs", and c is in step,
    // which leaves a and d differing: 2. The send at second+5 between them does not end that
    // audit.
    const std::optional<LastAudit> last = FindLastAudit(log);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->time, second);
    EXPECT_EQ(last->cameras, 4);
    EXPECT_EQ(last->differing, 2);
    EXPECT_EQ(LastAuditNotice(*last),
        QStringLiteral("2 cameras differed at the audit of 2026-12-16 06:00; Transfer > Compare with cameras"));
    // One differing camera gives the singular "camera".
    EXPECT_EQ(LastAuditNotice({second, 3, 1}),
        QStringLiteral("1 camera differed at the audit of 2026-12-16 06:00; Transfer > Compare with cameras"));
    // No camera differing gives no notice at all.
    EXPECT_TRUE(LastAuditNotice({second, 3, 0}).isEmpty());
}

// The PC's lists are read beside the downloads; when that read fails, cameras already answering
// (or already refused) must not be reported, logged or repaired against lists that are not there.
class AuditWhileReading : public EmulatedCameraTest
{
protected:
    // The fixture's first emulated camera uses kPassword.
    AuditWhileReading()
        : EmulatedCameraTest(kPassword)
    {}
    void SetUp() override
    {
        EmulatedCameraTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // Only the emulated camera's white list (index 1) is changed, so it differs from the PC's
        // lists on that page.
        emu.setList(DeviceEmulator::listFiles()[1], "OTHER\r\n");
        // The second camera uses the same configuration but refuses every login, so its audit
        // fails.
        EmulatorConfig refusing = camera();
        refusing.failLogin = true;
        refusingCamera.setConfig(refusing);
        // Both cameras must be running before a test builds the fleet from their addresses.
        ASSERT_TRUE(refusingCamera.start("127.0.0.1", 0));
    }
    // The results are indexed in this order: the answering camera is 0 and the refusing one is 1.
    std::vector<THostInfo> fleet() const { return {device(emu), device(refusingCamera)}; }

    QTemporaryDir folder;
    DeviceEmulator refusingCamera;
};

TEST_F(AuditWhileReading, ListsThatCannotBeReadLeaveEveryCameraUnreportedAndUntouched)
{
    const TransferLog log(folder.path());
    AuditOptions options;
    // Two audits run at once and repair is on, so a read failure must stop cameras that are
    // already in progress.
    options.parallel = 2;
    options.repair = true;
    options.log = &log;
    int reported = 0;
    options.done = [&](int, const CameraAuditResult&) { ++reported; };
    // The list reader returns no value, which stands for PC lists that could not be read.
    const std::optional<std::vector<CameraAuditResult>> results = RunAudit(
        fleet(), [] { return std::optional<DeviceListSnapshot>(); }, options);
    // The whole run has no result, the per-camera callback never fires, nothing is logged and no
    // camera gets a PUT.
    EXPECT_FALSE(results.has_value());
    EXPECT_EQ(reported, 0);
    EXPECT_TRUE(log.entries().empty());
    EXPECT_TRUE(requestsTo(emu, "PUT").empty());
}

TEST_F(AuditWhileReading, ListsReadBesideTheDownloadsAreTheOnesComparedAndSent)
{
    const TransferLog log(folder.path());
    AuditOptions options;
    options.parallel = 2;
    options.repair = true;
    options.log = &log;
    const std::optional<std::vector<CameraAuditResult>> results = RunAudit(
        fleet(), [] { return std::optional<DeviceListSnapshot>(sampleLists()); }, options);
    ASSERT_TRUE(results.has_value());
    ASSERT_EQ(results->size(), 2U);
    // The first camera differed on its white list and was repaired with the sample lists, as its
    // white.txt below shows.
    EXPECT_EQ((*results)[0].state, AuditState::Repaired);
    EXPECT_FALSE((*results)[0].difference[1].identical);
    // The refusing camera still gets a result of its own, marked Failed, without stopping the
    // other camera's repair.
    EXPECT_EQ((*results)[1].state, AuditState::Failed);
    EXPECT_EQ(emu.list(DeviceEmulator::listFiles()[1]), "WH1\r\nWH2;20231220-20231221;00:00-23:59(1111111)\r\n");
    // Each camera's audit line, and the repair's send line.
    EXPECT_EQ(log.entries().size(), 3U);
}

}  // namespace
