// Cameras over https on loopback: a peer must chain to an authority the client trusts and carry
// the name it was reached by, or show exactly the certificate trusted for the device; nothing is
// sent to any other. Certificates are made per run.

#include "DeviceEmulator.h"
#include "common/TestCertificates.h"
#include "device/DeviceTransfer.h"
#include "device/FailureReason.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Credentials that both camera() and httpsDevice() use, so a login can only fail for reasons of
// TLS or redirects; with these values the login form is expected as "username=admin&password=pw".
const char* const kUser = "admin";
const char* const kPassword = "pw";

class DeviceTls : public ::testing::Test
{
protected:
    // Makes the certificates once for the whole suite; every test reads their files and
    // fingerprints through s_certs, which TearDownTestSuite releases.
    static void SetUpTestSuite()
    {
        s_certs = std::make_unique<TestCertificates>();
        ASSERT_TRUE(s_certs->make());
    }
    static void TearDownTestSuite() { s_certs.reset(); }

    // Both helpers go through s_certs, so they are usable only between SetUpTestSuite and
    // TearDownTestSuite.
    static QString file(const QString& name) { return s_certs->file(name); }
    static QString fingerprint(const QString& stem) { return s_certs->fingerprint(stem); }

    // An https camera with the certificate and key of this stem, started.
    static std::unique_ptr<DeviceEmulator> httpsCamera(const QString& stem, EmulatorConfig config = camera())
    {
        // The stem names a pair of files, stem.pem and stem.key; a failure to load them or to
        // start returns nullptr, which every caller checks with ASSERT_TRUE.
        auto emu = std::make_unique<DeviceEmulator>(config);
        if (!emu->useTls(file(stem + ".pem").toStdString(), file(stem + ".key").toStdString()) || !emu->start())
            return nullptr;
        return emu;
    }

    static THostInfo httpsDevice(const DeviceEmulator& emu, const QString& certificate = {})
    {
        THostInfo d{QStringLiteral("https://") + QString::fromStdString(emu.hostText()), QString::fromUtf8(kUser),
            QString::fromUtf8(kPassword)};
        d.certificate = certificate;
        return d;
    }

    // A camera that accepts kUser and kPassword; httpsCamera takes it as its default config.
    static EmulatorConfig camera()
    {
        EmulatorConfig c;
        c.username = kUser;
        c.password = kPassword;
        return c;
    }

    // Inline static, so the one shared instance is defined in the class itself.
    static inline std::unique_ptr<TestCertificates> s_certs;
};

// The client first reaches a plain http entrance that redirects once to the https camera, so the
// certificate check applies where the redirect lands.
TEST_F(DeviceTls, LoginOverHttpsNeedsATrustedPeerWithTheRightName)
{
    struct Case {
        const char* name;
        const char* certificate;  // the https camera's certificate and key, by file stem
        // False leaves the client with only the authorities it trusts by default, so the test
        // authority's "named" certificate then fails.
        bool trustTestAuthority;
        bool ok;
    };
    const Case cases[] = {
        {"signed by the trusted authority", "named", true, true},
        {"self-signed", "self", true, false},
        {"signed for another name", "othername", true, false},
        {"signed by an authority the system does not know", "named", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceEmulator secure(camera());
        ASSERT_TRUE(secure.useTls(file(QString::fromLatin1(c.certificate) + ".pem").toStdString(),
            file(QString::fromLatin1(c.certificate) + ".key").toStdString()));
        ASSERT_TRUE(secure.start());
        EmulatorConfig plain = camera();
        // One redirect to the https camera; the requests that reach it carry "?hop=1" in their
        // paths, as the checks below expect.
        plain.redirects = 1;
        plain.redirectTo = "https://" + secure.hostText();
        DeviceEmulator entrance(plain);
        ASSERT_TRUE(entrance.start());
        const THostInfo host{
            QString::fromStdString(entrance.hostText()), QString::fromUtf8(kUser), QString::fromUtf8(kPassword)};

        std::vector<QString> messages;
        TransferEvents events;
        events.error = [&](const QString& m) { messages.push_back(m); };
        {
            HttpClient http;
            if (c.trustTestAuthority)
                http.setCaFile(QFile::encodeName(file("ca.pem")));
            DeviceTransfer t(http, events);
            EXPECT_EQ(t.DeviceLogin(host), c.ok);
            if (c.ok) {
                EXPECT_TRUE(t.CheckDeviceVersion(host));
            }
        }
        // The entrance sees the login and, when it passed, the status check too, since both are
        // redirected from there: 2 requests, else 1.
        ASSERT_EQ(entrance.requests().size(), c.ok ? 2u : 1u);
        EXPECT_EQ(entrance.requests()[0].path, "/login");
        if (c.ok) {
            // Login and status check were answered over https, the login with its form.
            ASSERT_EQ(secure.requests().size(), 2u);
            EXPECT_EQ(secure.requests()[0].path, "/login?hop=1");
            EXPECT_EQ(secure.requests()[0].body, "username=admin&password=pw");
            EXPECT_EQ(secure.requests()[1].path, "/live/status?hop=1");
            EXPECT_TRUE(messages.empty());
        } else {
            // Refused at the handshake: the form never went out.
            EXPECT_TRUE(secure.requests().empty());
            // One error for the refused login; only its start is fixed, the TLS reason after it is
            // not.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(
                messages[0].startsWith(QStringLiteral("Error: %1 - failed to login admin: ").arg(host.hostname)))
                << messages[0].toStdString();
        }
    }
}

