/*
 * Tests Workspace, which keeps a sealed settings file, KOVA_List.ini, and four list files beside
 * it, one per page in the order wiegand, white, black, ignore. The tests write crafted files with
 * the filestest helpers, run load, loadSettingsAndCheckLists, loadListsAfterSettings and save, and
 * compare what is read with the bytes left on disk. They cover the first start, separator and
 * quoting rewrites, and lists that were only checked and so stay byte for byte unless replaced.
 * They also cover unreadable files kept under an ".unreadable-" name, errors collected as messages
 * without skipping the other steps, and a side-by-side list read that must match reading in turn.
 */
#include "storage/Workspace.h"

#include "TestFiles.h"
#include "common/SealedFile.h"
#include "storage/TextFile.h"
#include "storage/UCryptFile.h"
#include "storage/UTools.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace filestest;
using Kind = ListStore::Kind;

namespace {

// Every test gets its own temporary folder as the workspace folder; path() names a file inside it.
class WorkspaceTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// Every file name is the folder plus "/KOVA_List" and a suffix, and a trailing slash on the folder
// gives the same names; pages 0 to 3 map to the four lists, and any other page gives a null
// pointer.
TEST_F(WorkspaceTest, FilesAndPages)
{
    Workspace ws(m_dir.path());
    const QString base = m_dir.path() + "/KOVA_List";
    EXPECT_EQ(ws.iniFileName(), base + ".ini");
    EXPECT_EQ(ws.lstFileNameWieg(), base + ".lst");
    EXPECT_EQ(ws.lstFileNameWhite(), base + ".lst_white");
    EXPECT_EQ(ws.lstFileNameBlack(), base + ".lst_black");
    EXPECT_EQ(ws.lstFileNameIgnore(), base + ".lst_ignore");
    EXPECT_EQ(Workspace(m_dir.path() + "/").iniFileName(), base + ".ini");

    EXPECT_EQ(ws.listByPage(0), &ws.wiegandList());
    EXPECT_EQ(ws.listByPage(1), &ws.whiteList());
    EXPECT_EQ(ws.listByPage(2), &ws.blackList());
    EXPECT_EQ(ws.listByPage(3), &ws.ignoreList());
    EXPECT_EQ(ws.listByPage(-1), nullptr);
    EXPECT_EQ(ws.listByPage(4), nullptr);
    EXPECT_EQ(ws.wiegandList().kind(), Kind::Wiegand);
    EXPECT_EQ(ws.ignoreList().kind(), Kind::Plate);
    EXPECT_EQ(ws.hosts().kind(), Kind::Host);
}

// With no files at all, load reports nothing and the delimiter defaults to ';'; save then writes
// four empty list files and, on POSIX, a settings file with mode 0600.
TEST_F(WorkspaceTest, FirstStartLoadsNothingAndSavesEmptyFiles)
{
    Workspace ws(m_dir.path());
    EXPECT_TRUE(ws.load().isEmpty());
    EXPECT_EQ(ws.options().delimiter, u';');
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ(ws.listByPage(page)->count(), 0);
    EXPECT_TRUE(ws.save().isEmpty());
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ(readBytes(ws.lstFileNameByPage(page)), QByteArray());
#ifndef _WIN32  // POSIX modes; on Windows the state is private by lying in the user's own AppData
    EXPECT_EQ(modeOf(ws.iniFileName()), 0600u);
#endif
}

// The test expects one host: the name cam1 as first written, with the user and password of
// device_3, whose name differs only in case. device_2, whose password is empty, is not kept.
TEST_F(WorkspaceTest, LoadAndSaveOfCraftedFiles)
{
    Workspace ws(m_dir.path());
    ASSERT_TRUE(WriteTextFile(ws.iniFileName(),
        {"[options]", "delimiter=44", "quotechar=39", "uppercase2=0", "nrof_hosts=3", "[device_1]", "hostname=cam1",
            "username=admin", "password=pw 1", "[device_2]", "hostname=cam2", "username=admin",
            "password=", "[device_3]", "hostname=CAM1", "username=root", "password=pw3"},
        nullptr));
    // For the wiegand list, "NONUMBER" has no number and "EF56;1" is not split by the ','
    // delimiter, so only the first two rows are expected to survive the save.
    ASSERT_TRUE(writeBytes(ws.lstFileNameWieg(), "AB12,123\r\n'CD 34',$1F\r\nNONUMBER\r\nEF56;1\r\n"));
    // A UTF-8 byte order mark and one multi-byte character with no second field: the save keeps
    // these bytes, adding only the empty field and CRLF.
    ASSERT_TRUE(writeBytes(ws.lstFileNameWhite(), "\xEF\xBB\xBF\xC5\x90X\nGH78,'a,b'\n"));
    // Bare CR line ends are read as two rows. Unlike the wiegand list, "B2" without a second field
    // is kept and saved as "B2,".
    ASSERT_TRUE(writeBytes(ws.lstFileNameBlack(), "A1,1\rB2\r"));

    EXPECT_TRUE(ws.load().isEmpty());
    EXPECT_EQ(ws.options().delimiter, u',');
    EXPECT_EQ(ws.options().quoteChar, u'\'');
    EXPECT_FALSE(ws.options().uppercase2);
    ASSERT_EQ(ws.hosts().count(), 1);
    EXPECT_EQ(ws.hosts().cell(0, 0), "cam1");
    EXPECT_EQ(ws.hosts().cell(0, 1), "root");
    EXPECT_EQ(ws.hosts().mark(0), 0);
    EXPECT_EQ(ws.wiegandList().count(), 2);
    EXPECT_EQ(ws.whiteList().count(), 2);
    EXPECT_EQ(ws.blackList().count(), 2);
    EXPECT_EQ(ws.ignoreList().count(), 0);

    // The value contains a space, so the save quotes it with the configured quote character,
    // giving 'IG 1'.
    ws.ignoreList().append("IG 1", "");
    EXPECT_TRUE(ws.save().isEmpty());
    EXPECT_EQ(show(readBytes(ws.lstFileNameWieg())), show("AB12,123\r\n'CD 34',$1F\r\n"));
    EXPECT_EQ(show(readBytes(ws.lstFileNameWhite())), show("\xEF\xBB\xBF\xC5\x90X,\r\nGH78,'a,b'\r\n"));
    EXPECT_EQ(show(readBytes(ws.lstFileNameBlack())), show("A1,1\r\nB2,\r\n"));
    EXPECT_EQ(show(readBytes(ws.lstFileNameIgnore())), show("'IG 1',\r\n"));
    // The saved settings gain uppercase=1 and always=1, which the crafted file lacked, and
    // nrof_hosts becomes 1 while the device_2 and device_3 sections are still written.
    EXPECT_EQ(openSealed(ws.iniFileName()),
        (QStringList{"[options]", "delimiter=44", "quotechar=39", "uppercase2=0", "nrof_hosts=1", "uppercase=1",
            "always=1", "", "[device_1]", "hostname=cam1", "username=root", "password=pw3", "", "[device_2]",
            "hostname=cam2", "username=admin", "password=", "", "[device_3]", "hostname=CAM1", "username=root",
            "password=pw3", ""}));
#ifndef _WIN32  // POSIX modes; on Windows the state is private by lying in the user's own AppData
    EXPECT_EQ(modeOf(ws.iniFileName()), 0600u);
#endif

    // The next start reads what was saved.
    Workspace next(m_dir.path());
    EXPECT_TRUE(next.load().isEmpty());
    EXPECT_EQ(next.options().delimiter, u',');
    ASSERT_EQ(next.hosts().count(), 1);
    EXPECT_EQ(next.hosts().cell(0, 2), "pw3");
    EXPECT_EQ(next.whiteList().cell(0, 1), QString::fromUtf16(u"\u0150X"));
    EXPECT_EQ(next.ignoreList().cell(0, 1), "IG 1");
}

// loadSettingsAndCheckLists leaves every list unread, with a count of 0 and isListLoaded false; a
// save then keeps the unread files' bytes exactly, and writes only the list marked as replaced.
TEST_F(WorkspaceTest, ListsOnlyCheckedStayAsTheirFilesAreUnlessReplaced)
{
    // Files a load and save would rewrite: a line the list skips, a plain line feed, no quoting.
    const QByteArray wieg = "AB12;123\nNONUMBER\n";
    const QByteArray white = "\"WH 1\";\n";
    {
        Workspace ws(m_dir.path());
        ASSERT_TRUE(ws.load().isEmpty());
        ws.hosts().append(QString(), QString());  // settings with no device: written below
        ASSERT_TRUE(ws.save().isEmpty());
        ASSERT_TRUE(writeBytes(ws.lstFileNameWieg(), wieg));
        ASSERT_TRUE(writeBytes(ws.lstFileNameWhite(), white));
    }
    Workspace ws(m_dir.path());
    EXPECT_TRUE(ws.loadSettingsAndCheckLists().isEmpty());
    EXPECT_EQ(ws.wiegandList().count(), 0);
    EXPECT_FALSE(ws.isListLoaded(0));
    ws.blackList().append("BL1", "");
    ws.markListReplaced(2);
    EXPECT_TRUE(ws.save().isEmpty());
    EXPECT_EQ(readBytes(ws.lstFileNameWieg()), wieg);
    EXPECT_EQ(readBytes(ws.lstFileNameWhite()), white);
    EXPECT_EQ(readBytes(ws.lstFileNameBlack()), "BL1;\r\n");

    // A new separator reaches the untouched lists too: they are read in the old one first.
    Workspace next(m_dir.path());
    EXPECT_TRUE(next.loadSettingsAndCheckLists().isEmpty());
    // Changing the separator after only checking: the expected files show each untouched list read
    // in ';' and rewritten in ',', with "NONUMBER" dropped and CRLF line ends.
    next.options().delimiter = u',';
    EXPECT_TRUE(next.save().isEmpty());
    EXPECT_EQ(readBytes(next.lstFileNameWieg()), "AB12,123\r\n");
    EXPECT_EQ(readBytes(next.lstFileNameWhite()), "\"WH 1\",\r\n");
    EXPECT_EQ(readBytes(next.lstFileNameBlack()), "BL1,\r\n");
}

// A folder stands where the white list should be and the black list is write-only, so each gives a
// message; a process running as root can open the file anyway, and then only the folder's message
// is expected.
TEST_F(WorkspaceTest, CheckingListsReportsWhatALoadWouldNotRead)
{
    Workspace ws(m_dir.path());
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("KOVA_List.lst_white"));
    ASSERT_TRUE(writeBytes(ws.lstFileNameBlack(), "BL;\r\n"));
    ASSERT_TRUE(QFile::setPermissions(ws.lstFileNameBlack(), QFileDevice::WriteOwner));
    const bool rootReadsAnyway = QFile(ws.lstFileNameBlack()).open(QIODevice::ReadOnly);
    const QStringList messages = ws.loadSettingsAndCheckLists();
    ASSERT_EQ(messages.size(), rootReadsAnyway ? 1 : 2) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].contains("KOVA_List.lst_white"));
    if (!rootReadsAnyway) {
        EXPECT_TRUE(messages[1].startsWith("Cannot open " + ws.lstFileNameBlack()));
    }
    QFile::setPermissions(ws.lstFileNameBlack(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Folders stand where the settings and the white list should be: load reports those two in that
// order yet still reads the wiegand and ignore lists, and save reports the same two while still
// writing every other file.
TEST_F(WorkspaceTest, FailingStepsDoNotSkipTheOthers)
{
    Workspace ws(m_dir.path());
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("KOVA_List.ini"));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("KOVA_List.lst_white"));
    ASSERT_TRUE(writeBytes(ws.lstFileNameWieg(), "AB12;1\r\n"));
    ASSERT_TRUE(writeBytes(ws.lstFileNameIgnore(), "IG;\r\n"));

    const QStringList loadMessages = ws.load();
    ASSERT_EQ(loadMessages.size(), 2) << loadMessages.join('\n').toStdString();
    EXPECT_TRUE(loadMessages[0].contains("KOVA_List.ini"));
    EXPECT_TRUE(loadMessages[1].contains("KOVA_List.lst_white"));
    EXPECT_EQ(ws.wiegandList().count(), 1);
    EXPECT_EQ(ws.ignoreList().count(), 1);

    ws.blackList().append("BL", "");
    const QStringList saveMessages = ws.save();
    ASSERT_EQ(saveMessages.size(), 2) << saveMessages.join('\n').toStdString();
    EXPECT_TRUE(saveMessages[0].contains("KOVA_List.ini"));
    EXPECT_TRUE(saveMessages[1].contains("KOVA_List.lst_white"));
    EXPECT_EQ(readBytes(ws.lstFileNameWieg()), "AB12;1\r\n");
    EXPECT_EQ(readBytes(ws.lstFileNameBlack()), "BL;\r\n");
    EXPECT_EQ(readBytes(ws.lstFileNameIgnore()), "IG;\r\n");
}

