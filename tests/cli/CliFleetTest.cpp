// kova-list-cli and many cameras: a reason for every failed device, and the transfer log.

#include "CliTest.h"
#include "common/DeadPort.h"

#include <QJsonArray>

namespace {

// Every fleet test starts with one wiegand entry and two white entries. The send log line for a
// good camera shows these as wiegand=1,white=2.
class CliFleetTest : public CliTest
{
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        importLists("AB12;7\r\n", "WH1;\r\nWH2;\r\n", "", "");
    }
};

// Four devices are added in a fixed order: a dead port, a camera with another password, a camera
// that fails the white upload, and a good camera. The send prints one JSON line per device in that
// order, then a summary line, five lines in all.
TEST_F(CliFleetTest, JsonCarriesAReasonCodeAndTextForEveryFailedDevice)
{
    EmulatorConfig wrongPassword;
    wrongPassword.password = "other";
    EmulatorConfig failingWhite;
    // The emulator fails the upload of that file. The expected reason below shows it answers HTTP
    // 500.
    failingWhite.failUpload = "white.txt";
    DeviceEmulator& refusing = camera(wrongPassword);
    DeviceEmulator& half = camera(failingWhite);
    DeviceEmulator& good = camera();
    DeadPort deadPort;
    const QString dead = deadPort.host();
    addDevice(dead);
    addDevice(host(refusing));
    addDevice(host(half));
    addDevice(host(good));

    const CliRun r = cli({QStringLiteral("send"), QStringLiteral("--json")});
    EXPECT_EQ(r.code, 1);
    const auto objects = r.jsonLines();
    ASSERT_EQ(objects.size(), 5u) << r.out.toStdString();
    const std::pair<const char*, const char*> want[]
        = {{"unreachable", "nothing answers at that address (connection refused)"},
            {"login-refused", "the camera refused the user name or password"},
            {"http-status", "the camera answered HTTP 500"}};
    // The summary's failures array lists the three failed devices in the order they were added, so
    // want[i] matches both objects[i] and failures[i].
    QJsonArray failures = objects[4].value(QStringLiteral("failures")).toArray();
    ASSERT_EQ(failures.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject& device = objects[static_cast<size_t>(i)];
        EXPECT_FALSE(device.value(QStringLiteral("ok")).toBool());
        EXPECT_EQ(device.value(QStringLiteral("reason")).toString(), QLatin1String(want[i].first)) << i;
        EXPECT_EQ(device.value(QStringLiteral("reasonText")).toString(), QLatin1String(want[i].second)) << i;
        const QJsonObject f = failures.at(i).toObject();
        EXPECT_EQ(f.value(QStringLiteral("reason")).toString(), QLatin1String(want[i].first)) << i;
        EXPECT_EQ(f.value(QStringLiteral("reasonText")).toString(), QLatin1String(want[i].second)) << i;
    }
    // The failure's text also names the file whose write failed, ahead of the same reason text.
    EXPECT_EQ(failures.at(2).toObject().value(QStringLiteral("text")).toString(),
        "failed to write white.txt: the camera answered HTTP 500");
    EXPECT_TRUE(objects[3].value(QStringLiteral("ok")).toBool());
    // A device that succeeded carries no reason key at all.
    EXPECT_FALSE(objects[3].contains(QStringLiteral("reason")));
}

// The refusing camera is added with user "operator" and the good one with the default user, which
// the log shows as "admin".
TEST_F(CliFleetTest, SendAndReceiveAreLoggedAndLogPrintsThem)
{
    EmulatorConfig wrongPassword;
    wrongPassword.password = "other";
    DeviceEmulator& refusing = camera(wrongPassword);
    DeviceEmulator& good = camera();
    addDevice(host(refusing), QStringLiteral("operator"));
    addDevice(host(good));

    // Before any transfer, log exits 0 with nothing on stdout and only a note on stderr.
    const CliRun empty = cli({QStringLiteral("log")});
    EXPECT_EQ(empty.code, 0);
    EXPECT_TRUE(empty.out.isEmpty());
    EXPECT_TRUE(empty.err.contains(QLatin1String("No send or receive has been logged yet")));

    // The send exits 1 because one camera refused the login. The receive from the good camera
    // alone succeeds.
    EXPECT_EQ(cli({QStringLiteral("send")}).code, 1);
    EXPECT_EQ(cli({QStringLiteral("receive"), host(good)}).code, 0);

    const CliRun text = cli({QStringLiteral("log")});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    // Each send or receive writes one tab-separated log line in the order it ran. A failed line
    // carries its reason code, and an ok line shows "-" in its place along with the entry count of
    // each list sent.
    const QStringList lines = text.outLines();
    ASSERT_EQ(lines.size(), 3) << text.out.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\tsend\t%1\toperator\tfailed\tlogin-refused\t").arg(host(refusing))))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(
        QStringLiteral("\tsend\t%1\tadmin\tok\t-\t-\twiegand=1,white=2,black=0,ignore=0\t").arg(host(good))))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\treceive\t%1\tadmin\tok\t").arg(host(good))));
    // The transfer log file must not hold the password given to the cameras.
    EXPECT_FALSE(readFile(stateDir() + QStringLiteral("/transfer.log")).contains(kTestPassword));

    const CliRun json = cli({QStringLiteral("log"), QStringLiteral("--json")});
    ASSERT_EQ(json.code, 0);
    const auto objects = json.jsonLines();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].value(QStringLiteral("type")).toString(), "transfer");
    EXPECT_EQ(objects[0].value(QStringLiteral("reason")).toString(), "login-refused");
    EXPECT_EQ(objects[0].value(QStringLiteral("user")).toString(), "operator");
    // In JSON the per-list counts are an object keyed by list name.
    EXPECT_EQ(objects[1].value(QStringLiteral("entries")).toObject().value(QStringLiteral("white")).toInt(), 2);
    EXPECT_EQ(objects[2].value(QStringLiteral("direction")).toString(), "receive");
    EXPECT_TRUE(objects[2].value(QStringLiteral("ok")).toBool());
}

}  // namespace
