/*
 * Tests the change journal, the helpers that compare lists and digest them, and the background
 * writer, all against real files in temporary folders. The helpers build sets of changes with a
 * fixed user and host, and send sets that carry a camera, an entry count and a digest. The
 * journal's append writes them, and read, with or without a query, returns records plus a count of
 * damaged lines. Other tests edit the written files by hand, then check that damaged lines are
 * skipped and that retention, purge and forget remove whole months, older records or one plate's
 * lines. The last test checks that the writer runs jobs in the order they were submitted and
 * reports a failure through its callback.
 */
#include "storage/ChangeJournal.h"
#include "storage/JournalChanges.h"
#include "storage/JournalWriter.h"

#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace filestest;

namespace {

// Builds a local time on the hour, noon by default. Tests compare it exactly with record times and
// pass it to fileFor to find the file of that month.
QDateTime at(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime);
}

// An absent before means the plate was added and an absent after means it was removed. The first
// test reads these back as "added" and "removed", and a set with both as "changed".
JournalChange change(const QString& plate, std::optional<QString> before, std::optional<QString> after)
{
    return {plate, std::move(before), std::move(after)};
}

// Every set gets the same user and host, so tests vary only the time, list, command and changes.
JournalSet set(const QDateTime& time, const QString& list, const QString& command, std::vector<JournalChange> changes)
{
    JournalSet s;
    s.time = time;
    s.user = QStringLiteral("anna");
    s.host = QStringLiteral("gatehouse-pc");
    s.list = list;
    s.command = command;
    s.changes = std::move(changes);
    return s;
}

// A send set has no changes. Its camera, entry count and digest are what read back as a "sent"
// record.
JournalSet sendSet(const QDateTime& time, const QString& list, const QString& camera)
{
    JournalSet s = set(time, list, QStringLiteral("send"), {});
    s.camera = camera;
    s.entries = 2;
    s.digest = QStringLiteral("ab12");
    return s;
}

// Keeps the pairs in the order given. ListDigest depends on that order and ChangedEntries does
// not.
ListRows rows(std::initializer_list<std::pair<const char*, const char*>> items)
{
    ListRows out;
    for (const auto& [plate, second] : items) {
        ListEntry e;
        e.first = QString::fromLatin1(plate);
        e.second = QString::fromLatin1(second);
        out.push_back(std::move(e));
    }
    return out;
}

// Writes plate:before>after with "-" for an absent side. For example, A1 added with x gives
// "A1:->x".
QString describe(const JournalChange& c)
{
    return c.plate + u':' + c.before.value_or(QStringLiteral("-")) + u'>' + c.after.value_or(QStringLiteral("-"));
}

// The result is sorted, so expected lists do not depend on the order in which ChangedEntries
// returns changes.
QStringList describe(const std::vector<JournalChange>& changes)
{
    QStringList out;
    for (const JournalChange& c : changes)
        out.append(describe(c));
    out.sort();
    return out;
}