// The black list is a folder at load and so counts as unreadable; before the save the folder
// becomes a real file, and the save keeps that file's content under a name ending ".unreadable-"
// plus a suffix before writing the new list.
TEST_F(WorkspaceTest, FileUnreadableAtStartIsKeptBeforeItIsReplaced)
{
    Workspace ws(m_dir.path());
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("KOVA_List.lst_black"));
    ASSERT_EQ(ws.load().size(), 1);
    ws.blackList().append("NEW", "");

    // By exit the file has become readable: what it holds is kept under another name first.
    ASSERT_TRUE(QDir(m_dir.path()).rmdir("KOVA_List.lst_black"));
    ASSERT_TRUE(writeBytes(ws.lstFileNameBlack(), "OLD1;\r\nOLD2;\r\n"));
    EXPECT_TRUE(ws.save().isEmpty());
    EXPECT_EQ(readBytes(ws.lstFileNameBlack()), "NEW;\r\n");
    const QStringList kept = QDir(m_dir.path()).entryList({"KOVA_List.lst_black.unreadable-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readBytes(path(kept[0])), "OLD1;\r\nOLD2;\r\n");

    // Saved once, the file is an ordinary one again.
    EXPECT_TRUE(ws.save().isEmpty());
    // After the second save there is still exactly one kept copy in the whole folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList({"*.unreadable-*"}, QDir::Files).size(), 1);
}

// The white and black targets are both non-empty folders that cannot be replaced; each gives its
// own message in page order, while the settings, wiegand and ignore files are still written.
TEST_F(WorkspaceTest, SaveFailuresAreEachReported)
{
    Workspace ws(m_dir.path());
    EXPECT_TRUE(ws.load().isEmpty());
    ws.wiegandList().append("AB12", "1");
    // Only the white list's target cannot be replaced.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("KOVA_List.lst_white/x"));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("KOVA_List.lst_black/x"));
    const QStringList messages = ws.save();
    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].contains("KOVA_List.lst_white"));
    EXPECT_TRUE(messages[1].contains("KOVA_List.lst_black"));
    EXPECT_EQ(openSealed(ws.iniFileName()).value(0), "[options]");
    EXPECT_EQ(readBytes(ws.lstFileNameWieg()), "AB12;1\r\n");
    EXPECT_EQ(readBytes(ws.lstFileNameIgnore()), "");
}

