// The window and https cameras: the question after a certificate nobody vouches for, the trust
// it stores, the private authority option and the mark of plain http devices.

#include "DeviceEmulator.h"
#include "MainWindowFixture.h"
#include "app/WindowWorkspace.h"
#include "common/SealedFile.h"
#include "common/TestCertificates.h"
#include "storage/SettingsFile.h"

#include <QIcon>

namespace {

// The certificates are made once for the suite and shared by its tests; each test starts its own
// https emulator with one of them.
class SecurityWindowTest : public MainWindowTest
{
protected:
    static void SetUpTestSuite()
    {
        // If making the certificates fails, the assertion stops the suite's setup, so no test runs
        // without them.
        s_certs = std::make_unique<TestCertificates>();
        ASSERT_TRUE(s_certs->make());
    }
    static void TearDownTestSuite() { s_certs.reset(); }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The emulator is set to the credentials admin and pw before any test starts it.
        EmulatorConfig c;
        c.username = "admin";
        c.password = "pw";
        camera.setConfig(c);
    }
    // The stem chooses which certificate and key the emulator serves. TLS is set before start so
    // the camera answers https from its first connection.
    void startCamera(const QString& stem)
    {
        ASSERT_TRUE(camera.useTls(s_certs->pem(stem).toStdString(), s_certs->key(stem).toStdString()));
        ASSERT_TRUE(camera.start());
    }
    QString cameraHost() const { return QStringLiteral("https://") + QString::fromStdString(camera.hostText()); }
    // Keeps only the confirmation questions from everything the prompts recorded, so information
    // and error boxes do not count.
    std::vector<RecordingPrompts::Shown> questions() const
    {
        std::vector<RecordingPrompts::Shown> out;
        for (const auto& s : prompts.shown)
            if (s.kind == QLatin1String("confirm"))
                out.push_back(s);
        return out;
    }

    DeviceEmulator camera;
    static inline std::unique_ptr<TestCertificates> s_certs;
};

TEST_F(SecurityWindowTest, AnUntrustedCameraIsAskedAboutAndTrustedOnlyOnYes)
{
    startCamera(QStringLiteral("self"));
    const QString fingerprint = s_certs->fingerprint(QStringLiteral("self"));
    TFormMain& w = open();
    w.Plates->AddOrUpdatePlate(&list(1), QStringLiteral("WH1"), QString(), false);
    addHost(cameraHost());

    // Declining must ask once, show the SHA-256 fingerprint with subject, issuer and validity,
    // store no trust and let no request reach the camera.
    prompts.answer = false;
    w.Transfers->btnSendClick();
    ASSERT_EQ(questions().size(), 1u);
    const QString question = questions()[0].text;
    EXPECT_TRUE(question.contains(QStringLiteral("Trust this camera's certificate?")));
    EXPECT_TRUE(question.contains(QStringLiteral("SHA-256: ") + fingerprint)) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("Subject: ")));
    EXPECT_TRUE(question.contains(QStringLiteral("Issuer: ")));
    EXPECT_TRUE(question.contains(QStringLiteral("Valid: ")));
    EXPECT_TRUE(TrustedCertificate(w.workspace().options(), cameraHost()).isEmpty());
    EXPECT_TRUE(camera.requests().empty());

    prompts.answer = true;
    prompts.shown.clear();
    // Yes stores exactly the served certificate's fingerprint, yet this send still makes no
    // request; only the next send goes through.
    w.Transfers->btnSendClick();
    EXPECT_EQ(TrustedCertificate(w.workspace().options(), cameraHost()), fingerprint);
    EXPECT_TRUE(camera.requests().empty());

    // The next send is accepted by exactly that certificate.
    prompts.shown.clear();
    w.Transfers->btnSendClick();
    ASSERT_FALSE(prompts.shown.empty());
    EXPECT_EQ(prompts.shown.back().kind, "information") << prompts.shown.back().text.toStdString();
    EXPECT_EQ(camera.list("white.txt"), "WH1\r\n");
    EXPECT_TRUE(questions().empty());

    // It is kept with the device in the settings file.
    ASSERT_TRUE(w.workspace().save().isEmpty());
    const SettingsLoad load = LoadSettings(stateFolder() + QStringLiteral("KOVA_List.ini"));
    ASSERT_EQ(load.hosts.size(), 1u);
    EXPECT_EQ(load.hosts[0].certificate, fingerprint);
}

