// The kept copies of the cameras' lists as files: broken-off copies, two writers in one second,
// the cap on their size and age, what they take, and the checks before a copy is sent back.

#include "device/CameraBackup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <barrier>
#include <functional>
#include <thread>

namespace {

// Tests on the copy files themselves, without any emulated camera.
class CameraCopiesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(state.isValid()); }

    // Keeps a copy holding only a white page of the given number of 'W' bytes, so each copy's size
    // is known. An empty name is recorded as a test failure but still returned.
    QString keep(const QString& host, const QDateTime& when, qsizetype bytes = 100)
    {
        DeviceFiles files;
        files[1] = QByteArray(bytes, 'W');
        QString error;
        const QString name = KeepCameraCopy(state.path(), host, files, when, &error);
        EXPECT_FALSE(name.isEmpty()) << error.toStdString();
        return name;
    }
    // Lists hidden and system entries as well, sorted by name, so leftover ".partial-" folders
    // show up too.
    QStringList entriesOf(const QString& host) const
    {
        return QDir(CameraCopiesFolder(state.path(), host))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Builds a folder with a four-byte white.txt, as a copy that was broken off part way would
    // leave.
    void makeFolderWithFile(const QString& path) const
    {
        ASSERT_TRUE(QDir().mkpath(path));
        QFile f(path + QStringLiteral("/white.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half");
    }

    QTemporaryDir state;
    // A fixed time, so the copy names and ages in these tests are known in advance.
    const QDateTime now{QDate(2026, 6, 1), QTime(12, 0, 0)};
};

#ifdef _WIN32
// The id of a process that has ended.
qint64 endedProcess()
{
    // Not QProcess: this program has no QCoreApplication for it.
    STARTUPINFOW startup{};
    // CreateProcessW requires the structure's size in cb.
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    wchar_t command[] = L"cmd.exe /c exit";
    // If the process cannot be started, the id returned is 0.
    if (!CreateProcessW(
            nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process))
        return 0;
    // Waits up to 30 s for cmd.exe to exit, so that its id no longer belongs to a running process.
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The id is still readable after both handles are closed.
    return qint64(process.dwProcessId);
}
// A process that runs while the test does: this one's, as the parent is not at hand.
qint64 runningProcess()
{
    return qint64(GetCurrentProcessId());
}
#else
// The id of a process that has ended.
pid_t endedProcess()
{
    // The child exits at once; waitpid reaps it, so its pid no longer names a live process.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}
pid_t runningProcess()
{
    // The parent of the test program runs for as long as the test does.
    return ::getppid();
}
#endif

TEST_F(CameraCopiesTest, CopiesBrokenOffByAKillAreRemovedByTheNextCopyOthersInProgressStay)
{
    const QString folder = CameraCopiesFolder(state.path(), QStringLiteral("cam"));
    // Working-folder names carry a process id, a number and a time. This one's process has ended.
    const QString dead = QStringLiteral(".partial-%1-1-20260601-115900").arg(endedProcess());
    const QString old = QStringLiteral(".partial-20260601-115800");  // an older program's, without an id
    const QString running = QStringLiteral(".partial-%1-3-20260601-120000").arg(runningProcess());
    for (const QString& name : {dead, old, running})
        makeFolderWithFile(folder + u'/' + name);

    // Keeping a new copy clears the dead and the id-less working folders but leaves the running
    // process's folder. In name order, "." sorts before the digits, so the running folder comes
    // first.
    const QString made = keep(QStringLiteral("cam"), now);
    EXPECT_EQ(entriesOf(QStringLiteral("cam")), (QStringList{running, made}));
    // The copy of the program still running is untouched.
    EXPECT_TRUE(QFile::exists(folder + u'/' + running + QStringLiteral("/white.txt")));
}

TEST_F(CameraCopiesTest, TwoWritersInTheSameSecondEachGetTheirOwnWholeCopy)
{
    // Thirty rounds with a fresh host each, so a race that only sometimes hits still has many
    // chances to show.
    for (int round = 0; round < 30; ++round) {
        const QString host = QStringLiteral("cam%1").arg(round);
        // The barrier releases both writers together, and both use the same `now`, so both want
        // the same name in the same second.
        std::barrier start(2);
        QString names[2];
        QString errors[2];
        auto writer = [&](int i) {
            DeviceFiles files;
            for (auto& f : files)
                f = QByteArray(4096, static_cast<char>('A' + i));
            start.arrive_and_wait();
            names[i] = KeepCameraCopy(state.path(), host, files, now, &errors[i]);
        };
        // One writer runs on a new thread and the other on this one.
        std::thread other(writer, 1);
        writer(0);
        other.join();
        ASSERT_FALSE(names[0].isEmpty()) << errors[0].toStdString();
        ASSERT_FALSE(names[1].isEmpty()) << errors[1].toStdString();
        ASSERT_NE(names[0], names[1]);
        for (int i = 0; i < 2; ++i) {
            DeviceFiles read;
            ASSERT_TRUE(ReadCameraCopy(state.path(), host, names[i], read));
            for (const QByteArray& f : read)
                EXPECT_EQ(f, QByteArray(4096, static_cast<char>('A' + i))) << round;
        }
        // Exactly the two copies remain, with no working folder left behind by either writer.
        EXPECT_EQ(entriesOf(host).size(), 2) << entriesOf(host).join(u' ').toStdString();
    }
}

TEST_F(CameraCopiesTest, TheCapRemovesTheOldestFirstButNeverACamerasNewestCopy)
{
    // Every copy is 1000 bytes. a has three copies, b one, and "gone" two; "gone" is left out of
    // the device list below.
    const QString a = keep(QStringLiteral("a"), now.addDays(-120), 1000);
    const QString a2 = keep(QStringLiteral("a"), now.addDays(-30), 1000);
    const QString a3 = keep(QStringLiteral("a"), now.addDays(-1), 1000);
    const QString b = keep(QStringLiteral("b"), now.addDays(-200), 1000);  // b's only copy
    const QString c1 = keep(QStringLiteral("gone"), now.addDays(-20), 1000);
    const QString c2 = keep(QStringLiteral("gone"), now.addDays(-10), 1000);

    // "A" matches camera a although the case differs. "gone" is not in the list, so its 2 copies
    // and 2000 bytes count as unlisted.
    const CameraCopyUsage usage = CameraCopiesUsage(state.path(), {QStringLiteral("A"), QStringLiteral("b")});
    EXPECT_EQ(usage.copies, 6);
    EXPECT_EQ(usage.cameras, 3);
    EXPECT_EQ(usage.bytes, 6000);
    EXPECT_EQ(usage.unlistedCameras, 1);
    EXPECT_EQ(usage.unlistedBytes, 2000);
    // 6000 bytes is far under 0.05 MB, so the sizes print as 0.0 MB.
    EXPECT_EQ(DescribeCameraCopyUsage(usage),
        "6 copies of 3 cameras, 0.0 MB (1 camera no longer in the device list: 0.0 MB)");

    CameraCopyLimits limits;  // 2048 MB, 90 days
    // A dry run removes nothing and says what would go: only a's copy of 120 days; b's stays, being its newest.
    CameraCopyPrune dry = PruneCameraCopies(state.path(), limits, now, true);
    ASSERT_EQ(dry.removed.size(), 1u);
    EXPECT_EQ(dry.removed[0].camera, "a");
    EXPECT_EQ(dry.removed[0].name, a);
    EXPECT_EQ(dry.removed[0].why, "older than 90 days");
    EXPECT_EQ(CameraCopiesUsage(state.path(), {}).copies, 6);

    // The real run removes the same copy, so the total drops from 6000 to 5000 bytes.
    CameraCopyPrune done = PruneCameraCopies(state.path(), limits, now);
    ASSERT_EQ(done.removed.size(), 1u);
    EXPECT_EQ(CameraCopies(state.path(), QStringLiteral("a")), (QStringList{a2, a3}));
    EXPECT_EQ(done.bytesBefore, 6000);
    EXPECT_EQ(done.bytesAfter, 5000);

    // Over the size cap the oldest go until the rest fits; the newest of each camera stay, the
    // unlisted camera's too.
    limits.maxBytes = 3000;
    done = PruneCameraCopies(state.path(), limits, now);
    ASSERT_EQ(done.removed.size(), 2u);
    EXPECT_EQ(done.removed[0].name, a2);
    EXPECT_EQ(done.removed[1].name, c1);
    EXPECT_EQ(CameraCopies(state.path(), QStringLiteral("a")), QStringList{a3});
    EXPECT_EQ(CameraCopies(state.path(), QStringLiteral("b")), QStringList{b});
    EXPECT_EQ(CameraCopies(state.path(), QStringLiteral("gone")), QStringList{c2});
    // Nothing more can go, even though the rest is over the cap.
    limits.maxBytes = 0;
    EXPECT_TRUE(PruneCameraCopies(state.path(), limits, now).removed.empty());
}

TEST_F(CameraCopiesTest, KeepingBeforeASendAppliesTheCap)
{
    // The step keeps its copy at the current time.
    const QDateTime today = QDateTime::currentDateTime();
    // The copy from 100 days ago is past the 30-day limit set below; the one from 5 days ago is
    // within it.
    keep(QStringLiteral("cam"), today.addDays(-100));
    const QString recent = keep(QStringLiteral("cam"), today.addDays(-5));
    TOptions options;
    options.cameraCopiesMaxDays = 30;
    // KeepCopiesWithin builds the keep step used before a send, with limits taken from the
    // options.
    const auto step = KeepCopiesWithin(state.path(), CameraCopyLimitsOf(options));
    DeviceFiles files;
    QString error;
    // Even empty lists are kept. The step adds today's copy and prunes the 100-day one, leaving
    // the 5-day copy as the oldest of two.
    ASSERT_TRUE(step(THostInfo{QStringLiteral("cam"), QStringLiteral("admin"), QString()}, files, &error));
    const QStringList copies = CameraCopies(state.path(), QStringLiteral("cam"));
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies.front(), recent);
    // Default limits when nothing is set: 2048 MB counted in bytes (<< 20), and 90 days.
    EXPECT_EQ(CameraCopyLimitsOf(TOptions()).maxBytes, qint64(2048) << 20);
    EXPECT_EQ(CameraCopyLimitsOf(TOptions()).maxDays, 90);
}

// A parallel send keeps each camera's copy on a thread of its own, all reading the local time for
// the copies' names and the cap at once (the thread sanitizer run watches this one).
TEST_F(CameraCopiesTest, KeepingOnSeveralThreadsAtOnceNamesEachCopyAfterTheLocalTime)
{
    // Six cameras, three copies each, all released at once by the barrier.
    constexpr int kCameras = 6;
    TOptions options;
    options.cameraCopiesMaxDays = 30;
    const auto step = KeepCopiesWithin(state.path(), CameraCopyLimitsOf(options));
    // Copy names start with this same yyyyMMdd-HHmmss form, so the times before and after bound
    // them when compared as text.
    const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    std::barrier start(kCameras);
    std::vector<std::thread> sends;
    std::vector<int> kept(kCameras, 0);
    for (int i = 0; i < kCameras; ++i)
        sends.emplace_back([&, i] {
            start.arrive_and_wait();
            DeviceFiles files;
            files[1] = QByteArray("W") + QByteArray::number(i);
            QString error;
            for (int round = 0; round < 3; ++round)
                kept[static_cast<size_t>(i)] += step(
                    THostInfo{QStringLiteral("cam%1").arg(i), QStringLiteral("admin"), QString()}, files, &error);
        });
    for (std::thread& t : sends)
        t.join();
    const QString after = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int i = 0; i < kCameras; ++i) {
        // Three copies per camera stay within the 30-day limit and under the cap.
        EXPECT_EQ(kept[static_cast<size_t>(i)], 3) << i;
        const QStringList copies = CameraCopies(state.path(), QStringLiteral("cam%1").arg(i));
        ASSERT_EQ(copies.size(), 3) << i;
        for (const QString& c : copies) {
            // The first 15 characters of a name are its time, before any -N suffix.
            EXPECT_GE(c.left(15), before) << c.toStdString();
            EXPECT_LE(c.left(15), after) << c.toStdString();
        }
    }
}

