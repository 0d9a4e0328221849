/*
 * Checks that TransferLog writes each transfer as one tab-separated line, reads it back field by
 * field, and rotates its file. formatLine and parseLine are tested as a pair, so every field that
 * is written must come back unchanged. append and entries are tested through a real temporary
 * folder. That covers file mode, line endings, the order lines come back in, and what survives
 * once the size limit moves the file aside. The last test adds audit lines, which carry a result
 * word and a tenth field of change counts, and confirms that send lines still read back without
 * them.
 */
#include "storage/TransferLog.h"

#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace filestest;

namespace {

// Builds a fixed entry whose host and duration vary with i. For single-digit i every formatted
// line has the same length, which the rotation test relies on. A failed entry carries a reason, a
// message and -1 for three of its four counts.
TransferLogEntry sample(int i, bool ok = true)
{
    TransferLogEntry e;
    // An offset of 7200 seconds is written as +02:00, and the milliseconds are kept in the line.
    e.time = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 456), Qt::OffsetFromUTC, 7200);
    e.direction = QStringLiteral("send");
    e.host = QStringLiteral("10.0.0.%1:8080").arg(i);
    e.username = QStringLiteral("admin");
    e.ok = ok;
    if (!ok) {
        e.reason = QStringLiteral("http-status");
        e.text = QStringLiteral("failed to write white.txt: the camera answered HTTP 500");
        // A count of -1 is written as "-" in the counts field, as the first expected line shows.
        e.entries = {12, -1, -1, -1};
    } else {
        e.entries = {12, 3, 0, 1000000};
    }
    // sample(5) gives 1239 and sample(1) gives 1235, the last fields of the two expected lines
    // below.
    e.durationMs = 1234 + i;
    return e;
}

TEST(TransferLog, LineHoldsEveryFieldAndReadsBack)
{
    const TransferLogEntry e = sample(5, false);
    // The fields, in order, are time, direction, host, user, ok or failed, reason, text, counts
    // and duration. A missing reason or text is written as "-".
    EXPECT_EQ(TransferLog::formatLine(e),
        "2024-05-01T10:20:30.456+02:00\tsend\t10.0.0.5:8080\tadmin\tfailed\thttp-status\t"
        "failed to write white.txt: the camera answered HTTP 500\twiegand=12,white=-,black=-,ignore=-\t1239");
    EXPECT_EQ(TransferLog::formatLine(sample(1)),
        "2024-05-01T10:20:30.456+02:00\tsend\t10.0.0.1:8080\tadmin\tok\t-\t-\t"
        "wiegand=12,white=3,black=0,ignore=1000000\t1235");

    // Round trip: every field that formatLine writes must come back equal from parseLine, for both
    // a failed entry and a successful one.
    for (const TransferLogEntry& in : {sample(5, false), sample(1)}) {
        const std::optional<TransferLogEntry> out = TransferLog::parseLine(TransferLog::formatLine(in));
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->time, in.time);
        EXPECT_EQ(out->direction, in.direction);
        EXPECT_EQ(out->host, in.host);
        EXPECT_EQ(out->username, in.username);
        EXPECT_EQ(out->ok, in.ok);
        EXPECT_EQ(out->reason, in.reason);
        EXPECT_EQ(out->text, in.text);
        EXPECT_EQ(out->entries, in.entries);
        EXPECT_EQ(out->durationMs, in.durationMs);
    }
    EXPECT_FALSE(TransferLog::parseLine(QStringLiteral("not a log line")).has_value());
}

TEST(TransferLog, TabsAndLineBreaksInNamesCannotSplitALine)
{
    TransferLogEntry e = sample(1);
    // A tab, a CR and an LF each become one space. That is why "\r\n" turns into two spaces in the
    // host read back below.
    e.host = QStringLiteral("cam\tgate\r\nx");
    e.username = QStringLiteral("a\tb");
    const QString line = TransferLog::formatLine(e);
    EXPECT_FALSE(line.contains(u'\n'));
    EXPECT_FALSE(line.contains(u'\r'));
    // Eight tabs mean exactly the nine fields of a send line, so no name can add a field.
    EXPECT_EQ(line.count(u'\t'), 8);
    EXPECT_EQ(TransferLog::parseLine(line)->host, "cam gate  x");
}

