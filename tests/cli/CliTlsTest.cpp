// https cameras from the command line: trust on first use with devices trust, a changed
// certificate, a private authority with --ca-file, and check's fingerprints.

#include "CliTest.h"
#include "common/TestCertificates.h"

#include <QJsonArray>

namespace {

// The certificates are made once for the whole suite in SetUpTestSuite and shared through s_certs.
// Tests pick one by its stem: self, renewed, named or ca.
class CliTls : public CliTest
{
protected:
    static void SetUpTestSuite()
    {
        s_certs = std::make_unique<TestCertificates>();
        ASSERT_TRUE(s_certs->make());
    }
    static void TearDownTestSuite() { s_certs.reset(); }

    // An https camera showing the certificate of this stem; port 0 takes a free one.
    DeviceEmulator& httpsCamera(const QString& stem, int port = 0)
    {
        EmulatorConfig config;
        config.password = kTestPassword;
        m_cameras.push_back(std::make_unique<DeviceEmulator>(config));
        DeviceEmulator& cam = *m_cameras.back();
        EXPECT_TRUE(cam.useTls(s_certs->pem(stem).toStdString(), s_certs->key(stem).toStdString()));
        EXPECT_TRUE(cam.start("127.0.0.1", port));
        return cam;
    }
    static QString httpsHost(const DeviceEmulator& cam) { return QStringLiteral("https://") + host(cam); }

    // The JSON line of type "device" for a send's one device.
    static QJsonObject deviceLine(const CliRun& r)
    {
        for (const QJsonObject& o : r.jsonLines())
            if (o.value(QStringLiteral("type")).toString() == QLatin1String("device"))
                return o;
        return {};
    }

    static inline std::unique_ptr<TestCertificates> s_certs;
};

TEST_F(CliTls, FirstContactFailsUntilTrustedThenASendSucceeds)
{
    importLists("", "AB123\n", "", "");
    DeviceEmulator& cam = httpsCamera(QStringLiteral("self"));
    const QString device = httpsHost(cam);
    addDevice(device);
    const QString fingerprint = s_certs->fingerprint(QStringLiteral("self"));

    // A first send to an untrusted https camera fails with code 1 and names the certificate's
    // fingerprint on standard error.
    CliRun r = cli({QStringLiteral("--json"), QStringLiteral("send")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(deviceLine(r).value(QStringLiteral("reason")).toString(), QStringLiteral("untrusted-certificate"));
    EXPECT_TRUE(r.err.contains(fingerprint)) << r.err.toStdString();
    // Not even the login went out: the password never reached the untrusted peer.
    EXPECT_TRUE(cam.requests().empty());

    // Without --yes the certificate is shown, and nothing is trusted.
    r = cli({QStringLiteral("devices"), QStringLiteral("trust"), device});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("SHA-256: ") + fingerprint)) << r.out.toStdString();
    // Either spelling of the subject name is accepted.
    EXPECT_TRUE(r.out.contains(QStringLiteral("CN = 127.0.0.1")) || r.out.contains(QStringLiteral("CN=127.0.0.1")))
        << r.out.toStdString();
    EXPECT_EQ(cli({QStringLiteral("send")}).code, 1);
    EXPECT_TRUE(cam.requests().empty());

    // Only with --yes is the certificate trusted; after that, send logs in and uploads the white
    // list.
    r = cli({QStringLiteral("devices"), QStringLiteral("trust"), device, QStringLiteral("--yes")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = cli({QStringLiteral("send")});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(cam.list("white.txt"), "AB123\r\n");

    r = cli({QStringLiteral("check"), device});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("certificate SHA-256 ") + fingerprint)) << r.out.toStdString();
    r = cli({QStringLiteral("--json"), QStringLiteral("check"), device});
    EXPECT_EQ(deviceLine(r).value(QStringLiteral("certificate")).toString(), fingerprint);
}

TEST_F(CliTls, ANewCertificateOnTheSameAddressFailsWithBothFingerprints)
{
    DeviceEmulator& first = httpsCamera(QStringLiteral("self"));
    const int port = first.port();
    const QString device = httpsHost(first);
    addDevice(device);
    // Typed as the camera's page may show it: lower case, no colons.
    const QString trusted = s_certs->fingerprint(QStringLiteral("self"));
    // The lower-case, colon-free form is accepted, so the fingerprint match ignores case and
    // colons.
    CliRun r = cli({QStringLiteral("devices"), QStringLiteral("trust"), device, QStringLiteral("--fingerprint"),
        trusted.toLower().remove(u':')});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_EQ(cli({QStringLiteral("check"), device}).code, 0);
    // The first camera is stopped so the renewed one can bind the same port and the device address
    // stays the same.
    first.stop();

    DeviceEmulator& renewed = httpsCamera(QStringLiteral("renewed"), port);
    ASSERT_EQ(renewed.port(), port);
    r = cli({QStringLiteral("--json"), QStringLiteral("check"), device});
    EXPECT_EQ(r.code, 1);
    const QJsonObject line = deviceLine(r);
    EXPECT_EQ(line.value(QStringLiteral("reason")).toString(), QStringLiteral("certificate-changed"));
    const QString text = line.value(QStringLiteral("reasonText")).toString();
    EXPECT_TRUE(text.contains(trusted)) << text.toStdString();
    EXPECT_TRUE(text.contains(s_certs->fingerprint(QStringLiteral("renewed")))) << text.toStdString();
    // The changed certificate stops the check before any request is made.
    EXPECT_TRUE(renewed.requests().empty());

    // A fingerprint that is none is refused as bad usage.
    EXPECT_EQ(cli({QStringLiteral("devices"), QStringLiteral("trust"), device, QStringLiteral("--fingerprint"),
                      QStringLiteral("12:34")})
                  .code,
        2);
}

TEST_F(CliTls, APrivateAuthorityFileLetsItsCamerasPassWithoutTrustingEach)
{
    DeviceEmulator& a = httpsCamera(QStringLiteral("named"));
    DeviceEmulator& b = httpsCamera(QStringLiteral("named"));
    addDevice(httpsHost(a));
    addDevice(httpsHost(b));
    // Without the authority neither camera is trusted, and a gets no request.
    EXPECT_EQ(cli({QStringLiteral("check"), httpsHost(a), httpsHost(b)}).code, 1);
    EXPECT_TRUE(a.requests().empty());
    const CliRun r = cli({QStringLiteral("check"), httpsHost(a), httpsHost(b), QStringLiteral("--ca-file"),
        s_certs->pem(QStringLiteral("ca"))});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    // With --ca-file both cameras pass, and each sees two requests from the check.
    EXPECT_EQ(a.requests().size(), 2u);
    EXPECT_EQ(b.requests().size(), 2u);
}

TEST_F(CliTls, CheckSaysWhichDevicesSendThePasswordUnencrypted)
{
    DeviceEmulator& cam = camera();
    addDevice(host(cam));
    // --password-stdin is the documented way for scripts; it reads the same line.
    const CliRun add = cli({QStringLiteral("devices"), QStringLiteral("add"), QStringLiteral("http://") + host(cam),
                               QStringLiteral("--user"), QStringLiteral("admin"), QStringLiteral("--password-stdin")},
        QByteArray(kTestPassword) + '\n');
    ASSERT_EQ(add.code, 0) << add.err.toStdString();
    const CliRun r = cli({QStringLiteral("check"), host(cam), QStringLiteral("http://") + host(cam)});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QStringLiteral("plain http: the password travels unencrypted")), 2) << r.out.toStdString();
}

}  // namespace