TEST_F(CameraCopiesTest, ACopyThatIsNotRegularFilesInRealFoldersIsRefused)
{
    const QString host = QStringLiteral("cam");
    struct Case {
        const char* name;
        std::function<void(const QString& copyFolder)> spoil;
    };
    // A real folder outside the copies, which spoiled copies point into.
    const QString outside = state.path() + QStringLiteral("/outside");
    makeFolderWithFile(outside);
    const Case cases[] = {
    // Windows: no FIFOs, and QFile::link makes a shortcut file there, not a link.
#ifndef _WIN32
        {"file is a link",
            [&](const QString& f) {
                QFile::remove(f + QStringLiteral("/white.txt"));
                QFile::link(outside + QStringLiteral("/white.txt"), f + QStringLiteral("/white.txt"));
            }},
        {"file is a FIFO",
            [](const QString& f) {
                QFile::remove(f + QStringLiteral("/black.txt"));
                ASSERT_EQ(::mkfifo(QFile::encodeName(f + QStringLiteral("/black.txt")).constData(), 0600), 0);
            }},
#endif
        {"file is a folder",
            [](const QString& f) {
                QFile::remove(f + QStringLiteral("/ignore.txt"));
                QDir().mkdir(f + QStringLiteral("/ignore.txt"));
            }},
#ifndef _WIN32
        {"copy folder is a link",
            [&](const QString& f) {
                QDir(f).removeRecursively();
                QFile::link(outside, f);
            }},
#endif
    };
    // Each case keeps a fresh copy and reads it successfully first; it then spoils that copy and
    // expects the read to fail with an error.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The case's index within the array shifts the time by that many seconds, so each case
        // gets its own copy name.
        const QString name = keep(host, now.addSecs(static_cast<int>(&k - cases)));
        const QString folder = CameraCopiesFolder(state.path(), host) + u'/' + name;
        DeviceFiles files;
        ASSERT_TRUE(ReadCameraCopy(state.path(), host, name, files));
        k.spoil(folder);
        QString error;
        EXPECT_FALSE(ReadCameraCopy(state.path(), host, name, files, &error));
        EXPECT_FALSE(error.isEmpty());
    }