TEST_F(DeviceTls, AnHttpsHostIsReachedOverTlsWithItsPathsUnchanged)
{
    // Signed by the test authority and trusted through ca.pem, with no fingerprint pinned.
    const auto cam = httpsCamera(QStringLiteral("named"));
    ASSERT_TRUE(cam);
    HttpClient http;
    http.setCaFile(QFile::encodeName(file("ca.pem")));
    DeviceTransfer t(http);
    DeviceListSnapshot lists;
    // Page 1 is the white list: this one entry arrives as "AB123\r\n" in white.txt.
    lists[1] = {ListEntry{}};
    lists[1][0].first = QStringLiteral("AB123");
    lists[1][0].rowNumber = 1;
    ASSERT_TRUE(t.SendToDevice(httpsDevice(*cam), lists)) << t.lastFailure().message.toStdString();
    EXPECT_EQ(cam->list("white.txt"), "AB123\r\n");
    const auto requests = cam->requests();
    // At least the login, the status check and the list uploads; only the first three paths are
    // compared, to show they are the same as over plain http.
    ASSERT_GE(requests.size(), 6u);
    EXPECT_EQ(requests[0].path, "/login");
    EXPECT_EQ(requests[1].path, "/live/status");
    EXPECT_EQ(requests[2].path, "/access/wiegandlist.txt/file");
}

TEST_F(DeviceTls, AnUntrustedCertificateNeverReceivesThePasswordButIsShown)
{
    struct Case {
        const char* name;
        const char* certificate;  // the camera's
        const char* trusted;      // the stem whose fingerprint the device trusts; empty: none
        FailureReason reason;
    };
    const Case cases[] = {
        {"first contact with a self-signed certificate", "self", "", FailureReason::UntrustedCertificate},
        {"a certificate signed by an unknown authority", "named", "", FailureReason::UntrustedCertificate},
        {"a renewed certificate on the same address", "renewed", "self", FailureReason::CertificateChanged},
        // Pinned means exactly that one: an authority's signature does not stand in for it.
        {"another certificate, signed by a trusted authority", "named", "self", FailureReason::CertificateChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cam = httpsCamera(QString::fromLatin1(c.certificate));
        ASSERT_TRUE(cam);
        // An empty stem has '\0' as its first character, so no fingerprint is pinned.
        const QString trusted = *c.trusted ? fingerprint(QString::fromLatin1(c.trusted)) : QString();
        const QString shown = fingerprint(QString::fromLatin1(c.certificate));
        // A SHA-256 fingerprint as 32 two-digit hex bytes joined by colons: 32 × 2 + 31 = 95
        // characters.
        ASSERT_EQ(shown.size(), 95);
        std::vector<QString> messages;
        TransferEvents events;
        events.error = [&](const QString& m) { messages.push_back(m); };
        HttpClient http;
        // ca.pem is loaded only for the pinned cases, so the unpinned "named" case meets an
        // unknown authority, and the last case shows that a trusted authority does not stand in
        // for a pin.
        if (c.reason == FailureReason::CertificateChanged)
            http.setCaFile(QFile::encodeName(file("ca.pem")));
        DeviceTransfer t(http, events);
        const THostInfo device = httpsDevice(*cam, trusted);
        EXPECT_FALSE(t.SendToDevice(device, DeviceListSnapshot{}));
        // The streamed path is only evaluated when the expectation fails, that is when the camera
        // did get a request.
        EXPECT_TRUE(cam->requests().empty()) << cam->requests()[0].path;
        const DeviceFailure& f = t.lastFailure();
        EXPECT_EQ(f.reason, c.reason);
        // The failure holds the peer's certificate in the same colon form fingerprint() returns,
        // plus its subject, issuer and expiry for showing.
        EXPECT_EQ(f.certificate.sha256, shown);
        EXPECT_TRUE(f.certificate.subject.contains(QStringLiteral("CN"))) << f.certificate.subject.toStdString();
        EXPECT_FALSE(f.certificate.issuer.isEmpty());
        EXPECT_FALSE(f.certificate.notAfter.isEmpty());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].contains(shown)) << messages[0].toStdString();
        // For a changed certificate the message names both the pinned and the presented
        // fingerprint.
        if (!trusted.isEmpty()) {
            EXPECT_TRUE(messages[0].contains(trusted)) << messages[0].toStdString();
        }
        EXPECT_FALSE(messages[0].contains(QString::fromUtf8(kPassword)));
    }
}