// Drops the empty piece that follows a final newline, so a file ending in "\n" gives no extra
// line. A last line with no newline is kept.
QList<QByteArray> linesOf(const QString& path)
{
    QList<QByteArray> lines = readBytes(path).split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

TEST(ChangeJournal, RecordsReadBackWithWhoWhatAndBeforeAfter)
{
    QTemporaryDir dir;
    const ChangeJournal journal(dir.path());
    QString error;
    // The command holds quotes and a path, and one value holds a tab, so the round trip shows that
    // both are stored and read back unchanged.
    ASSERT_TRUE(journal.append(set(at(2026, 3, 4), QStringLiteral("white"), QStringLiteral("import /tmp/a \"b\".csv"),
                                   {change(QStringLiteral("AB123"), std::nullopt, QStringLiteral("always")),
                                       change(QStringLiteral("CD456"), QStringLiteral("always"), std::nullopt),
                                       change(QStringLiteral("EF789"), QStringLiteral("a"), QStringLiteral("b\tc"))}),
        &error))
        << error.toStdString();

    const JournalRead r = journal.read();
    EXPECT_EQ(r.damaged, 0);
    ASSERT_EQ(r.records.size(), 3u);
    // Records come back in the order of the changes within the set.
    const QStringList kinds{r.records[0].change(), r.records[1].change(), r.records[2].change()};
    EXPECT_EQ(kinds, (QStringList{"added", "removed", "changed"}));
    const JournalRecord& c = r.records[2];
    EXPECT_EQ(c.plate, "EF789");
    EXPECT_EQ(c.before.value_or("?"), "a");
    EXPECT_EQ(c.after.value_or("?"), "b\tc");
    EXPECT_EQ(c.user, "anna");
    EXPECT_EQ(c.host, "gatehouse-pc");
    EXPECT_EQ(c.list, "white");
    EXPECT_EQ(c.command, "import /tmp/a \"b\".csv");
    EXPECT_EQ(c.time, at(2026, 3, 4));
    EXPECT_TRUE(QFileInfo::exists(journal.folder() + "/2026-03.jsonl"));
}

TEST(ChangeJournal, FilesAndFolderAreOwnerOnly)
{
    QTemporaryDir dir;
    const ChangeJournal journal(dir.path());
    ASSERT_TRUE(journal.append(set(at(2026, 3, 4), "white", "edit", {change("AB1", std::nullopt, "always")})));
#ifndef _WIN32  // POSIX modes; on Windows the state is private by lying in the user's own AppData
    // The folder is 0700 and each month file is 0600: only the owner can read or write them.
    EXPECT_EQ(modeOf(journal.folder()), 0700u);
    EXPECT_EQ(modeOf(journal.fileFor(at(2026, 3, 4))), 0600u);
#endif
}

TEST(ChangeJournal, AnEntryCostsFewBytesOnDisk)
{
    std::vector<JournalChange> changes;
    for (int i = 0; i < 1000; ++i)
        changes.push_back(change(QStringLiteral("AB%1CD").arg(i, 4, 10, QChar(u'0')), QStringLiteral("always"), {}));
    const JournalSet s = set(at(2026, 3, 4), "white", "delete all", std::move(changes));
    const QByteArray bytes = ChangeJournal::encode(s, QStringLiteral("0123456789ab"));
    // The integer average over 1000 changes must stay at or under 120 bytes, which bounds the cost
    // of each entry.
    EXPECT_LE(bytes.size() / 1000, 120);
}

TEST(ChangeJournal, OnePlatesHistoryAcrossListsWithTheSendsThatCarriedIt)
{
    QTemporaryDir dir;
    const ChangeJournal journal(dir.path());
    ASSERT_TRUE(journal.append({
        set(at(2026, 1, 5), "white", "edit",
            {change("AB123", std::nullopt, "always"), change("ZZ9", std::nullopt, "x")}),
        sendSet(at(2026, 1, 6), "white", "cam-1"),
        sendSet(at(2026, 1, 6), "black", "cam-1"),
        set(at(2026, 2, 1), "black", "receive cam-2", {change("ab123", std::nullopt, "always")}),
        set(at(2026, 2, 2), "white", "delete selection", {change("AB123", "always", std::nullopt)}),
        sendSet(at(2026, 2, 3), "white", "cam-3"),
        sendSet(at(2026, 2, 3), "black", "cam-3"),
    }));
    JournalQuery q;
    q.plate = "AB123";
    // The query for "AB123" also returns the "ab123" change, so plate matching ignores case. A
    // send appears only for a list that held the plate at that time. White's first send is listed
    // but black's is not. After the removal from white, black's later send is listed and white's
    // is not.
    const JournalRead r = journal.read(q);
    QStringList seen;
    for (const JournalRecord& rec : r.records)
        seen.append(rec.list + u' ' + rec.change() + u' ' + (rec.isSend() ? rec.camera : rec.command));
    EXPECT_EQ(seen,
        (QStringList{"white added edit", "white sent cam-1", "black added receive cam-2",
            "white removed delete selection", "black sent cam-3"}));

    // since and until on the same day keep that day inclusive. Only the deletion record falls
    // inside.
    q.since = QDate(2026, 2, 2);
    q.until = QDate(2026, 2, 2);
    const JournalRead day = journal.read(q);
    ASSERT_EQ(day.records.size(), 1u);
    EXPECT_EQ(day.records[0].command, "delete selection");
}

TEST(ChangeJournal, DamagedLinesAreSkippedAndCounted)
{
    QTemporaryDir dir;
    const ChangeJournal journal(dir.path());
    ASSERT_TRUE(journal.append(set(at(2026, 3, 4), "white", "edit", {change("AB1", std::nullopt, "always")})));
    const QString path = journal.fileFor(at(2026, 3, 4));
    // A line of garbage, an entry of no set, then a last line cut short by a crash.
    QByteArray bytes = readBytes(path);
    // Adds one garbage line and one line that names a set that does not exist.
    bytes += "\x01garbage{{\n{\"set\":\"nosuchset\",\"plate\":\"XX1\"}\n";
    const QByteArray second = ChangeJournal::encode(
        set(at(2026, 3, 5), "black", "edit", {change("CD2", std::nullopt, "always")}), "0000000000aa");
    // Drops the last 10 bytes of the encoded second set, so its final line is left incomplete with
    // no newline.
    bytes += second.left(second.size() - 10);
    ASSERT_TRUE(writeBytes(path, bytes));

    JournalRead r = journal.read();
    EXPECT_EQ(r.damaged, 3);
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].plate, "AB1");

    // What comes after the cut line is read whole.
    ASSERT_TRUE(journal.append(set(at(2026, 3, 6), "white", "edit", {change("EF3", std::nullopt, "always")})));
    // The count stays at 3 and EF3 reads back, so the append did not run on into the cut line.
    r = journal.read();
    EXPECT_EQ(r.damaged, 3);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[1].plate, "EF3");
}

