/*
 * Builds a throw-away set of openssl certificates for TLS tests in a temporary folder that
 * disappears, with every file, when the object is destroyed. make() has to be called first and
 * stops at the first openssl run that fails, returning that run's command and merged output as the
 * test failure. The authority comes first because the two signed certificates are requests that
 * are then signed with ca.pem and ca.key. file(), pem() and key() only build paths in the folder,
 * and fingerprint() asks openssl about a certificate already made. Every openssl call runs with
 * the folder as its working directory, so the relative file names land there.
 */
#pragma once
// Certificates made with openssl for one test run: a test authority, server certificates it
// signed (for 127.0.0.1, and for another name) and self-signed ones for 127.0.0.1, each as
// <stem>.pem and <stem>.key.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TestCertificates
{
public:
    // ca: the authority; named, othername: signed by it; self, renewed: self-signed, as a camera
    // shows before and after its certificate is renewed.
    ::testing::AssertionResult make()
    {
        // When the temporary folder could not be made, no openssl call is tried.
        if (!m_dir.isValid())
            return ::testing::AssertionFailure() << "no temporary folder";
        // Every key is a new P-256 elliptic-curve key written without a passphrase (-nodes), so
        // tests can load it directly.
        const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        // The CA:TRUE constraint and keyCertSign usage let this certificate sign the server
        // certificates below.
        if (auto r = openssl(QStringList{"req", "-x509"} + ec
                + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=KOVA test authority",
                    "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign,cRLSign"});
            !r)
            return r;
        if (auto r = signedCertificate("named", "IP:127.0.0.1,DNS:localhost"); !r)
            return r;
        if (auto r = signedCertificate("othername", "DNS:camera.invalid"); !r)
            return r;
        // Both get the same subject and alternative names but each run makes a new key, so their
        // fingerprints differ.
        for (const char* stem : {"self", "renewed"}) {
            const QString s = QString::fromLatin1(stem);
            if (auto r = openssl(QStringList{"req", "-x509"} + ec
                    + QStringList{"-keyout", s + ".key", "-out", s + ".pem", "-days", "2", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
                !r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }

    QString file(const QString& name) const { return m_dir.filePath(name); }
    QString pem(const QString& stem) const { return file(stem + QStringLiteral(".pem")); }
    QString key(const QString& stem) const { return file(stem + QStringLiteral(".key")); }

    // openssl's SHA-256 fingerprint of a certificate: "AB:CD:..." (95 characters).
    QString fingerprint(const QString& stem) const
    {
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral("openssl"), {"x509", "-in", stem + ".pem", "-noout", "-fingerprint", "-sha256"});
        // If openssl does not finish within 60 s, the result is an empty string.
        if (!p.waitForFinished(60000))
            return {};
        const QString out = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
        // openssl prints a label, then '=' and the colon-separated hex, so everything after the
        // first '=' is kept. If there is no '=', indexOf gives -1 and mid(0) keeps the whole
        // output.
        return out.mid(out.indexOf(u'=') + 1).toUpper();
    }

private:
    ::testing::AssertionResult signedCertificate(const QString& name, const QString& altNames)
    {
        // The extensions for the signed certificate go into <name>.ext, which the signing step
        // reads through -extfile.
        QFile ext(file(name + ".ext"));
        if (!ext.open(QIODevice::WriteOnly))
            return ::testing::AssertionFailure() << "cannot write " << ext.fileName().toStdString();
        ext.write(
            ("subjectAltName=" + altNames + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n").toUtf8());
        ext.close();
        // The request's common name is only the stem, so matching a host rests on the
        // subjectAltName from the .ext file.
        if (auto r = openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name});
            !r)
            return r;
        // -CAcreateserial creates the authority's serial file in the folder if it does not exist
        // yet.
        return openssl({"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-days", "2", "-out", name + ".pem", "-extfile", name + ".ext"});
    }

    ::testing::AssertionResult openssl(const QStringList& args) const
    {
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        // Merged channels put openssl's error output into readAll(), so the failure message shows
        // why it failed.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        // A time-out, a crash and a non-zero exit code all count as failure.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return ::testing::AssertionFailure()
                << "openssl " << args.join(' ').toStdString() << ": " << p.readAll().toStdString();
        return ::testing::AssertionSuccess();
    }

    // Owns every generated file; the paths handed out stop being valid once this object is gone.
    QTemporaryDir m_dir;
};
