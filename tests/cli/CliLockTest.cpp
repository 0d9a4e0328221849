// One running copy at a time: the state lock, in-process and between processes.
#include "CliTest.h"

#include "storage/StateLock.h"

#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>

namespace {

TEST(StateLockTest, ASecondHolderIsRefusedWithTheHolderNamed)
{
    QTemporaryDir dir;
    // In one process, the same object taking the lock again still succeeds.
    StateLock first(dir.path());
    ASSERT_TRUE(first.tryLock());
    EXPECT_TRUE(first.tryLock());  // taking it again is harmless

    StateLock second(dir.path());
    // A second object on the same folder is refused. Its message holds the holder's process id
    // (this process's own) and the lock file path in native separators.
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(second.message().contains(QString::number(QCoreApplication::applicationPid())))
        << second.message().toStdString();
    EXPECT_TRUE(second.message().contains(QDir::toNativeSeparators(second.lockFilePath())));

    first.unlock();
    // Once the first lets go, the second gets the lock.
    EXPECT_TRUE(second.tryLock());
}

TEST(StateLockTest, TheLockFileGoesWithItsHolder)
{
    QTemporaryDir dir;
    {
        StateLock lock(dir.path());
        ASSERT_TRUE(lock.tryLock());
        EXPECT_TRUE(QFile::exists(dir.filePath(StateLock::LockFileName())));
    }
    // Leaving the block destroys the holder, and with it the lock file goes.
    EXPECT_FALSE(QFile::exists(dir.filePath(StateLock::LockFileName())));
}

TEST(StateLockTest, AFolderThatCannotHoldTheLockIsReported)
{
    // A folder that does not exist cannot hold the lock file; tryLock fails and the message says
    // why.
    StateLock lock(QStringLiteral("/nonexistent/state"));
    EXPECT_FALSE(lock.tryLock());
    EXPECT_FALSE(lock.message().isEmpty());
}

// Another copy (this test program in its lock-holding mode) that holds the state lock.
class LockHolder
{
public:
    explicit LockHolder(const QString& folder)
    {
        // The child is this same test program started with --hold-state-lock; it prints "locked"
        // once it holds the lock.
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-state-lock"), folder});
        // Waits up to 30 seconds for the child's first output.
        m_process.waitForReadyRead(30000);
        // Any first line other than "locked", or none at all, leaves m_locked false.
        m_locked = m_process.readLine().trimmed() == "locked";
    }
    ~LockHolder()
    {
        // Ends the child in any case and waits for it, so no holder outlives the test.
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    bool locked() const { return m_locked; }
    qint64 pid() const { return m_process.processId(); }
    // Dies without a chance to remove its lock file.
    void killHard()
    {
#ifdef _WIN32
        m_process.kill();  // TerminateProcess: no clean-up either
#else
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
#endif
        m_process.waitForFinished(30000);
    }

private:
    QProcess m_process;
    bool m_locked = false;
};

TEST_F(CliTest, ChangingCommandsAreRefusedWhileAnotherCopyHoldsTheLock)
{
    addDevice(QStringLiteral("cam1"));
    writeFile(QStringLiteral("in.txt"), "AB12\r\n");
    LockHolder holder(stateDir());
    ASSERT_TRUE(holder.locked());

    const QStringList changing[] = {
        {"devices", "add", "cam2", "--user", "admin"},
        {"devices", "remove", "cam1"},
        {"import", "--list", "white", path(QStringLiteral("in.txt"))},
        {"receive", "cam1"},
    };
    for (const QStringList& command : changing) {
        // Each command gets the password on standard input and must exit 1 with the holder's
        // program name and process id.
        const CliRun r = cli(command, QByteArray(kTestPassword) + '\n');
        EXPECT_EQ(r.code, 1) << command.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("in use by test_cli (process %1").arg(holder.pid())))
            << r.err.toStdString();
    }
    // The device list is unchanged: cam2 was not added and cam1 not removed.
    EXPECT_EQ(cli({QStringLiteral("devices")}).outLines(), QStringList({QStringLiteral("cam1\tadmin")}));

    // Reading commands need no lock.
    const CliRun list = cli(
        {QStringLiteral("export"), QStringLiteral("--list"), QStringLiteral("white"), path(QStringLiteral("out.txt"))});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
}

TEST_F(CliTest, TheLockOfAKilledCopyIsTakenOver)
{
    addDevice(QStringLiteral("cam1"));
    LockHolder holder(stateDir());
    ASSERT_TRUE(holder.locked());
    // The holder dies hard, and its lock file is left behind with a process id that no longer
    // runs.
    holder.killHard();
    ASSERT_TRUE(QFile::exists(stateDir() + u'/' + StateLock::LockFileName()));

    // A changing command still succeeds, so a lock file whose holder is gone is taken over.
    addDevice(QStringLiteral("cam2"));
    EXPECT_EQ(cli({QStringLiteral("devices")}).outLines(),
        QStringList({QStringLiteral("cam1\tadmin"), QStringLiteral("cam2\tadmin")}));
    // And the program let go of it when done.
    EXPECT_FALSE(QFile::exists(stateDir() + u'/' + StateLock::LockFileName()));
}

TEST_F(CliTest, AChangingCommandHoldsTheLockWhileItRuns)
{
    // The camera holds receive's first request until the second copy has tried the lock.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool arrived = false;
        bool open = false;
    };
    // The hook's copy of the pointer and the test's copy share one Gate, which lives as long as
    // either copy.
    const auto gate = std::make_shared<Gate>();
    DeviceEmulator& cam = camera();
    addDevice(host(cam));
    cam.setRequestHook([gate](const ReceivedRequest&) {
        std::unique_lock lock(gate->mutex);
        gate->arrived = true;
        gate->changed.notify_all();
        // The camera's request thread blocks here until the gate opens, or at most 120 seconds.
        gate->changed.wait_for(lock, std::chrono::seconds(120), [&] { return gate->open; });
    });
    auto openGate = [gate] {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
        gate->changed.notify_all();
    };
    // Whatever happens below, the camera's thread is not left waiting.
    struct OpenAtEnd {
        std::function<void()> open;
        ~OpenAtEnd() { open(); }
    } openAtEnd{openGate};
    QProcess receive;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Leak detection is turned off for the child when it runs under AddressSanitizer.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    receive.setProcessEnvironment(env);
    // The program is started directly instead of through cli(), because cli() returns only once
    // the run has ended, and here the test must act while the receive is still running.
    receive.start(QStringLiteral(KOVA_CLI_PATH),
        {QStringLiteral("--state-dir"), stateDir(), QStringLiteral("receive"), host(cam)});
    ASSERT_TRUE(receive.waitForStarted(30000));
    {
        std::unique_lock lock(gate->mutex);
        // Waits up to 60 seconds for the receive's first request to reach the camera; at that
        // point the receive holds the lock.
        gate->changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate->arrived; });
    }
    ASSERT_TRUE(gate->arrived) << receive.readAllStandardError().toStdString();

    StateLock window(stateDir());
    // While the receive waits, a lock from this process is refused and the message names the
    // running program.
    EXPECT_FALSE(window.tryLock());
    EXPECT_TRUE(window.message().contains(QLatin1String("kova-list-cli"))) << window.message().toStdString();
    openGate();
    ASSERT_TRUE(receive.waitForFinished(60000));
    EXPECT_EQ(receive.exitCode(), 0) << receive.readAllStandardError().toStdString();
    // After the receive ends, the lock is free again.
    EXPECT_TRUE(window.tryLock());
    cam.setRequestHook(nullptr);
}

}  // namespace