TEST(ChangeJournal, RetentionRemovesOnlyWholeMonthsOlderThanTheLimit)
{
    QTemporaryDir dir;
    const ChangeJournal journal(dir.path());
    // Writes one record into each month of the year, which makes twelve month files.
    for (int month = 1; month <= 12; ++month)
        ASSERT_TRUE(journal.append(set(at(2025, month, 15), "white", "edit", {change("AB1", std::nullopt, "x")})));
    ASSERT_TRUE(QDir().mkpath(journal.folder()));
    // A file that is not part of the journal, which retention must leave alone.
    ASSERT_TRUE(writeBytes(journal.folder() + "/notes.txt", "kept"));
    // 2025-12-20 less 100 days is 2025-09-11: September still has days inside, August does not.
    EXPECT_EQ(journal.applyRetention(100, QDate(2025, 12, 20)), 8);
    QStringList left;
    for (const QString& path : journal.files())
        left.append(QFileInfo(path).fileName());
    EXPECT_EQ(left, (QStringList{"2025-09.jsonl", "2025-10.jsonl", "2025-11.jsonl", "2025-12.jsonl"}));
    EXPECT_TRUE(QFileInfo::exists(journal.folder() + "/notes.txt"));
    // A limit of 0 removes nothing, even with a far later date.
    EXPECT_EQ(journal.applyRetention(0, QDate(2030, 1, 1)), 0);
    EXPECT_EQ(journal.files().size(), 4);
}

