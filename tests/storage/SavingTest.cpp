// Saving as it happens, kept copies of replaced files, damaged settings and nrof_hosts.
#include "common/SealedFile.h"
#include "lists/AccessListModel.h"
#include "lists/HostInfo.h"
#include "storage/AutoSaver.h"
#include "storage/KeptCopies.h"
#include "storage/SettingsFile.h"
#include "storage/TextFile.h"
#include "storage/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An unopenable or absent file reads as an empty array, so the polling loops below simply keep
// waiting until the file exists with the expected bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper only returns from this helper on failure; the calling test goes on,
// with the file left unwritten.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A sealed settings file with n devices, written by the program itself.
void writeDevices(const QString& folder, int n)
{
    Workspace ws(folder);
    for (int i = 1; i <= n; ++i)
        AddOrUpdateHost(ws.hosts(),
            THostInfo{
                QStringLiteral("cam%1.example").arg(i), QStringLiteral("admin"), QStringLiteral("secret%1").arg(i)});
    // An empty message list from save() is taken as success throughout these tests.
    ASSERT_TRUE(ws.save().isEmpty());
}

TEST(KeptCopiesTest, PreviousVersionsAreKeptOwnerOnlyAndLimited)
{
    QTemporaryDir dir;
    Workspace ws(dir.path());
    QByteArrayList versions;
    // Each round adds a plate, so every save changes the white list file and leaves one more
    // earlier version to keep.
    for (int i = 0; i < kKeptGenerations + 3; ++i) {
        ws.whiteList().append(QStringLiteral("AB%1").arg(i), QString());
        ASSERT_TRUE(ws.save().isEmpty());
        versions.append(readAll(ws.lstFileNameWhite()));
    }
    const QStringList kept = KeptVersions(ws.lstFileNameWhite());
    ASSERT_EQ(kept.size(), kKeptGenerations);
    // The newest kept copy is the version before the last save; the oldest ones were dropped.
    EXPECT_EQ(readAll(kept.last()), versions[versions.size() - 2]);
    // With N = kKeptGenerations there are N+3 versions, indices 0..N+2, and the newest is the live
    // file. The kept ones are therefore N+3-1-N = 2 through N+1, which means versions 0 and 1 were
    // dropped.
    EXPECT_EQ(readAll(kept.first()), versions[versions.size() - 1 - kKeptGenerations]);
    const auto folderPerms = QFileInfo(KeptCopiesFolder(ws.lstFileNameWhite())).permissions();
    // Copies must not be readable by group or others; this is checked on the folder and on the
    // newest copy.
    EXPECT_FALSE(folderPerms & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
    EXPECT_FALSE(QFileInfo(kept.last()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
    // A save that changes nothing keeps no further copy.
    ASSERT_TRUE(ws.save().isEmpty());
    EXPECT_EQ(KeptVersions(ws.lstFileNameWhite()), kept);
}

TEST(KeptCopiesTest, OnlyAChangedFileIsKept)
{
    // Told piece by piece against the old file: a change in the last byte, one more line, or one
    // line less is a new version; the same bytes over several pieces are not.
    QTemporaryDir dir;
    // Switches keeping copies on for files in this folder; without it, a write keeps nothing, as
    // FilesOutsideTheStateFolderKeepNothing shows.
    KeepPreviousVersionsIn(dir.path());
    const QString path = dir.filePath(QStringLiteral("KOVA_List.lst_white"));
    QByteArray old;
    // The digits of 0..59999 total 288890 bytes and each line adds 5 more, so old is 588890 bytes.
    // The 100000-byte pieces below then give six writes, and the comparison with the old file must
    // carry across their boundaries.
    for (int i = 0; i < 60000; ++i)
        old += "AB" + QByteArray::number(i) + ";\r\n";
    struct Case {
        const char* name;
        QByteArray next;
        bool kept;
    };
    QByteArray lastByte = old;
    // The file ends in ';', '\r', '\n', so index size()-3 is the final ';'. The new file keeps the
    // same length and differs in one byte near the end.
    lastByte[lastByte.size() - 3] = ':';
    // In "one less", the last line "AB59999;\r\n" is ten bytes, so dropping nine leaves its first
    // byte. The new file is then a strict prefix of the old one and must still count as changed.
    const Case cases[] = {
        {"same", old, false},
        {"last byte", lastByte, true},
        {"one more", old + "CD1;\r\n", true},
        {"one less", old.left(old.size() - 9), true},
        {"empty", QByteArray(), true},
    };
    for (const Case& c : cases) {
        // Each case starts from no kept copies and the old bytes on disk, so the kept count
        // reflects this case's commit alone.
        QDir(KeptCopiesFolder(path)).removeRecursively();
        writeAll(path, old);
        QString error;
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and replaces path only on commit; the writer is
        // used in the order open, write, commit.
        AtomicFileWriter out(file);
        ASSERT_TRUE(out.open(&error));
        for (qsizetype at = 0; at < c.next.size(); at += 100000)
            ASSERT_TRUE(out.write(QByteArrayView(c.next).sliced(at, qMin<qsizetype>(100000, c.next.size() - at))));
        ASSERT_TRUE(out.commit(&error)) << c.name;
        EXPECT_EQ(readAll(path), c.next) << c.name;
        const QStringList kept = KeptVersions(path);
        EXPECT_EQ(kept.size(), c.kept ? 1 : 0) << c.name;
        // The single copy must hold the replaced bytes, not the new ones.
        if (!kept.isEmpty())
            EXPECT_EQ(readAll(kept.first()), old) << c.name;
    }
}

TEST(KeptCopiesTest, ARestartedWriteIsToldByWhatItEndsWith)
{
    QTemporaryDir dir;
    KeepPreviousVersionsIn(dir.path());
    const QString path = dir.filePath(QStringLiteral("KOVA_List.lst"));
    writeAll(path, "AB;1\r\n");
    QString error;
    QSaveFile file(path);
    AtomicFileWriter out(file);
    ASSERT_TRUE(out.open(&error));
    ASSERT_TRUE(out.write("something else entirely\r\n"));
    // restart() discards the first write; what is committed equals the old file, so no copy is
    // kept.
    ASSERT_TRUE(out.restart());
    ASSERT_TRUE(out.write("AB;1\r\n"));
    ASSERT_TRUE(out.commit(&error));
    EXPECT_EQ(readAll(path), "AB;1\r\n");
    EXPECT_TRUE(KeptVersions(path).isEmpty());
}

TEST(KeptCopiesTest, FilesOutsideTheStateFolderKeepNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.txt"));
    QString error;
    // Two different writes in a folder never passed to KeepPreviousVersionsIn still leave no
    // copies folder.
    ASSERT_TRUE(WriteFileAtomic(path, "one\r\n", &error));
    ASSERT_TRUE(WriteFileAtomic(path, "two\r\n", &error));
    EXPECT_FALSE(QFileInfo::exists(KeptCopiesFolder(path)));
}

// Damage applied to the sealed file's text lines (line 0 is the header).
struct Damage {
    const char* name;
    // Edits the sealed file's text lines in place; the test then writes them back with
    // WriteTextFile before loading.
    void (*apply)(QStringList& lines);
};

const Damage kDamages[] = {
    {"one changed character",
        [](QStringList& l) {
            // Index 3 and character 10 need the sealed file of 12 devices to have at least four
            // lines, the fourth of at least eleven characters. Swapping between A and B changes
            // the character whatever it was.
            QString& line = l[3];
            line[10] = line[10] == u'A' ? u'B' : u'A';
        }},
    {"truncated last line",
        [](QStringList& l) {
            // Trailing empty lines go first so the cut lands on a line with content.
            // chop(size/2+1) removes more than half, e.g. 39 of 76 characters.
            while (l.last().isEmpty())
                l.removeLast();
            l.last().chop(l.last().size() / 2 + 1);
        }},
    {"garbled middle block",
        [](QStringList& l) {
            // Overwrites the first 24 characters with letters stepping by 7 modulo 26 (a, h, o, v,
            // c, ...), a fixed pattern in place of whatever was there.
            QString& line = l[l.size() / 2];
            for (int i = 0; i < 24; ++i)
                line[i] = QChar(u'a' + (i * 7) % 26);
        }},
};

TEST(DamagedSettingsTest, ReadableDevicesStayTheFileIsReportedAndNothingIsWritten)
{
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        QTemporaryDir dir;
        writeDevices(dir.path(), 12);
        Workspace probe(dir.path());
        QStringList lines = ReadTextFile(probe.iniFileName()).lines;
        d.apply(lines);
        QString error;
        ASSERT_TRUE(WriteTextFile(probe.iniFileName(), lines, &error));
        // This listing is compared after the three loads below, so any file that loading created,
        // renamed or removed would show.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        const SettingsLoad load = LoadSettings(probe.iniFileName());
        EXPECT_TRUE(load.damaged);
        EXPECT_FALSE(load.notice.isEmpty());
        // Up to three of the 12 devices may be lost to the damaged region, and none may be added.
        EXPECT_GE(load.hosts.size(), 9u);
        EXPECT_LE(load.hosts.size(), 12u);
        // Reading alone writes nothing, however often it runs.
        for (int i = 0; i < 3; ++i) {
            Workspace ws(dir.path());
            // Each load reports at least one message for the damaged file.
            EXPECT_FALSE(ws.load().isEmpty());
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

        // The writer keeps the file aside once, then may save.
        Workspace writer(dir.path());
        writer.load();
        const QByteArray damaged = readAll(writer.iniFileName());
        // The damaged file is copied aside once as KOVA_List.ini.unreadable-*, with one message
        // per copy; afterwards mayWrite(kSettingsFile) is true.
        const QStringList kept = writer.keepUnreadableNow();
        ASSERT_EQ(kept.size(), 1);
        const QStringList copies
            = QDir(dir.path()).entryList({QStringLiteral("KOVA_List.ini.unreadable-*")}, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(readAll(dir.filePath(copies.first())), damaged);
        EXPECT_TRUE(writer.mayWrite(kSettingsFile));
    }
}

TEST(DamagedSettingsTest, IntactFileIsNotDamaged)
{
    QTemporaryDir dir;
    writeDevices(dir.path(), 3);
    const SettingsLoad load = LoadSettings(Workspace(dir.path()).iniFileName());
    EXPECT_FALSE(load.damaged);
    EXPECT_EQ(load.hosts.size(), 3u);
}

TEST(NrofHostsTest, HugeCountReadsOnlyThePresentSections)
{
    // The same count in decimal, '$' hex and '0x' hex. Loading must finish within a second and
    // return only the two sections present, ordered by section number: device_2 comes first in the
    // file, yet hosts[0] is 'a' from device_1.
    for (const char* count : {"2147483647", "$7FFFFFFF", "0x7fffffff"}) {
        SCOPED_TRACE(count);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("KOVA_List.ini"));
        writeAll(path,
            QByteArray("[options]\r\nnrof_hosts=") + count
                + "\r\n[device_2]\r\nhostname=b\r\nusername=u\r\npassword=p\r\n"
                  "[device_1]\r\nhostname=a\r\nusername=u\r\npassword=p\r\n");
        QElapsedTimer t;
        t.start();
        const SettingsLoad load = LoadSettings(path);
        EXPECT_LT(t.elapsed(), 1000);
        ASSERT_EQ(load.hosts.size(), 2u);
        EXPECT_EQ(load.hosts[0].hostname, QStringLiteral("a"));
        EXPECT_EQ(load.hosts[1].hostname, QStringLiteral("b"));
    }
}

TEST(NrofHostsTest, SectionsBeyondTheCountStayUnread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KOVA_List.ini"));
    writeAll(path,
        "[options]\r\nnrof_hosts=1\r\n[device_1]\r\nhostname=a\r\nusername=u\r\npassword=p\r\n"
        "[device_2]\r\nhostname=b\r\nusername=u\r\npassword=p\r\n");
    // nrof_hosts=1 limits reading to device_1, though device_2 is complete.
    EXPECT_EQ(LoadSettings(path).hosts.size(), 1u);
}

// A child process edits, lets the saver run, and is killed without any exit handling.
void childEditsThenWaits(const QString& folder, bool bulk)
{
    int argc = 1;
    char name[] = "saver";
    char* argv[] = {name, nullptr};
    // The child builds its own QCoreApplication so the saver runs in the child's event loop until
    // the parent's SIGKILL. If exec ever returned, _exit would skip atexit handlers and static
    // destructors in this copy of the gtest process.
    QCoreApplication app(argc, argv);
    Workspace ws(folder);
    ws.load();
    AutoSaver saver(ws);
    saver.setDelay(500);
    saver.watchWorkspace();
    if (bulk) {
        // insertSpaces turns ABC123 into "ABC 123", which needs quoting, hence the quoted line the
        // parent waits for.
        ws.whiteList().insertSpaces();
    } else {
        ws.whiteList().append(QStringLiteral("NEW1"), QString());
    }
    app.exec();
    _exit(0);
}

TEST(AutoSaverTest, KilledAfterAChangeLosesNothing)
{
    for (const bool bulk : {false, true}) {
        SCOPED_TRACE(bulk ? "bulk command" : "one entry");
        QTemporaryDir dir;
        {
            Workspace ws(dir.path());
            ws.whiteList().append(QStringLiteral("ABC123"), QString());
            ASSERT_TRUE(ws.save().isEmpty());
        }
        // Each line ends in ';' for an empty second field, then CRLF. The bulk case leaves one
        // quoted plate, and the one-entry case appends NEW1 after ABC123.
        const QByteArray expected = bulk ? QByteArray("\"ABC 123\";\r\n") : QByteArray("ABC123;\r\nNEW1;\r\n");
        const QString path = Workspace(dir.path()).lstFileNameWhite();
        // The child goes into childEditsThenWaits, which ends with _exit, so it never returns into
        // gtest.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            childEditsThenWaits(dir.path(), bulk);
        // Killed once the change is on disk (however long a busy machine takes to get there),
        // with the child still running: nothing but the saver can have written it.
        QElapsedTimer clock;
        clock.start();
        // Polls every 20 ms for up to 60 s. The parent writes nothing after fork, so a match can
        // only come from the child's saver.
        while (readAll(path) != expected && clock.elapsed() < 60000)
            ::usleep(20000);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // WIFSIGNALED shows the child was still running when killed, so the file was on disk
        // before any exit path could run.
        EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";
        EXPECT_EQ(readAll(path), expected);
    }
}

TEST(AutoSaverTest, TheRowsASaveWroteAreLetGoOnlyAfterTheWindowJoinsIt)
{
    // The window changes rows in place once it holds them alone. Were the save's thread to let
    // go of them before the join, the window could do so while nothing orders the thread's reads
    // before its writes (ThreadSanitizer reports the edit below then).
    int argc = 1;
    char name[] = "saver";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Workspace ws(dir.path());
    ListRows rows(20000);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].first = QStringLiteral("P%1").arg(i);
    ws.whiteList().replaceAll(std::move(rows));
    AutoSaver saver(ws);
    saver.watchWorkspace();
    for (int round = 0; round < 20; ++round) {
        // Each round changes row 0's column 2, so every save has new content. The final check
        // shows that column as the second written field.
        ws.whiteList().setCell(0, 2, QStringLiteral("R%1").arg(round));
        saver.saveNow();
        ASSERT_TRUE(saver.isSaving());
        // The weak_ptr owns nothing, so use_count() counts only the model's and the running save's
        // owners. A count of 1 while isSaving() is still true means the save's thread let go
        // before the join.
        const std::weak_ptr<const ListRows> written = ws.whiteList().shareRows();
        QElapsedTimer clock;
        clock.start();
        while (saver.isSaving() && clock.elapsed() < 60000) {
            if (written.use_count() == 1 && saver.isSaving()) {
                ws.whiteList().setCell(1, 2, QStringLiteral("EDIT"));
                FAIL() << "the save let go of its rows before it was joined (round " << round << ")";
            }
            // Processing events lets the saver join its finished thread; isSaving() stays true
            // until that happens.
            QCoreApplication::processEvents();
        }
        ASSERT_FALSE(saver.isSaving());
    }
    // After 20 rounds, the first row holds P0 and the last round's R19.
    EXPECT_EQ(readAll(ws.lstFileNameWhite()).left(8), QByteArray("P0;R19\r\n"));
}

}  // namespace