#ifndef _WIN32
    // A camera folder that is a link is refused too.
    const QString moved = state.path() + QStringLiteral("/moved");
    // The camera folder is moved away and replaced by a link to it; reading through that link
    // fails with an error that mentions "link".
    const QString name = keep(QStringLiteral("b"), now);
    ASSERT_TRUE(QDir().rename(CameraCopiesFolder(state.path(), QStringLiteral("b")), moved));
    ASSERT_TRUE(QFile::link(moved, CameraCopiesFolder(state.path(), QStringLiteral("b"))));
    DeviceFiles files;
    QString error;
    EXPECT_FALSE(ReadCameraCopy(state.path(), QStringLiteral("b"), name, files, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("link"))) << error.toStdString();
#endif
}

TEST(CameraCopyCheck, ACopyThatDoesNotReadAsListsIsRefusedAndAGoodOneIsCounted)
{
    // The wiegand page ends without a line break and still counts two entries. White has three
    // lines but only two of them are counted as entries.
    DeviceFiles good{"AB1$12\r\nCD2$7", "W1\r\nW2;a;b\r\nnot;a list\r\n", "", "IG1\r\n"};
    std::array<qsizetype, kDevicePageCount> entries{};
    QString error;
    ASSERT_TRUE(CheckCameraCopy(good, entries, &error)) << error.toStdString();
    // Counts per page, in the order wiegand, white, black, ignore.
    EXPECT_EQ(entries, (std::array<qsizetype, 4>{2, 2, 0, 1}));
    // Each line sets the copy's count against the camera's current count, and a count of 1 gives
    // the singular "entry".
    EXPECT_EQ(RestoreCountLines(entries, {2, 0, 1, 1}),
        (QStringList{"wiegandlist.txt: 2 entries in the copy, 2 on the camera now",
            "white.txt: 2 entries in the copy, 0 on the camera now",
            "black.txt: 0 entries in the copy, 1 on the camera now",
            "ignore.txt: 1 entry in the copy, 1 on the camera now"}));

    // A compressed file (zero bytes among others), and one whose lines are mostly no entries.
    DeviceFiles gzip = good;
    // The length is given explicitly, since the bytes contain zeros that would otherwise end the
    // literal.
    gzip[1] = QByteArray("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03+\xCF", 12);
    EXPECT_FALSE(CheckCameraCopy(gzip, entries, &error));
    // The refusal names the first page that failed.
    EXPECT_TRUE(error.startsWith(QStringLiteral("white.txt"))) << error.toStdString();
    DeviceFiles notLists = good;
    // A page of HTML lines, where most lines are not list entries, is refused as well.
    notLists[0] = "<html>\r\n<body>login</body>\r\n</html>\r\n";
    EXPECT_FALSE(CheckCameraCopy(notLists, entries, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("wiegandlist.txt"))) << error.toStdString();
}

}  // namespace