TEST(ChangeJournal, PurgeBeforeRemovesOlderRecordsOnly)
{
    QTemporaryDir dir;
    const ChangeJournal journal(dir.path());
    ASSERT_TRUE(journal.append({set(at(2026, 1, 20), "white", "edit", {change("OLD1", std::nullopt, "x")}),
        set(at(2026, 2, 9), "white", "edit", {change("OLD2", std::nullopt, "x")}),
        set(at(2026, 2, 10), "white", "edit", {change("NEW1", std::nullopt, "x")}),
        set(at(2026, 3, 1), "white", "edit", {change("NEW2", std::nullopt, "x")})}));
    // Records dated before the given day are removed. The month holding only older records loses
    // its file, while the month holding both keeps only the newer record.
    EXPECT_GT(journal.purgeBefore(QDate(2026, 2, 10)), 0);
    QStringList plates;
    for (const JournalRecord& r : journal.read().records)
        plates.append(r.plate);
    EXPECT_EQ(plates, (QStringList{"NEW1", "NEW2"}));
    EXPECT_FALSE(QFileInfo::exists(journal.fileFor(at(2026, 1, 20))));
}

TEST(ChangeJournal, ForgetLeavesNoRecordOfThePlateAndTheRestByteForByte)
{
    QTemporaryDir dir;
    const ChangeJournal journal(dir.path());
    ASSERT_TRUE(journal.append({
        set(at(2026, 1, 5), "white", "edit", {change("AB123", std::nullopt, "always")}),
        set(at(2026, 1, 6), "white", "import x.csv",
            {change("CD1", std::nullopt, "always"), change("ab123", "always", "2026"), change("EF2", "x", "y")}),
        sendSet(at(2026, 1, 7), "white", "cam-1"),
        set(at(2026, 2, 1), "black", "edit", {change("GH3", std::nullopt, "always")}),
    }));
    const QString jan = journal.fileFor(at(2026, 1, 5));
    QByteArray bytes = readBytes(jan);
    // A damaged line that mentions the plate and has no newline. Forget must remove it too.
    bytes += "damaged line about AB123 cut";
    ASSERT_TRUE(writeBytes(jan, bytes));
    const QList<QByteArray> janBefore = linesOf(jan);
    const QByteArray febBefore = readBytes(journal.fileFor(at(2026, 2, 1)));

    QString error;
    EXPECT_EQ(journal.forget("AB123", &error), 4) << error.toStdString();  // two entries, a lone head, the damaged line

    for (const QString& path : journal.files())
        EXPECT_FALSE(readBytes(path).toLower().contains("ab123")) << path.toStdString();
    // The February file holds no AB123, so it stays byte for byte.
    EXPECT_EQ(readBytes(journal.fileFor(at(2026, 2, 1))), febBefore);
    // Every line that stayed is one of the old lines, unchanged and in order.
    const QList<QByteArray> janAfter = linesOf(jan);
    QList<QByteArray> expected;
    for (const QByteArray& line : janBefore)
        if (!line.toLower().contains("ab123") && !line.contains("\"count\":1}"))
            expected.append(line);
    EXPECT_EQ(janAfter, expected);
#ifndef _WIN32  // POSIX modes; on Windows the state is private by lying in the user's own AppData
    // Rewriting the file keeps it owner-only.
    EXPECT_EQ(modeOf(jan), 0600u);
#endif
    QStringList left;
    for (const JournalRecord& r : journal.read().records)
        left.append(r.isSend() ? r.camera : r.plate);
    // Only the import set's ab123 change is gone. Its other two changes and the send survive.
    EXPECT_EQ(left, (QStringList{"CD1", "EF2", "cam-1", "GH3"}));
}

