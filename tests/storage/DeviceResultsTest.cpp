// The last result of each device kept between runs: the rules of the mix mark and the file.

#include "storage/DeviceResults.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every result shares one fixed time, so a mix time can be compared with a fresh result's time.
// Only a failed result carries an error text.
DeviceResult result(const char* action, bool ok, const char* mix = "")
{
    DeviceResult r;
    r.time = QDateTime(QDate(2026, 12, 17), QTime(9, 12, 30));
    r.action = QString::fromLatin1(action);
    r.ok = ok;
    r.text = ok ? QString() : QStringLiteral("failed to write white.txt: the camera answered HTTP 500");
    r.mix = QString::fromLatin1(mix);
    return r;
}

TEST(DeviceResults, OnlyAFullSendOrRestoreEndsAMix)
{
    struct Case {
        const char* name;
        DeviceResult next;
        bool mixedAfter;
    };
    const Case cases[] = {
        {"send ok", result("send", true), false},
        {"restore ok", result("restore", true), false},
        {"send failed at login", result("send", false), true},
        {"restore failed", result("restore", false), true},
        {"receive ok", result("receive", true), true},
        {"receive failed", result("receive", false), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path does not exist. record and find work in memory without loading or saving.
        DeviceResults results(QStringLiteral("/nonexistent"));
        results.record(QStringLiteral("Gate-3"), result("send", false, "wiegandlist.txt was already replaced"));
        ASSERT_TRUE(results.find(QStringLiteral("gate-3"))->mixed());
        // Host keys match regardless of case: "Gate-3", "gate-3" and "GATE-3" are the same device.
        results.record(QStringLiteral("gate-3"), c.next);
        const DeviceResult* now = results.find(QStringLiteral("GATE-3"));
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->mixed(), c.mixedAfter);
        EXPECT_EQ(now->action, c.next.action);
        EXPECT_EQ(now->ok, c.next.ok);
        // While the mix lasts, its text and time stay those of the first failed send, not those of
        // the new result.
        if (c.mixedAfter) {
            EXPECT_EQ(now->mix, "wiegandlist.txt was already replaced");
            EXPECT_EQ(now->mixTime, result("send", false).time);
        }
    }
}

TEST(DeviceResults, TheFileKeepsEveryFieldIsOwnerOnlyAndAMissingOneIsNoError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DeviceResults empty(dir.path());
    // A folder with no file loads successfully and gives no results.
    EXPECT_TRUE(empty.load());
    EXPECT_TRUE(empty.empty());

    DeviceResults results(dir.path());
    // A tab in the mix and CR LF in the text would break the tab-separated, line-based file. They
    // read back with each such character turned into a space.
    DeviceResult mixed = result("send", false, "white.txt was not\treplaced");
    mixed.text = QStringLiteral("Öffnen\r\nfailed");
    results.record(QStringLiteral("gate-3:8080"), mixed);
    results.record(QStringLiteral("gate-4"), result("receive", true));
    QString error;
    ASSERT_TRUE(results.save(&error)) << error.toStdString();
#ifndef _WIN32  // POSIX modes; on Windows the state is private by lying in the user's own AppData
    EXPECT_EQ(QFile::permissions(results.path()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
#endif

    // A trailing slash on the folder names the same file.
    DeviceResults again(dir.path() + QStringLiteral("/"));
    ASSERT_TRUE(again.load(&error));
    const DeviceResult* a = again.find(QStringLiteral("GATE-3:8080"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->time, mixed.time);
    EXPECT_EQ(a->action, "send");
    EXPECT_FALSE(a->ok);
    EXPECT_EQ(a->text, "Öffnen  failed");
    EXPECT_EQ(a->mix, "white.txt was not replaced");
    EXPECT_EQ(a->mixTime, mixed.time);
    const DeviceResult* b = again.find(QStringLiteral("gate-4"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->ok);
    EXPECT_FALSE(b->mixed());
    // The summary is the action, ok or failed, and the time to the minute, followed by the text
    // after a colon when the result failed.
    EXPECT_EQ(b->summary(), "receive ok 2026-12-17 09:12");
    EXPECT_EQ(a->summary(), "send failed 2026-12-17 09:12: Öffnen  failed");
}

TEST(DeviceResults, DamagedLinesAreSkippedAndTheRestRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DeviceResults results(dir.path());
    QFile f(results.path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The garbage line, the line with no host, and gate-1 with "maybe" where gate-2 has "failed"
    // are all skipped. gate-2 is read with its mix.
    f.write("garbage\r\n\tno host\t\t\t\t\t\r\n"
            "gate-1\t2026-12-17T09:00:00\tsend\tmaybe\t\t\t\r\n"
            "gate-2\t2026-12-17T09:00:00\tsend\tfailed\twhy\t2026-12-17T09:00:00\tmix\r\n");
    f.close();
    // Skipping damaged lines is not a load failure.
    ASSERT_TRUE(results.load());
    EXPECT_EQ(results.find(QStringLiteral("gate-1")), nullptr);
    ASSERT_NE(results.find(QStringLiteral("gate-2")), nullptr);
    EXPECT_TRUE(results.find(QStringLiteral("gate-2"))->mixed());
}

}  // namespace