TEST(TransferLog, AppendsOwnerOnlyAndReadsOldestFirst)
{
    QTemporaryDir dir;
    const TransferLog log(dir.path());
    EXPECT_TRUE(log.lines().isEmpty());
    ASSERT_TRUE(log.append(sample(1)));
    ASSERT_TRUE(log.append(std::vector<TransferLogEntry>{sample(2), sample(3, false)}));
#ifndef _WIN32  // POSIX modes; on Windows the state is private by lying in the user's own AppData
    // The log is created readable and writable by its owner only.
    EXPECT_EQ(modeOf(log.path()), 0600u);
#endif
    const std::vector<TransferLogEntry> entries = log.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].host, "10.0.0.1:8080");
    EXPECT_EQ(entries[2].reason, "http-status");
    // Every appended line, including the last, ends with a newline.
    EXPECT_TRUE(readBytes(log.path()).endsWith("\n"));
}

TEST(TransferLog, PastTheLimitTheFileMovesAsideAndTheOlderGenerationGoes)
{
    QTemporaryDir dir;
    const QString line = TransferLog::formatLine(sample(1));
    // The line length plus one byte for its newline. Hosts 1 to 8 all have one digit, so this
    // holds for every line appended below.
    const qint64 lineBytes = line.toUtf8().size() + 1;
    // Room for three lines in each file.
    const TransferLog log(dir.path(), lineBytes * 3);
    for (int i = 1; i <= 8; ++i)
        ASSERT_TRUE(log.append(sample(i)));
    EXPECT_LE(QFileInfo(log.path()).size(), lineBytes * 3);
    EXPECT_LE(QFileInfo(log.previousPath()).size(), lineBytes * 3);
    // Only one older generation is kept, so no ".2" file appears.
    EXPECT_FALSE(QFileInfo::exists(log.path() + QStringLiteral(".2")));
    // The newest lines survive, in order.
    const std::vector<TransferLogEntry> kept = log.entries();
    ASSERT_EQ(kept.size(), 5u);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].host, QStringLiteral("10.0.0.%1:8080").arg(i + 4));
}

TEST(TransferLog, AFolderThatCannotBeWrittenIsReportedNotThrown)
{
    QTemporaryDir dir;
    const TransferLog log(dir.path() + QStringLiteral("/missing/folder"));
    QString error;
    // A folder that does not exist makes append return false and fill in the error text instead of
    // throwing.
    EXPECT_FALSE(log.append(sample(1), &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace

namespace {

TEST(TransferLog, AnAuditLineCarriesItsResultWordAndCountsAndOlderLinesStayAsTheyWere)
{
    TransferLogEntry e = sample(2);
    e.direction = QStringLiteral("audit");
    e.result = QStringLiteral("differs");
    e.ok = false;
    e.text = QStringLiteral("white: 0 added, 1 removed, 0 changed");
    // One triple per list, in the order wiegand, white, black, ignore. They are written as a/b/c
    // in a tenth field after the duration.
    e.changes = std::array<std::array<int, 3>, 4>{{{0, 0, 0}, {0, 1, 0}, {2, 0, 3}, {0, 0, 0}}};
    const QString line = TransferLog::formatLine(e);
    EXPECT_EQ(line,
        "2024-05-01T10:20:30.456+02:00\taudit\t10.0.0.2:8080\tadmin\tdiffers\t-\t"
        "white: 0 added, 1 removed, 0 changed\twiegand=12,white=3,black=0,ignore=1000000\t1236\t"
        "wiegand=0/0/0,white=0/1/0,black=2/0/3,ignore=0/0/0");
    const std::optional<TransferLogEntry> back = TransferLog::parseLine(line);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->resultWord(), "differs");
    EXPECT_FALSE(back->ok);
    EXPECT_EQ(back->text, e.text);
    EXPECT_EQ(back->changes, e.changes);

    e.result = QStringLiteral("in-step");
    // The result word "in-step" reads back as ok, while "differs" reads back as not ok.
    EXPECT_TRUE(TransferLog::parseLine(TransferLog::formatLine(e))->ok);
    // A send's line has no tenth field and reads back without counts.
    EXPECT_FALSE(TransferLog::parseLine(TransferLog::formatLine(sample(1)))->changes.has_value());
    EXPECT_TRUE(TransferLog::parseLine(TransferLog::formatLine(sample(1)))->result.isEmpty());
}

}  // namespace