TEST(JournalChanges, ComparesByPlateAndSecondColumn)
{
    struct Case {
        const char* name;
        ListRows before;
        ListRows after;
        QStringList expected;
    };
    // Plates compare by exact case, so a rename shows as one removal and one addition. Equal rows
    // count one by one, so dropping one of two duplicates is a single removal.
    Case cases[] = {
        {"added", rows({{"A1", "x"}}), rows({{"A1", "x"}, {"B2", "y"}}), {"B2:->y"}},
        {"removed", rows({{"A1", "x"}, {"B2", "y"}}), rows({{"B2", "y"}}), {"A1:x>-"}},
        {"changed", rows({{"A1", "x"}, {"B2", "y"}}), rows({{"A1", "z"}, {"B2", "y"}}), {"A1:x>z"}},
        {"reordered is no change", rows({{"A1", "x"}, {"B2", "y"}}), rows({{"B2", "y"}, {"A1", "x"}}), {}},
        {"one of two equal rows removed", rows({{"A1", "x"}, {"A1", "x"}}), rows({{"A1", "x"}}), {"A1:x>-"}},
        {"emptied", rows({{"A1", "x"}, {"B2", "y"}}), rows({}), {"A1:x>-", "B2:y>-"}},
        {"filled", rows({}), rows({{"A1", "x"}}), {"A1:->x"}},
        {"plate renamed", rows({{"A1", "x"}}), rows({{"a1", "x"}}), {"A1:x>-", "a1:->x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(ChangedEntries(c.before, c.after)), c.expected) << c.name;
}

TEST(JournalChanges, DigestFollowsTheRowsSent)
{
    const QByteArray a = ListDigest(rows({{"A1", "x"}, {"B2", "y"}}));
    // The digest is 64 bytes long. It changes with a value or with row order, and equal rows give
    // an equal digest.
    EXPECT_EQ(a.size(), 64);
    EXPECT_NE(a, ListDigest(rows({{"A1", "x"}, {"B2", "z"}})));
    EXPECT_NE(a, ListDigest(rows({{"B2", "y"}, {"A1", "x"}})));
    EXPECT_EQ(a, ListDigest(rows({{"A1", "x"}, {"B2", "y"}})));
}

TEST(JournalWriter, WritesJobsInOrderAndReportsAFolderThatCannotBeWritten)
{
    QTemporaryDir dir;
    std::mutex mutex;
    std::vector<bool> results;
    {
        // Results are pushed under the mutex and read only after the writer's scope has ended.
        JournalWriter writer(dir.path(), [&](JournalJob&&, bool ok, const QString&) {
            std::lock_guard lock(mutex);
            results.push_back(ok);
        });
        for (int i = 0; i < 3; ++i) {
            JournalJob job;
            // Times go to the writer in UTC, as the window gives them.
            job.time = at(2026, 3, 4 + i).toUTC();
            job.command = QStringLiteral("edit %1").arg(i);
            // Each job takes white from empty to one row, so each job yields one record.
            job.lists.push_back({"white", std::make_shared<const ListRows>(rows({})),
                std::make_shared<const ListRows>(rows({{"AB1", "x"}}))});
            writer.submit(std::move(job));
        }
        // Waits until every submitted job is done before the writer is destroyed and the journal
        // is read.
        writer.waitIdle();
    }
    const JournalRead r = ChangeJournal(dir.path()).read();
    ASSERT_EQ(r.records.size(), 3u);
    // The third record is the third job, so jobs were written in the order submitted.
    EXPECT_EQ(r.records[2].command, "edit 2");
    EXPECT_EQ(results, (std::vector<bool>{true, true, true}));

    // A file where the folder should be: the job fails and says so.
    QTemporaryDir blocked;
    ASSERT_TRUE(writeBytes(blocked.path() + "/history", "not a folder"));
    bool ok = true;
    QString error;
    JournalWriter writer(blocked.path(), [&](JournalJob&&, bool jobOk, const QString& jobError) {
        std::lock_guard lock(mutex);
        ok = jobOk;
        error = jobError;
    });
    JournalJob job;
    job.time = at(2026, 3, 4).toUTC();
    job.lists.push_back(
        {"white", std::make_shared<const ListRows>(rows({})), std::make_shared<const ListRows>(rows({{"AB1", "x"}}))});
    writer.submit(std::move(job));
    writer.waitIdle();
    // Takes the lock before reading the values the callback wrote.
    std::lock_guard lock(mutex);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
}