// Settings sealed with another key cannot be opened: load reports this once, save writes fresh
// settings after keeping the original bytes under an ".unreadable-" name, and the next load
// reports nothing.
TEST_F(WorkspaceTest, UnopenableSealedSettingsAreKeptAndReportedOnce)
{
    Workspace ws(m_dir.path());
    QStringList lines{"[options]", "nrof_hosts=1", "[device_1]", "hostname=h", "username=u", "password=p"};
    TAESKey other{};
    // A key other than the one the workspace uses, so load cannot open the file.
    other.fill(0x33);
    EncryptStrings(lines, other);
    ASSERT_TRUE(WriteTextFile(ws.iniFileName(), lines, nullptr));
    const QByteArray original = readBytes(ws.iniFileName());

    const QStringList messages = ws.load();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("kept under another name")) << messages[0].toStdString();
    EXPECT_TRUE(ws.save().isEmpty());
    const QStringList kept = QDir(m_dir.path()).entryList({"KOVA_List.ini.unreadable-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readBytes(path(kept[0])), original);

    Workspace next(m_dir.path());
    EXPECT_TRUE(next.load().isEmpty());
}

}  // namespace

// Every case fits one rule: the result is the last page whose count exceeds that of the page
// before it, or 0 if none does; for {0, 5, 2, 3}, 5 > 0 gives 1 and 3 > 2 gives 3, while 2 > 5
// fails.
TEST_F(WorkspaceTest, FirstPageIsAChainOfNeighbourComparisons)
{
    const struct {
        int counts[4];
        int page;
    } cases[] = {
        {{0, 5, 2, 3}, 3},  // the ignore list beats the black list, though the white list is longest
        {{5, 3, 4, 0}, 2},
        {{2, 2, 2, 2}, 0},  // ties keep the earlier page
        {{0, 0, 0, 0}, 0},
        {{1, 2, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        Workspace ws(m_dir.path());
        for (int page = 0; page < 4; ++page)
            for (int i = 0; i < c.counts[page]; ++i)
                ws.listByPage(page)->append(QStringLiteral("P%1").arg(i), QStringLiteral("1"));
        EXPECT_EQ(ws.firstPage(), c.page) << c.counts[0] << c.counts[1] << c.counts[2] << c.counts[3];
    }
}

namespace {

// The command line reads the four lists side by side; each page's outcome, its messages in page
// order and what may be written afterwards are those of a read one after another, for a list read
// plainly, one in another separator, one with stray quotes, and one that is a folder.
TEST_F(WorkspaceTest, ListsReadSideBySideEndAsWhenReadInTurn)
{
    {
        // The expected state "2: B1|,B2|,B3|" shows the black list, written with ',', read as
        // three rows each with an empty second cell.
        Workspace ws(m_dir.path());
        ASSERT_TRUE(writeBytes(ws.lstFileNameWieg(), "AB12;1\r\nCD34;2\r\n"));
        ASSERT_TRUE(writeBytes(ws.lstFileNameBlack(), "B1,\r\nB2,\r\nB3,\r\n"));
        ASSERT_TRUE(writeBytes(ws.lstFileNameIgnore(), "\"A;\r\n\"B;\r\n\"C;\r\n"));
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("KOVA_List.lst_white"));
    }
    // Reads into a fresh Workspace and returns the messages followed by one line per page with its
    // rows, mayWrite and listNeedsRewrite, so two runs compare as one value.
    const auto read = [this](bool parallel) {
        Workspace ws(m_dir.path());
        if (parallel)
            ws.readListsInParallel();
        QStringList said = ws.loadSettingsAndCheckLists();
        said += ws.loadListsAfterSettings();
        QStringList state;
        for (int page = 0; page < 4; ++page) {
            QStringList rows;
            for (qsizetype r = 0; r < ws.listByPage(page)->count(); ++r)
                rows += ws.listByPage(page)->cell(int(r), 1) + u'|' + ws.listByPage(page)->cell(int(r), 2);
            state += QStringLiteral("%1: %2 write=%3 rewrite=%4")
                         .arg(page)
                         .arg(rows.join(u','))
                         .arg(ws.mayWrite(page))
                         .arg(ws.listNeedsRewrite(page));
        }
        return said + state;
    };
    const QStringList inTurn = read(false);
    // A single equality covers the messages, their order and each page's state at once.
    EXPECT_EQ(read(true), inTurn);
    EXPECT_TRUE(inTurn.join(u'\n').contains("KOVA_List.lst_white")) << inTurn.join(u'\n').toStdString();
    EXPECT_TRUE(inTurn.join(u'\n').contains("2: B1|,B2|,B3|")) << inTurn.join(u'\n').toStdString();
}

}  // namespace