TEST_F(DeviceTls, ATrustedCertificateIsAcceptedForEveryRequest)
{
    // Self-signed, so it passes only by its pinned fingerprint; no ca.pem is loaded.
    const auto cam = httpsCamera(QStringLiteral("self"));
    ASSERT_TRUE(cam);
    HttpClient http;
    DeviceTransfer t(http);
    // Typed in another form than openssl prints it.
    const QString typed = fingerprint(QStringLiteral("self")).remove(u':').toLower();
    const THostInfo device = httpsDevice(*cam, NormalizeFingerprint(typed));
    ASSERT_FALSE(device.certificate.isEmpty());
    const ReceiveResult r = t.ReceiveFromDevice(device);
    EXPECT_TRUE(r.ok) << r.report.failure.message.toStdString();
    // Six requests: login, status check and one download per list, each accepted under the pin.
    EXPECT_EQ(cam->requests().size(), 6u);
}

TEST_F(DeviceTls, APrivateAuthorityIsTrustedBesideNoneOther)
{
    // The test authority's file makes its camera pass without trusting it one by one; a
    // self-signed camera still does not pass.
    for (const auto& [stem, ok] : {std::pair{"named", true}, std::pair{"self", false}}) {
        SCOPED_TRACE(stem);
        const auto cam = httpsCamera(QString::fromLatin1(stem));
        ASSERT_TRUE(cam);
        HttpClient http;
        // Both cameras get the same client setup; only whether their chain leads to the test
        // authority differs.
        http.setCaFile(QFile::encodeName(file("ca.pem")));
        DeviceTransfer t(http);
        EXPECT_EQ(t.DeviceLogin(httpsDevice(*cam)), ok);
        // A passing login sends one request; a refused handshake sends none.
        EXPECT_EQ(cam->requests().size(), ok ? 1u : 0u);
    }
}

TEST_F(DeviceTls, ARedirectFromHttpsToHttpIsRefused)
{
    // The plain camera would take the password, and the secure one points every request there.
    DeviceEmulator plain(camera());
    // Started once for both cases, so its empty request log at the end covers both.
    ASSERT_TRUE(plain.start());
    for (const bool pinned : {false, true}) {
        SCOPED_TRACE(pinned ? "pinned certificate" : "signed by the trusted authority");
        EmulatorConfig c = camera();
        c.redirects = 1;
        // Every request to the https camera is redirected once to the plain camera.
        c.redirectTo = "http://" + plain.hostText();
        const auto cam = httpsCamera(pinned ? QStringLiteral("self") : QStringLiteral("named"), c);
        ASSERT_TRUE(cam);
        HttpClient http;
        http.setCaFile(QFile::encodeName(file("ca.pem")));
        DeviceTransfer t(http);
        // Pinned case: the self-signed camera with its fingerprint; otherwise the named camera
        // trusted through ca.pem.
        const THostInfo device = httpsDevice(*cam, pinned ? fingerprint(QStringLiteral("self")) : QString());
        EXPECT_FALSE(t.DeviceLogin(device));
        EXPECT_EQ(t.lastFailure().reason, FailureReason::RedirectRefused);
        EXPECT_TRUE(t.lastFailure().reasonText.contains(QStringLiteral("plain http")));
        // The status check is refused the same way, so the refusal holds for each request, not
        // just the login.
        EXPECT_FALSE(t.CheckDeviceVersion(device));
        EXPECT_EQ(t.lastFailure().reason, FailureReason::RedirectRefused);
        EXPECT_TRUE(plain.requests().empty());
    }
}

}  // namespace
