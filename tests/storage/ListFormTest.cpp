// A new separator or quote must never leave settings that name a form the list files are not in:
// the lists are written before the settings, a save that does not get all lists written keeps
// the old form in the settings, and a list found in another form is read in its own.
#include "storage/Workspace.h"

#include "TestFiles.h"
#include "lists/HostInfo.h"
#include "storage/AutoSaver.h"
#include "storage/SettingsFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace filestest;

namespace {

// The rows of a list as "plate|second" texts.
QStringList rowsOf(const ListStore& list)
{
    QStringList out;
    for (const ListEntry& e : list.entries())
        out.append(e.first.toString() + u'|' + e.second.toString());
    return out;
}

const QString kPeriod = QStringLiteral("20240101-20241231;00:00-23:59(1111111)");

// Four lists written in ";" with the quote '"', as a program before the change left them; bulk
// more entries on the ignore list make it larger than the others.
void writeOldState(const QString& folder, int bulk = 0)
{
    Workspace ws(folder);
    ws.wiegandList().append(QStringLiteral("ABC123"), QStringLiteral("12345"));
    ws.wiegandList().append(QStringLiteral("XYZ 9"), QStringLiteral("777"));
    ws.wiegandList().append(QStringLiteral("KLM4"), QStringLiteral("$1F"));
    for (int i = 0; i < 3; ++i)
        ws.whiteList().append(QStringLiteral("WHITE%1").arg(i), i % 2 == 0 ? kPeriod : QString());
    ws.blackList().append(QStringLiteral("BLK1"), kPeriod);
    ws.blackList().append(QStringLiteral("BLK 2"), QString());
    ws.ignoreList().append(QStringLiteral("IGN1"), QString());
    ws.ignoreList().append(QStringLiteral("IGN2"), kPeriod);
    for (int i = 0; i < bulk; ++i)
        ws.ignoreList().append(QStringLiteral("IGNORED%1").arg(i), kPeriod);
    AddOrUpdateHost(ws.hosts(), THostInfo{QStringLiteral("cam1"), QStringLiteral("admin"), QStringLiteral("pw")});
    ASSERT_TRUE(ws.save().isEmpty());
}

struct Lists {
    std::array<QStringList, 4> rows;
    QChar delimiter;
};

Lists readState(const QString& folder, QStringList* messages = nullptr)
{
    Workspace ws(folder);
    const QStringList m = ws.load();
    if (messages)
        *messages = m;
    Lists out;
    for (int page = 0; page < 4; ++page)
        out.rows[size_t(page)] = rowsOf(*ws.listByPage(page));
    out.delimiter = ws.options().delimiter;
    return out;
}

// What an import with a new separator does: the settings and the four files' check, one list
// replaced, the separator changed, then the save.
QStringList importWithNewSeparator(const QString& folder)
{
    Workspace ws(folder);
    ws.loadSettingsAndCheckLists();
    ws.whiteList().clearList();
    ws.whiteList().append(QStringLiteral("NEW1"), kPeriod);
    ws.whiteList().append(QStringLiteral("NEW 2"), QString());
    ws.markListReplaced(1);
    ws.options().delimiter = u',';
    ws.options().quoteChar = u'\'';
    return ws.save();
}

std::atomic<int> g_killAfter{0};
std::atomic<int> g_written{0};

void killAtCount(const QString&)
{
    if (++g_written == g_killAfter.load())
        ::raise(SIGKILL);
}

TEST(ListFormTest, AKillBetweenTheWritesLeavesListsThatReadAsOldOrNew)
{
    QTemporaryDir seed;
    writeOldState(seed.path());
    const Lists before = readState(seed.path());
    ASSERT_EQ(before.rows[0].size(), 3);
    // The import's outcome, made without a kill.
    QTemporaryDir done;
    writeOldState(done.path());
    ASSERT_TRUE(importWithNewSeparator(done.path()).isEmpty());
    QStringList doneMessages;
    const Lists after = readState(done.path(), &doneMessages);
    EXPECT_TRUE(doneMessages.isEmpty()) << doneMessages.join('\n').toStdString();
    EXPECT_EQ(after.delimiter, u',');
    ASSERT_EQ(after.rows[1], QStringList({"NEW1|" + kPeriod, "NEW 2|"}));

    // Killed after the first, second, ... write: four lists and the settings.
    for (int kill = 1; kill <= 5; ++kill) {
        SCOPED_TRACE(kill);
        QTemporaryDir dir;
        writeOldState(dir.path());
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            g_killAfter = kill;
            Workspace::SetWriteHook(&killAtCount);
            importWithNewSeparator(dir.path());
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        QStringList messages;
        const Lists read = readState(dir.path(), &messages);
        for (size_t page = 0; page < 4; ++page)
            EXPECT_TRUE(read.rows[page] == before.rows[page] || read.rows[page] == after.rows[page])
                << "page " << page << ": " << read.rows[page].join(" / ").toStdString() << "\n"
                << messages.join('\n').toStdString();
        for (const QString& m : messages)
            EXPECT_TRUE(m.contains("is written with the separator")) << m.toStdString();
    }
}

TEST(ListFormTest, AFullDiskDuringTheListsKeepsTheOldSeparatorInTheSettings)
{
    QTemporaryDir dir;
    // A white list far larger than the limit below; the other files fit in it.
    writeOldState(dir.path(), 400);
    const Lists before = readState(dir.path());
    QStringList errors;
    {
        FileSizeLimit limit(4096);
        errors = importWithNewSeparator(dir.path());
    }
    ASSERT_FALSE(errors.isEmpty());
    QStringList messages;
    const Lists read = readState(dir.path(), &messages);
    // The ignore list could not be written: it stays in ";", and so do the settings; the lists
    // that made it read in their new form.
    EXPECT_EQ(read.delimiter, u';');
    EXPECT_EQ(read.rows[1], QStringList({"NEW1|" + kPeriod, "NEW 2|"})) << messages.join('\n').toStdString();
    for (const size_t page : {0u, 2u, 3u})
        EXPECT_EQ(read.rows[page], before.rows[page]) << "page " << page << "\n" << messages.join('\n').toStdString();
}

TEST(ListFormTest, AFullDiskDuringASnapshotKeepsTheOldSeparatorAndRetriesTheSettings)
{
    QTemporaryDir dir;
    writeOldState(dir.path(), 400);
    const Lists before = readState(dir.path());
    Workspace ws(dir.path());
    ASSERT_TRUE(ws.load().isEmpty());
    ws.options().delimiter = u'\t';
    std::array<bool, 5> failed{};
    QStringList errors;
    {
        FileSizeLimit limit(4096);
        errors = Workspace::WriteSnapshot(ws.snapshot({true, true, true, true, true}), &failed);
    }
    EXPECT_FALSE(errors.isEmpty());
    EXPECT_TRUE(failed[3]);
    // Saved again, in the new form, once the lists make it.
    EXPECT_TRUE(failed[kSettingsFile]);
    QStringList messages;
    const Lists read = readState(dir.path(), &messages);
    EXPECT_EQ(read.delimiter, u';');
    for (size_t page = 0; page < 4; ++page)
        EXPECT_EQ(read.rows[page], before.rows[page]) << "page " << page << "\n" << messages.join('\n').toStdString();

    // The retry without the limit puts everything in the new form.
    ASSERT_TRUE(Workspace::WriteSnapshot(ws.snapshot({true, true, true, true, true})).isEmpty());
    const Lists retried = readState(dir.path(), &messages);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(retried.delimiter, u'\t');
    EXPECT_EQ(retried.rows, before.rows);
}

TEST(ListFormTest, AListInAnotherFormIsReadInItsOwnAndWrittenInTheSettingsForm)
{
    QTemporaryDir dir;
    writeOldState(dir.path());
    const Lists before = readState(dir.path());
    {
        // The settings say "," while the lists are in ";" (a save stopped part-way).
        Workspace ws(dir.path());
        ws.load();
        ws.options().delimiter = u',';
        ASSERT_TRUE(SaveSettings(ws.iniFileName(), ws.options(), ws.hosts()).ok);
    }
    QStringList messages;
    Workspace ws(dir.path());
    messages = ws.load();
    for (int page = 0; page < 4; ++page) {
        EXPECT_EQ(rowsOf(*ws.listByPage(page)), before.rows[size_t(page)]) << page;
        EXPECT_TRUE(ws.listNeedsRewrite(page)) << page;
    }
    ASSERT_EQ(messages.size(), 4) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].contains("separator ;")) << messages[0].toStdString();

    // The window's saver writes them again in the settings' form.
    AutoSaver saver(ws);
    saver.watchWorkspace();
    EXPECT_TRUE(saver.hasPending());
    EXPECT_TRUE(saver.flush().isEmpty());
    const Lists fixed = readState(dir.path(), &messages);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(fixed.rows, before.rows);
    EXPECT_EQ(fixed.delimiter, u',');
}

TEST(ListFormTest, AListThatReadsInNoFormIsNeitherLoadedNorWritten)
{
    QTemporaryDir dir;
    writeOldState(dir.path());
    Workspace probe(dir.path());
    // Plates without the Wiegand id-number a line needs: every line would be skipped.
    const QByteArray junk("ABC123\r\nDEF456\r\nGHI789\r\n");
    ASSERT_TRUE(writeBytes(probe.lstFileNameWieg(), junk));

    Workspace ws(dir.path());
    const QStringList messages = ws.load();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("does not read as a list")) << messages[0].toStdString();
    EXPECT_EQ(ws.wiegandList().count(), 0);
    EXPECT_FALSE(ws.mayWrite(0));
    ws.keepUnreadableNow();
    EXPECT_FALSE(ws.mayWrite(0));
    ws.save();
    ws.options().delimiter = u',';
    ws.save();
    EXPECT_EQ(readBytes(ws.lstFileNameWieg()), junk);
}

}  // namespace
