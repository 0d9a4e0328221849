// A camera that redirects its login to https on loopback: the peer must chain to an authority
// the client trusts and carry the name it was reached by. Certificates are made per run.

#include "DeviceEmulator.h"
#include "device/DeviceTransfer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

const char* const kUser = "admin";
const char* const kPassword = "pw";

class DeviceTls : public ::testing::Test
{
protected:
    // A test authority, a server certificate for 127.0.0.1 it signed, one it signed for
    // another name, and a self-signed one for 127.0.0.1.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_dir->isValid());
        const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        ASSERT_TRUE(openssl(QStringList{"req", "-x509"} + ec
            + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=KOVA test authority",
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}));
        signedCertificate("named", "IP:127.0.0.1,DNS:localhost");
        signedCertificate("othername", "DNS:camera.invalid");
        ASSERT_TRUE(openssl(QStringList{"req", "-x509"} + ec
            + QStringList{"-keyout", "self.key", "-out", "self.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                "subjectAltName=IP:127.0.0.1,DNS:localhost"}));
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static void signedCertificate(const QString& name, const QString& altNames)
    {
        QFile ext(file(name + ".ext"));
        ASSERT_TRUE(ext.open(QIODevice::WriteOnly));
        ext.write(
            ("subjectAltName=" + altNames + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n").toUtf8());
        ext.close();
        ASSERT_TRUE(openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name}));
        ASSERT_TRUE(openssl({"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "2", "-out", name + ".pem", "-extfile", name + ".ext"}));
    }

    static ::testing::AssertionResult openssl(const QStringList& args)
    {
        QProcess p;
        p.setWorkingDirectory(s_dir->path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return ::testing::AssertionFailure()
                << "openssl " << args.join(' ').toStdString() << ": " << p.readAll().toStdString();
        return ::testing::AssertionSuccess();
    }

    static QString file(const QString& name) { return s_dir->filePath(name); }

    static EmulatorConfig camera()
    {
        EmulatorConfig c;
        c.username = kUser;
        c.password = kPassword;
        return c;
    }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
};

TEST_F(DeviceTls, LoginOverHttpsNeedsATrustedPeerWithTheRightName)
{
    struct Case {
        const char* name;
        const char* certificate;  // the https camera's certificate and key, by file stem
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
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(
                messages[0].startsWith(QStringLiteral("Error: %1 - failed to login admin: ").arg(host.hostname)))
                << messages[0].toStdString();
        }
    }
}

}  // namespace
