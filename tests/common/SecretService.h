#pragma once
// A Secret Service of the test's own: a private D-Bus session bus and gnome-keyring's secrets
// component on it, in a temporary folder, with a login keyring unlocked by a fixed test password.
// Started and stopped by process id; nothing of the user's own session is touched.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/types.h>

class TestSecretService
{
public:
    TestSecretService() = default;
    TestSecretService(const TestSecretService&) = delete;
    TestSecretService& operator=(const TestSecretService&) = delete;
    ~TestSecretService() { stop(); }

    // Starts both; false with why() when that is not possible here.
    bool start()
    {
        for (const char* tool : {"dbus-daemon", "gnome-keyring-daemon", "dbus-send"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                return failed(QStringLiteral("%1 is not installed").arg(QLatin1String(tool)));
        if (!m_dir.isValid())
            return failed(QStringLiteral("no temporary folder"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* sub : {"run", "data", "config"}) {
            const QString path = m_dir.path() + u'/' + QLatin1String(sub);
            QDir().mkpath(path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path() + QStringLiteral("/run"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/config"));
        env.remove(QStringLiteral("DISPLAY"));

        QProcess bus;
        bus.setProcessEnvironment(env);
        bus.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                QStringLiteral("--print-pid=1")});
        if (!bus.waitForFinished(30000) || bus.exitCode() != 0)
            return failed(QStringLiteral("dbus-daemon did not start: %1")
                              .arg(QString::fromLocal8Bit(bus.readAllStandardError()).trimmed()));
        const QList<QByteArray> lines = bus.readAllStandardOutput().trimmed().split('\n');
        if (lines.size() < 2)
            return failed(QStringLiteral("dbus-daemon gave no address"));
        m_address = QString::fromLocal8Bit(lines[0].trimmed());
        m_busPid = lines[1].trimmed().toLongLong();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);

        m_keyring.setProcessEnvironment(env);
        // Its warnings about its own bookkeeping are no concern of the tests.
        m_keyring.setStandardOutputFile(QProcess::nullDevice());
        m_keyring.setStandardErrorFile(QProcess::nullDevice());
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
            {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted(30000))
            return failed(QStringLiteral("gnome-keyring-daemon did not start"));
        m_keyring.write("kova-test-keyring");
        m_keyring.closeWriteChannel();

        // Ready once the service's name is on the bus.
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            QProcess ask;
            ask.setProcessEnvironment(env);
            ask.start(QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--dest=org.freedesktop.DBus"),
                    QStringLiteral("--print-reply"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                    QStringLiteral("string:org.freedesktop.secrets")});
            ask.waitForFinished(30000);
            if (ask.readAllStandardOutput().contains("boolean true"))
                return true;
            if (m_keyring.state() == QProcess::NotRunning)
                return failed(QStringLiteral("gnome-keyring-daemon ended before it served the secrets"));
            m_keyring.waitForFinished(100);  // a short pause between asks that ends early should the daemon end
        }
        return failed(QStringLiteral("org.freedesktop.secrets did not appear on the test bus within 60 s"));
    }

    // One per test program: a D-Bus client keeps its bus for the life of the process.
    static TestSecretService& instance()
    {
        static TestSecretService service;
        return service;
    }

    bool running() const { return m_keyring.state() == QProcess::Running && !m_address.isEmpty(); }
    QString address() const { return m_address; }
    QString why() const { return m_why; }

    void stop()
    {
        if (m_keyring.state() != QProcess::NotRunning) {
            m_keyring.terminate();
            if (!m_keyring.waitForFinished(30000))
                m_keyring.kill();
            m_keyring.waitForFinished(30000);
        }
        if (m_busPid > 0) {
            ::kill(static_cast<pid_t>(m_busPid), SIGTERM);
            m_busPid = 0;
        }
    }

private:
    bool failed(const QString& why)
    {
        m_why = why;
        stop();
        return false;
    }

    QTemporaryDir m_dir;
    QProcess m_keyring;
    QString m_address;
    QString m_why;
    qint64 m_busPid = 0;
};
