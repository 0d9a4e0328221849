// kova-list-cli audit, with and without --repair, against a small fleet of emulated cameras: one
// in step, one with a plate added on the camera, one with a list replaced, one refusing the login.

#include "CliTest.h"

#include <QDir>
#include <QJsonArray>

#include <map>

namespace {

// The PC's lists; a camera in step holds them as a send writes them.
const std::array<std::string, 4> kSame{
    "AB12$7\r\nCD34$8\r\n", "WH1\r\nWH2\r\n", "BL1;20240101-20241231;00:00-23:59(1111111)\r\n", "IG1\r\n"};
// Someone added a plate to the white list through the camera's own page.
const std::array<std::string, 4> kPlateAdded{
    "AB12$7\r\nCD34$8\r\n", "WH1\r\nWH2\r\nEXTRA\r\n", "BL1;20240101-20241231;00:00-23:59(1111111)\r\n", "IG1\r\n"};
// The Wiegand list was replaced (a camera reset to another site's list): CD34 to add, three to remove,
// AB12's id-number changed.
const std::array<std::string, 4> kListReplaced{"AB12$9\r\nZZ1$1\r\nZZ2$2\r\nZZ3$3\r\n", "WH1\r\nWH2\r\n",
    "BL1;20240101-20241231;00:00-23:59(1111111)\r\n", "IG1\r\n"};

// Added, removed and changed per list, page order.
using Counts = std::array<std::array<int, 3>, 4>;

class CliAuditTest : public CliTest
{
protected:
    // The PC's lists are imported with ';' between the cells; the black list's second cell is
    // quoted because it contains ';'. Then four cameras are set up, each with the lists named by
    // its pointer.
    void SetUp() override
    {
        CliTest::SetUp();
        importLists("AB12;7\r\nCD34;8\r\n", "WH1;\r\nWH2;\r\n", "BL1;\"20240101-20241231;00:00-23:59(1111111)\"\r\n",
            "IG1;\r\n");
        inStep = &fleetCamera(kSame);
        plateAdded = &fleetCamera(kPlateAdded);
        listReplaced = &fleetCamera(kListReplaced);
        // This camera holds the same lists as the PC, so the refused login is its only difference.
        EmulatorConfig refusing;
        refusing.failLogin = true;
        refusingLogin = &fleetCamera(kSame, refusing);
    }

    // Writes the four files in the order of listFiles(), which is page order, and registers the
    // camera with the CLI. Clearing the request log afterwards means puts() counts only what the
    // tests' own runs send.
    DeviceEmulator& fleetCamera(const std::array<std::string, 4>& files, EmulatorConfig config = {})
    {
        DeviceEmulator& cam = camera(config);
        for (size_t p = 0; p < files.size(); ++p)
            cam.setList(DeviceEmulator::listFiles()[p], files[p]);
        addDevice(host(cam));
        cam.clearRequests();
        return cam;
    }
    // The camera's current files in the same order, to compare with the arrays above.
    static std::array<std::string, 4> held(const DeviceEmulator& cam)
    {
        std::array<std::string, 4> files;
        for (size_t p = 0; p < files.size(); ++p)
            files[p] = cam.list(DeviceEmulator::listFiles()[p]);
        return files;
    }
    // Counts PUT requests, the measure used here for writes to a camera.
    static int puts(const DeviceEmulator& cam)
    {
        int n = 0;
        for (const ReceivedRequest& r : cam.requests())
            n += r.method == "PUT" ? 1 : 0;
        return n;
    }
    // The objects of one type by host.
    static std::map<QString, QJsonObject> byHost(const CliRun& r, const char* type)
    {
        std::map<QString, QJsonObject> objects;
        for (const QJsonObject& o : r.jsonLines())
            if (o.value(QStringLiteral("type")).toString() == QLatin1String(type))
                objects[o.value(QStringLiteral("host")).toString()] = o;
        return objects;
    }
    // Returns the first summary, or an empty object when there is none, whose values then read as
    // 0.
    static QJsonObject summaryOf(const CliRun& r)
    {
        for (const QJsonObject& o : r.jsonLines())
            if (o.value(QStringLiteral("type")).toString() == QLatin1String("summary"))
                return o;
        return {};
    }
    // Reads transfer.log and keeps the lines whose second tab field is the given direction. The
    // tests read field 0 as the start time, 2 as the host, 4 as the result and 5 as the reason.
    QStringList loggedLines(const QString& direction) const
    {
        QStringList lines;
        for (const QString& line :
            QString::fromUtf8(readFile(stateDir() + QStringLiteral("/transfer.log"))).split(u'\n', Qt::SkipEmptyParts))
            if (line.section(u'\t', 1, 1) == direction)
                lines.append(line);
        return lines;
    }
    // A missing key reads as -1, so it can never pass for a real 0. At most four lists are read,
    // and any list not present stays {0, 0, 0}.
    static Counts countsOf(const QJsonObject& audit)
    {
        Counts counts{};
        const QJsonArray lists = audit.value(QStringLiteral("lists")).toArray();
        for (qsizetype p = 0; p < lists.size() && p < 4; ++p) {
            const QJsonObject l = lists.at(p).toObject();
            counts[static_cast<size_t>(p)] = {l.value(QStringLiteral("added")).toInt(-1),
                l.value(QStringLiteral("removed")).toInt(-1), l.value(QStringLiteral("changed")).toInt(-1)};
        }
        return counts;
    }

