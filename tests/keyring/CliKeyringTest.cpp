// The command-line program with device passwords in the keyring: sends log in with the password
// the keyring gives; without a keyring the devices fail with no-password and nothing is written in
// clear.
#include "cli/CliTest.h"
#include "common/SealedFile.h"
#include "keyring/KeyringTest.h"
#include "storage/Workspace.h"

namespace {

class CliKeyring : public CliTest
{
protected:
    void SetUp() override
    {
        KOVA_REQUIRE_KEYRING();
        CliTest::SetUp();
    }

    // The state's device passwords moved to the keyring, as Options does it.
    void keepPasswordsInKeyring()
    {
        Workspace w(stateDir());
        ASSERT_TRUE(w.load().isEmpty());
        ASSERT_EQ(w.setPasswordKeyring(true), QString());
        ASSERT_TRUE(w.save().isEmpty());
    }

    QString settings() const { return openSealed(stateDir() + QStringLiteral("/KOVA_List.ini")).join(u'\n'); }

    // A run that finds no keyring, as a headless session without a bus.
    CliRun cliWithoutKeyring(const QStringList& args, const QByteArray& input = {})
    {
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(path(QStringLiteral("no-bus"))));
        CliRun r = cli(args, input);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        return r;
    }

    static QJsonObject deviceLine(const CliRun& r, const QString& host)
    {
        for (const QJsonObject& o : r.jsonLines())
            if (o.value(QStringLiteral("host")).toString() == host)
                return o;
        return {};
    }
};

TEST_F(CliKeyring, ASendLogsInWithThePasswordFromTheKeyringWhileTheFileHoldsNone)
{
    importLists("", "AB123\n", "", "");
    DeviceEmulator& cam = camera();
    addDevice(host(cam));
    keepPasswordsInKeyring();
    EXPECT_FALSE(settings().contains(QLatin1String(kTestPassword)));
    EXPECT_TRUE(settings().contains(QStringLiteral("password_keyring=1")));

    const CliRun r = cli({QStringLiteral("send")});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(cam.list("white.txt"), "AB123\r\n");
    EXPECT_FALSE(settings().contains(QLatin1String(kTestPassword)));
}

TEST_F(CliKeyring, WithoutAKeyringTheDevicesFailWithNoPasswordAndNothingIsStoredInClear)
{
    importLists("", "AB123\n", "", "");
    DeviceEmulator& cam = camera();
    addDevice(host(cam));
    keepPasswordsInKeyring();

    CliRun r = cliWithoutKeyring({QStringLiteral("--json"), QStringLiteral("send")});
    EXPECT_EQ(r.code, 1);
    const QJsonObject line = deviceLine(r, host(cam));
    EXPECT_EQ(line.value(QStringLiteral("reason")).toString(), QStringLiteral("no-password")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("keyring"))) << r.err.toStdString();
    // Not even an empty login went out.
    EXPECT_TRUE(cam.requests().empty());

    // A new device's password cannot go to the keyring: it is refused, not written in clear.
    r = cliWithoutKeyring({QStringLiteral("devices"), QStringLiteral("add"), QStringLiteral("192.0.2.9"),
                              QStringLiteral("--user"), QStringLiteral("admin")},
        "Another-pw-5\n");
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("keyring"))) << r.err.toStdString();
    EXPECT_FALSE(settings().contains(QStringLiteral("Another-pw-5")));
    EXPECT_FALSE(settings().contains(QLatin1String(kTestPassword)));
    EXPECT_TRUE(settings().contains(QStringLiteral("password_keyring=1")));

    // With the keyring back, the same state sends again.
    r = cli({QStringLiteral("send")});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(cam.list("white.txt"), "AB123\r\n");
}

}  // namespace