TEST_F(SecurityWindowTest, APrivateAuthorityChosenInOptionsLetsItsCameraPass)
{
    startCamera(QStringLiteral("named"));
    TFormMain& w = open();
    addHost(cameraHost());
    const QString ca = s_certs->pem(QStringLiteral("ca"));
    // The hook stands in for the file chooser and returns the authority's PEM, so triggering the
    // menu item stores it as caFile without any dialog.
    w.Cameras->caFileHook = [&ca] { return ca; };
    w.Actions->mnuCaFile->trigger();
    EXPECT_EQ(w.workspace().options().caFile, ca);
    // The "named" certificate then passes with no trust question, and the send ends with an
    // information box.
    w.Transfers->btnSendClick();
    ASSERT_FALSE(prompts.shown.empty());
    EXPECT_EQ(prompts.shown.back().kind, "information") << prompts.shown.back().text.toStdString();
    EXPECT_TRUE(questions().empty());
}

TEST_F(SecurityWindowTest, PlainHttpDevicesCarryAMarkAndATooltip)
{
    open();
    addHost(QStringLiteral("127.0.0.1:8080"));
    addHost(QStringLiteral("http://10.0.0.2"));
    // Row 0 has no scheme and row 1 is plain http; both get the warning tooltip and an icon. Row
    // 2's uppercase HTTPS still counts as https, so it gets neither.
    addHost(QStringLiteral("HTTPS://10.0.0.3"));
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = hosts().index(row, 0);
        const bool plain = row < 2;
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(),
            plain ? QStringLiteral("the password travels unencrypted") : QString())
            << row;
        EXPECT_EQ(index.data(Qt::DecorationRole).canConvert<QIcon>(), plain) << row;
    }
    // The mark sits only on the host column; the user column carries no tooltip at all.
    EXPECT_FALSE(hosts().index(0, 1).data(Qt::ToolTipRole).isValid());
}

}  // namespace

TEST(KeyringOptionWindowTest, AKeyringThatDoesNotAnswerLeavesThePasswordsInTheSettingsFile)
{
    // No Secret Service on this bus: the option must not go on and drop the passwords.
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The session bus points at a socket that does not exist, so the keyring cannot answer.
    // Settings go under the temporary config home, and both variables are restored at the end.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(home.path() + QStringLiteral("/no-bus")));
    const QByteArray oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    RecordingPrompts prompts;
    {
        TFormMain w(&prompts);
        ASSERT_TRUE(w.Devices->AddOrUpdateHost(
            THostInfo{QStringLiteral("192.0.2.1"), QStringLiteral("admin"), QStringLiteral("Kept-pw-3")}));
        // The keyring option starts off and must stay off after the failed attempt. The error must
        // mention the keyring without showing the password.
        EXPECT_FALSE(w.Actions->mnuPasswordKeyring->isChecked());
        w.Actions->mnuPasswordKeyring->trigger();
        EXPECT_FALSE(w.Actions->mnuPasswordKeyring->isChecked());
        ASSERT_FALSE(prompts.shown.empty());
        EXPECT_EQ(prompts.shown.back().kind, QStringLiteral("error"));
        EXPECT_TRUE(prompts.shown.back().text.contains(QStringLiteral("keyring")))
            << prompts.shown.back().text.toStdString();
        EXPECT_FALSE(prompts.shown.back().text.contains(QStringLiteral("Kept-pw-3")));
        ASSERT_TRUE(w.close());
    }
    // The settings file sits under the temporary config home. The password is still stored in it,
    // and no keyring flag is set.
    const QStringList lines = openSealed(home.path() + QStringLiteral("/TAVIR/KOVA_List/KOVA_List.ini"));
    // Not printed on failure: the file holds the password.
    EXPECT_TRUE(lines.contains(QStringLiteral("password=Kept-pw-3")));
    EXPECT_FALSE(lines.contains(QStringLiteral("password_keyring=1")));
    qputenv("XDG_CONFIG_HOME", oldConfigHome);
    if (oldBus.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
}
