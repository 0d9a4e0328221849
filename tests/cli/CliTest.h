/*
 * Runs the built program as a child process and returns its exit code and both output streams as a
 * CliRun. Each run gets --state-dir set to a subfolder of a fresh temporary folder, so tests share
 * no state. Emulated cameras started through camera() belong to the fixture and live until the
 * test ends. The helpers write source files, read state files, register devices and fill the four
 * lists through the program's own import command, so a test calls importLists or addDevice before
 * the command it checks. Every run also expects the test password to be absent from both streams.
 */
#pragma once
// Runs the real kova-list-cli on a state folder of its own, against emulated cameras on loopback.

#include "DeviceEmulator.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The password every emulated camera takes; it must never show in any output.
inline const char* const kTestPassword = "s3cret-Pw";

// code stays -1 when the program never started or did not exit normally, so a crash never reads as
// success or as a usage error.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
    QStringList outLines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
    // Each output line as a JSON object (an empty object for a line that is not one).
    std::vector<QJsonObject> jsonLines() const
    {
        std::vector<QJsonObject> objects;
        for (const QString& line : outLines())
            objects.push_back(QJsonDocument::fromJson(line.toUtf8()).object());
        return objects;
    }
};

class CliTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The fixture does not make this subfolder; the program does. That lets a test check that a
    // refused command created nothing.
    QString stateDir() const { return m_dir.path() + QStringLiteral("/state"); }
    QString path(const QString& name) const { return m_dir.path() + u'/' + name; }

    // The program with --state-dir, the given words and bytes on standard input.
    CliRun cli(const QStringList& args, const QByteArray& input = {}, bool withStateDir = true) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The default folder, should a test reach it, lies in the temporary folder too.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/config"));
        // Leak reports are switched off in AddressSanitizer builds, because a report at exit would
        // change the exit code and add text to standard error.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p.setProcessEnvironment(env);
        QStringList all;
        if (withStateDir)
            all << QStringLiteral("--state-dir") << stateDir();
        all << args;
        p.start(QStringLiteral(KOVA_CLI_PATH), all);
        // If the program cannot start within 30 seconds, the default CliRun comes back: code -1
        // and empty streams.
        if (!p.waitForStarted(30000))
            return {};
        p.write(input);
        // Closing the write channel gives the program end of file on standard input, so empty
        // input reads as an empty source instead of leaving the program waiting.
        p.closeWriteChannel();
        p.waitForFinished(300000);
        CliRun run;
        run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = QString::fromUtf8(p.readAllStandardOutput());
        run.err = QString::fromUtf8(p.readAllStandardError());
        // Every run in every test checks both streams for the camera password.
        EXPECT_FALSE(run.out.contains(QLatin1String(kTestPassword)));
        EXPECT_FALSE(run.err.contains(QLatin1String(kTestPassword)));
        return run;
    }

    DeviceEmulator& camera(EmulatorConfig config = {})
    {
        if (config.password.empty())
            config.password = kTestPassword;
        // Each emulator is held by a unique_ptr, so the returned reference stays valid when
        // m_cameras grows.
        m_cameras.push_back(std::make_unique<DeviceEmulator>(config));
        EXPECT_TRUE(m_cameras.back()->start());
        return *m_cameras.back();
    }

    static QString host(const DeviceEmulator& cam) { return QString::fromStdString(cam.hostText()); }

    void addDevice(
        const QString& host, const QString& user = QStringLiteral("admin"), const QByteArray& password = kTestPassword)
    {
        const CliRun r = cli(
            {QStringLiteral("devices"), QStringLiteral("add"), host, QStringLiteral("--user"), user}, password + '\n');
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }

    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray readFile(const QString& fullPath) const
    {
        QFile f(fullPath);
        // A file that cannot be opened reads as "<missing>", so it never compares equal to an
        // empty list.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Fills the four state lists through import.
    void importLists(
        const QByteArray& wiegand, const QByteArray& white, const QByteArray& black, const QByteArray& ignore)
    {
        const std::pair<const char*, QByteArray> lists[]
            = {{"wiegand", wiegand}, {"white", white}, {"black", black}, {"ignore", ignore}};
        // The lists are imported in the order wiegand, white, black, ignore. Empty bytes still
        // produce an import run, so an empty list is imported rather than skipped.
        for (const auto& [name, bytes] : lists) {
            writeFile(QStringLiteral("in-%1.txt").arg(QLatin1String(name)), bytes);
            const CliRun r = cli({QStringLiteral("import"), QStringLiteral("--list"), QLatin1String(name),
                path(QStringLiteral("in-%1.txt").arg(QLatin1String(name)))});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
        }
    }

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<DeviceEmulator>> m_cameras;
};