    DeviceEmulator* inStep = nullptr;
    DeviceEmulator* plateAdded = nullptr;
    DeviceEmulator* listReplaced = nullptr;
    DeviceEmulator* refusingLogin = nullptr;
};

const Counts kNone{};
// The counts describe what a send would do to the camera: EXTRA is only on the camera, so the
// white list has 1 to remove.
const Counts kPlateAddedCounts{{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}}};
// The PC has AB12 with 7 and CD34 with 8, and the camera has AB12 with 9 and ZZ1 to ZZ3. That
// gives 1 added (CD34), 3 removed (ZZ1 to ZZ3) and 1 changed (AB12).
const Counts kListReplacedCounts{{{1, 3, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};

// Status 1 because at least one camera differs, even though another one failed.
TEST_F(CliAuditTest, EachCameraIsReportedInStepDifferingOrFailedAndNothingChanges)
{
    const CliRun r
        = cli({QStringLiteral("audit"), QStringLiteral("--parallel"), QStringLiteral("4"), QStringLiteral("--json")});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    std::map<QString, QJsonObject> audits = byHost(r, "audit");
    ASSERT_EQ(audits.size(), 4u) << r.out.toStdString();

    struct Want {
        DeviceEmulator* camera;
        const char* state;
        Counts counts;
    };
    const Want wants[] = {{inStep, "in-step", kNone}, {plateAdded, "differs", kPlateAddedCounts},
        {listReplaced, "differs", kListReplacedCounts}, {refusingLogin, "failed", kNone}};
    for (const Want& w : wants) {
        const QJsonObject& a = audits[host(*w.camera)];
        EXPECT_EQ(a.value(QStringLiteral("state")).toString(), QLatin1String(w.state)) << w.state;
        // A failed camera has a reason and no list counts, so its counts are not checked.
        if (QLatin1String(w.state) == QLatin1String("failed")) {
            EXPECT_EQ(a.value(QStringLiteral("reason")).toString(), "login-refused");
            continue;
        }
        EXPECT_EQ(countsOf(a), w.counts) << w.state;
    }
    const QJsonObject summary = summaryOf(r);
    EXPECT_EQ(summary.value(QStringLiteral("inStep")).toInt(), 1);
    EXPECT_EQ(summary.value(QStringLiteral("differs")).toInt(), 2);
    EXPECT_EQ(summary.value(QStringLiteral("failed")).toInt(), 1);

    // An audit writes to no camera.
    for (const Want& w : wants) {
        EXPECT_EQ(puts(*w.camera), 0) << w.state;
    }
    EXPECT_EQ(held(*plateAdded), kPlateAdded);
    EXPECT_EQ(held(*listReplaced), kListReplaced);
    EXPECT_FALSE(QDir(stateDir() + QStringLiteral("/backup/cameras")).exists());

    // One line per camera in words.
    const CliRun text = cli({QStringLiteral("audit")});
    EXPECT_EQ(text.code, 1);
    EXPECT_TRUE(text.out.contains(host(*inStep) + QStringLiteral(": in step\n"))) << text.out.toStdString();
    EXPECT_TRUE(
        text.out.contains(host(*plateAdded) + QStringLiteral(": differs (white: 0 added, 1 removed, 0 changed)")))
        << text.out.toStdString();
    EXPECT_TRUE(
        text.out.contains(host(*listReplaced) + QStringLiteral(": differs (wiegand: 1 added, 3 removed, 1 changed)")))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(host(*refusingLogin) + QStringLiteral(": failed (")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("1 in step, 2 differ, 1 failed"))) << text.out.toStdString();
}

// From the cases: 0 when every camera is in step, 1 when any camera differs (whatever else
// failed), and 3 when none differs but one could not be reached.
TEST_F(CliAuditTest, ExitStatusTellsDifferingFromUnreachable)
{
    struct Case {
        QStringList hosts;
        int code;
    };
    const Case cases[] = {
        {{host(*inStep)}, 0},
        {{host(*inStep), host(*refusingLogin)}, 3},
        {{host(*plateAdded), host(*refusingLogin)}, 1},
        {{host(*listReplaced)}, 1},
    };
    for (const Case& c : cases) {
        const CliRun r = cli(QStringList{QStringLiteral("audit")} + c.hosts);
        EXPECT_EQ(r.code, c.code) << c.hosts.join(u' ').toStdString() << "\n" << r.out.toStdString();
    }
    // An unknown device and a state that cannot be read keep their status 2.
    EXPECT_EQ(cli({QStringLiteral("audit"), QStringLiteral("nowhere.invalid")}).code, 2);
    EXPECT_EQ(cli({QStringLiteral("audit"), QStringLiteral("--no-check")}).code, 2);
    // The settings file is replaced by text that cannot be read as settings.
    QFile::remove(stateDir() + QStringLiteral("/KOVA_List.ini"));
    writeFile(QStringLiteral("state/KOVA_List.ini"), "not a sealed settings file");
    EXPECT_EQ(cli({QStringLiteral("audit")}).code, 2);
}

TEST_F(CliAuditTest, RepairSendsToExactlyTheCamerasThatDifferAndLogsEveryCamera)
{
    // After the repair no camera differs, so only the refused login is left and the status is 3,
    // as in the cases of the previous test.
    const CliRun r = cli({QStringLiteral("audit"), QStringLiteral("--repair"), QStringLiteral("--parallel"),
        QStringLiteral("4"), QStringLiteral("--json")});
    // Both that differed are in step now; the one that refused the login was not reached.
    EXPECT_EQ(r.code, 3) << r.err.toStdString() << r.out.toStdString();
    std::map<QString, QJsonObject> audits = byHost(r, "audit");
    EXPECT_EQ(audits[host(*inStep)].value(QStringLiteral("state")).toString(), "in-step");
    EXPECT_EQ(audits[host(*plateAdded)].value(QStringLiteral("state")).toString(), "repaired");
    EXPECT_EQ(audits[host(*listReplaced)].value(QStringLiteral("state")).toString(), "repaired");
    EXPECT_EQ(countsOf(audits[host(*listReplaced)]), kListReplacedCounts);
    EXPECT_EQ(audits[host(*refusingLogin)].value(QStringLiteral("state")).toString(), "failed");
    EXPECT_EQ(summaryOf(r).value(QStringLiteral("repaired")).toInt(), 2);

    // The wire: uploads reached the two that differed, none the others.
    EXPECT_EQ(puts(*inStep), 0);
    EXPECT_EQ(puts(*refusingLogin), 0);
    // Four uploads each: every list file is rewritten, even on the camera where only the white
    // list differed.
    EXPECT_EQ(puts(*plateAdded), 4);
    EXPECT_EQ(puts(*listReplaced), 4);
    EXPECT_EQ(held(*plateAdded), kSame);
    EXPECT_EQ(held(*listReplaced), kSame);
    // Kept before they were replaced, as every send does (on by default).
    QString folder = host(*listReplaced);
    // ':' in the host, as in host:port, is written as %3A in the folder name; one subfolder is one
    // kept copy.
    folder.replace(u':', QStringLiteral("%3A"));
    EXPECT_EQ(QDir(stateDir() + QStringLiteral("/backup/cameras/") + folder)
                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                  .size(),
        1);

    // The transfer log: one audit line per camera with its result and counts, a send per repair.
    const QStringList audited = loggedLines(QStringLiteral("audit"));
    ASSERT_EQ(audited.size(), 4) << audited.join(u'\n').toStdString();
    std::map<QString, QString> results;
    for (const QString& line : audited)
        results[line.section(u'\t', 2, 2)] = line.section(u'\t', 4, 4);
    EXPECT_EQ(results[host(*inStep)], "in-step");
    EXPECT_EQ(results[host(*plateAdded)], "repaired");
    EXPECT_EQ(results[host(*listReplaced)], "repaired");
    EXPECT_EQ(results[host(*refusingLogin)], "failed");
    // All lines of one audit carry its start time.
    EXPECT_EQ(audited.front().section(u'\t', 0, 0), audited.back().section(u'\t', 0, 0));
    // One send line for each of the two cameras that were repaired.
    EXPECT_EQ(loggedLines(QStringLiteral("send")).size(), 2);

    const CliRun log = cli({QStringLiteral("log"), QStringLiteral("--json")});
    ASSERT_EQ(log.code, 0);
    int seen = 0;
    for (const QJsonObject& o : log.jsonLines()) {
        if (o.value(QStringLiteral("direction")).toString() != QLatin1String("audit")
            || o.value(QStringLiteral("host")).toString() != host(*listReplaced))
            continue;
        ++seen;
        EXPECT_EQ(o.value(QStringLiteral("result")).toString(), "repaired");
        const QJsonObject wiegand
            = o.value(QStringLiteral("changes")).toObject().value(QStringLiteral("wiegand")).toObject();
        EXPECT_EQ(wiegand.value(QStringLiteral("added")).toInt(), 1);
        EXPECT_EQ(wiegand.value(QStringLiteral("removed")).toInt(), 3);
        EXPECT_EQ(wiegand.value(QStringLiteral("changed")).toInt(), 1);
        // 4 entries is what the camera held before the repair (AB12 and ZZ1 to ZZ3), not the PC's
        // 2.
        EXPECT_EQ(o.value(QStringLiteral("entries")).toObject().value(QStringLiteral("wiegand")).toInt(), 4);
    }
    EXPECT_EQ(seen, 1);

    // A second audit finds everything reached in step.
    const CliRun again = cli({QStringLiteral("audit"), host(*inStep), host(*plateAdded), host(*listReplaced)});
    EXPECT_EQ(again.code, 0) << again.out.toStdString();
}

TEST_F(CliAuditTest, ARepairThatFailsLeavesTheCameraDiffering)
{
    // Uploads of the white list (listFiles()[1]) fail on this camera, so its repair cannot finish.
    EmulatorConfig config = plateAdded->config();
    config.failUpload = DeviceEmulator::listFiles()[1];
    plateAdded->setConfig(config);
    // --no-backup keeps the run from first saving the camera's lists.
    const CliRun r = cli({QStringLiteral("audit"), host(*plateAdded), host(*inStep), QStringLiteral("--repair"),
        QStringLiteral("--no-backup")});
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(host(*plateAdded)
        + QStringLiteral(": differs (white: 0 added, 1 removed, 0 changed), "
                         "repair failed (")))
        << r.out.toStdString();
    EXPECT_EQ(puts(*inStep), 0);
    const QStringList audited = loggedLines(QStringLiteral("audit"));
    ASSERT_EQ(audited.size(), 2);
    for (const QString& line : audited)
        if (line.section(u'\t', 2, 2) == host(*plateAdded)) {
            // The failed repair is logged with the audit result "differs" and the reason
            // "http-status".
            EXPECT_EQ(line.section(u'\t', 4, 4), "differs");
            EXPECT_EQ(line.section(u'\t', 5, 5), "http-status");
        }
}

}  // namespace
