// The state lock left behind: taken over when its holder is gone, never while it runs; made
// owner-only; a full disk named as such.
#include "storage/StateLock.h"

#include "TestFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace filestest;

namespace {

// Each test gets its own temporary folder, which holds the lock file.
class StateLockFiles : public ::testing::Test
{
protected:
    QString lockPath() const { return m_dir.filePath(StateLock::LockFileName()); }
    // A lock file with the given content, last changed secondsAgo seconds ago.
    void leaveLock(const QByteArray& content, int secondsAgo)
    {
        ASSERT_TRUE(writeBytes(lockPath(), content));
        // utimes takes the access time and then the modification time. Both are set to the same
        // past moment.
        timeval times[2]{};
        ::gettimeofday(&times[0], nullptr);
        times[0].tv_sec -= secondsAgo;
        times[1] = times[0];
        ASSERT_EQ(::utimes(QFile::encodeName(lockPath()).constData(), times), 0);
    }
    // Forks a child that exits at once and reaps it, so the returned id belonged to a process that
    // has already ended.
    static qint64 deadProcess()
    {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return pid;
    }
    QTemporaryDir m_dir;
};

TEST_F(StateLockFiles, LeftBehindLocksAreTakenOverAndLiveOnesAreNot)
{
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    const QByteArray dead = QByteArray::number(deadProcess());
    // Each case gives the lock file's content and age, and whether a new StateLock must judge the
    // holder gone and take the lock.
    struct Case {
        const char* what;
        QByteArray content;
        int secondsAgo;
        bool takenOver;
    } cases[] = {
        {"empty, just made (its maker may be writing it)", "", 0, false},
        {"empty, left by a kill", "", 60, true},
        {"unreadable, left by a power loss", QByteArray("\0\0\0\0", 4), 60, true},
        {"holder no longer runs", dead + "\nkova-list\n" + here + "\n", 0, true},
        {"holder gone, its process id taken by another program", self + "\nkova-list\n" + here + "\n", 0, true},
        {"holder on another computer", dead + "\nkova-list\nfar-away-host\n", 60, false},
    };
    // In the self case the file names this test's own running process, yet no StateLock here holds
    // the lock, so it must still be taken over. Empty files are taken over only once they have
    // aged. A holder on another host is never taken over, even after 60 seconds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        leaveLock(c.content, c.secondsAgo);
        StateLock lock(m_dir.path());
        // holderGone must agree with what tryLock then does.
        EXPECT_EQ(lock.holderGone(), c.takenOver);
        EXPECT_EQ(lock.tryLock(), c.takenOver) << lock.message().toStdString();
        if (c.takenOver) {
            // A taken-over file is rewritten to begin with this process's id and a line end, and
            // unlock deletes it.
            EXPECT_TRUE(readBytes(lockPath()).startsWith(QByteArray::number(qint64(::getpid())) + '\n'));
            lock.unlock();
            EXPECT_FALSE(QFile::exists(lockPath()));
        } else {
            EXPECT_FALSE(lock.message().isEmpty());
            // A refused attempt must leave the other holder's file byte for byte.
            EXPECT_EQ(readBytes(lockPath()), c.content);
        }
        // Removed so that the next case starts with only its own lock file.
        QFile::remove(lockPath());
    }
}

TEST_F(StateLockFiles, ALiveHolderKeepsItsLockAndTheWaiterSeesItEnd)
{
    StateLock first(m_dir.path());
    ASSERT_TRUE(first.tryLock());
    StateLock second(m_dir.path());
    EXPECT_FALSE(second.holderGone());
    EXPECT_FALSE(second.tryLock());
    // The check did not disturb the holder's file.
    EXPECT_TRUE(readBytes(lockPath()).startsWith(QByteArray::number(qint64(::getpid())) + '\n'));
    first.unlock();
    // Once the first lock is released, the same waiting object sees the holder gone and can take
    // the lock.
    EXPECT_TRUE(second.holderGone());
    EXPECT_TRUE(second.tryLock());
}

TEST_F(StateLockFiles, TheLockIsOwnerOnlyWhateverTheUmask)
{
    // With a umask of 0, a file created with a loose default mode would be open to others. The
    // umask is restored before the assertions, so a failure cannot leave it at 0.
    const mode_t old = ::umask(0);
    StateLock lock(m_dir.path());
    const bool locked = lock.tryLock();
    ::umask(old);
    ASSERT_TRUE(locked) << lock.message().toStdString();
    EXPECT_EQ(modeOf(lockPath()), 0600u);
}

TEST_F(StateLockFiles, AFullDiskIsNamedAndLeavesNoLockBehind)
{
    // The injected error lasts until it is reset to 0, which happens before any check can end the
    // test.
    StateLock::SetWriteErrorForTest(ENOSPC);
    StateLock lock(m_dir.path());
    const bool locked = lock.tryLock();
    StateLock::SetWriteErrorForTest(0);
    EXPECT_FALSE(locked);
    EXPECT_TRUE(lock.message().contains("no space left on device")) << lock.message().toStdString();
    // An empty lock file would have blocked the next start.
    EXPECT_FALSE(QFile::exists(lockPath()));
    // Once the error is cleared, the same object succeeds, so neither a leftover file nor any
    // state from the failed attempt blocks it.
    EXPECT_TRUE(lock.tryLock());
}

}  // namespace
