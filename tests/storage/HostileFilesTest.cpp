// Files that try to break the program: characters a list file cannot carry, first plates that
// look like a byte-order mark, files of nothing but line breaks, and state files or folders that
// are not what they seem.

#include "TestFiles.h"
#include "lists/ListStore.h"
#include "lists/RowBudget.h"
#include "storage/ListFiles.h"
#include "storage/TextFile.h"
#include "storage/Workspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace filestest;
using Kind = ListStore::Kind;

namespace {

QStringList rowsOf(const ListStore& list)
{
    QStringList rows;
    for (int r = 0; r < list.count(); ++r)
        rows.append(list.cell(r, 1) + u'|' + list.cell(r, 2));
    return rows;
}

class HostileFiles : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString file(const QString& name, const QByteArray& bytes) const
    {
        const QString p = path(name);
        EXPECT_TRUE(writeBytes(p, bytes));
        return p;
    }
    // Saves the list and loads the file into a fresh list of the same kind.
    QStringList roundTrip(const ListStore& list, const QString& name) const
    {
        EXPECT_TRUE(SaveListFile(list, path(name), u';', u'"').ok);
        ListStore back(list.kind());
        EXPECT_TRUE(LoadListFile(back, path(name), 1, u';', u'"').ok);
        return rowsOf(back);
    }
    QTemporaryDir m_dir;
};

TEST_F(HostileFiles, ControlCharactersInQuotedFieldsAreRemovedAndCounted)
{
    // Only a quoted field carries a control character; tab stays, it is a character like any other.
    const QString p = file("in.txt",
        "\"AB\x01"
        "12\";\"x\x1By\"\r\n"
        "CD34;\r\n"
        "\"E\tF\";\"\x02\"\r\n"
        "\"\x03\";\r\n");
    ListStore list(Kind::Plate);
    const FileResult r = LoadListFile(list, p, 1, u';', u'"');
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(rowsOf(list), QStringList({"AB12|xy", "CD34|", "E\tF|"}));
    EXPECT_EQ(r.entriesCleaned, 2);
    EXPECT_EQ(r.linesSkipped, 1);  // a plate of nothing but a control character is no plate
    EXPECT_EQ(roundTrip(list, "out.txt"), rowsOf(list));
}

TEST_F(HostileFiles, SaveNeverWritesWhatItsReaderReadsOtherwise)
{
    // Four entries, one holding a zero character, others line ends: all four come back.
    ListStore list(Kind::Plate);
    list.append("AB1", "");
    list.append(QString("AB") + QChar(0) + "2", "x");
    list.append("AB\r3", "y\nz");
    list.append("AB4", "");
    EXPECT_EQ(roundTrip(list, "out.txt"), QStringList({"AB1|", "AB2|x", "AB3|yz", "AB4|"}));
}

TEST_F(HostileFiles, ALoneSurrogateBecomesTheReplacementCharacterOnTheWayInAndOut)
{
    // Found by fuzzing: UTF-8 cannot carry half a surrogate pair, so it read back otherwise.
    const QChar lone(char16_t(0xDEFF));
    ListStore list(Kind::Plate);
    list.append(QString("AB") + lone + "1", "");
    list.append(QString::fromUtf16(u"AB\U0001F600"), "");  // a whole pair stays
    const QString replaced = QString("AB") + QChar(QChar::ReplacementCharacter) + "1|";
    EXPECT_EQ(roundTrip(list, "out.txt"), QStringList({replaced, QString::fromUtf16(u"AB\U0001F600|")}));

    // UTF-16 little-endian with its mark: "AB", a lone low surrogate, "1", CR LF.
    const QString p = file("in.txt",
        QByteArray("\xFF\xFE"
                   "A\0B\0\xFF\xDE"
                   "1\0\r\0\n\0",
            14));
    ListStore read(Kind::Plate);
    const FileResult r = LoadListFile(read, p, 1, u';', u'"');
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(rowsOf(read), QStringList({replaced}));
    EXPECT_EQ(r.entriesCleaned, 1);
}

TEST_F(HostileFiles, FirstPlateThatLooksLikeAByteOrderMarkReadsBackAsWritten)
{
    // "ÿþ", "þÿ" and "ï»¿" are the Windows-1252 bytes of the three marks.
    for (const QString first : {QString::fromUtf8("ÿþAB1"), QString::fromUtf8("þÿAB1"), QString::fromUtf8("ï»¿AB1")}) {
        ListStore list(Kind::Plate);
        list.append(first, "");
        list.append("AB2", "");
        list.append("AB3", "");
        EXPECT_EQ(roundTrip(list, "out.txt"), QStringList({first + "|", "AB2|", "AB3|"})) << first.toStdString();
        EXPECT_TRUE(readBytes(path("out.txt")).startsWith("\xEF\xBB\xBF")) << first.toStdString();
    }
    // An ordinary list stays in Windows-1252 without a mark.
    ListStore plain(Kind::Plate);
    plain.append(QString::fromUtf8("ÁB1"), "");
    EXPECT_EQ(roundTrip(plain, "plain.txt"), QStringList({QString::fromUtf8("ÁB1|")}));
    EXPECT_EQ(readBytes(path("plain.txt")),
        QByteArray("\xC1"
                   "B1;\r\n"));
}

TEST_F(HostileFiles, RowsAreReservedForWhatIsThereNotForEveryLineBreak)
{
    // Two million line breaks around two entries: room for two rows, not for two million.
    QByteArray bytes(1000000, '\n');
    bytes += "AB1;\r\n";
    bytes += QByteArray(1000000, '\r');
    bytes += "AB2;";
    ListStore list(Kind::Plate);
    const FileResult r = LoadListFile(list, file("lines.txt", bytes), 1, u';', u'"');
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(rowsOf(list), QStringList({"AB1|", "AB2|"}));
    EXPECT_LT(list.entries().capacity(), 16u);
}

TEST_F(HostileFiles, RowsBeyondTheMachinesMemoryAreRefusedBeforeAnyIsMade)
{
    ListRows rows;
    EXPECT_THROW(RowBudget::Reserve(rows, size_t(1) << 40, 0), std::bad_alloc);
    EXPECT_EQ(rows.capacity(), 0u);
    EXPECT_NO_THROW(RowBudget::Reserve(rows, 1000, 1000));
}

TEST_F(HostileFiles, OddThingsAtAListPathAreReportedNotReadOrWaitedFor)
{
    const QString fifo = path("fifo.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(path("folder.txt")));
    const QString link = path("zero.txt");
    ASSERT_TRUE(QFile::link("/dev/zero", link));

    for (const QString& p : {fifo, path("folder.txt"), link}) {
        ListStore list(Kind::Plate);
        list.append("KEEP1", "");
        const FileResult r = LoadListFile(list, p, 1, u';', u'"');
        EXPECT_FALSE(r.ok) << p.toStdString();
        EXPECT_TRUE(r.error.contains("not a regular file")) << r.error.toStdString();
        EXPECT_EQ(rowsOf(list), QStringList({"KEEP1|"}));
        const FileResult w = SaveListFile(list, p, u';', u'"');
        EXPECT_FALSE(w.ok) << p.toStdString();
    }
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(HostileFiles, StateFilesThatAreNoRegularFilesAreNeverReadOrWritten)
{
    // A link to another file would have that file rewritten by any change of the state.
    const QByteArray other = "not a list, leave me alone\n";
    const QString target = file("other.txt", other);
    const QString state = path("state");
    ASSERT_TRUE(QDir().mkdir(state));
    ASSERT_TRUE(QFile::link(target, state + "/KOVA_List.lst_white"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(state + "/KOVA_List.lst_black").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", state + "/KOVA_List.ini"));
    writeBytes(state + "/KOVA_List.lst", "AB1;123\r\n");

    Workspace ws(state);
    const QStringList loadMessages = ws.load();
    ASSERT_EQ(loadMessages.size(), 3) << loadMessages.join('\n').toStdString();
    EXPECT_TRUE(loadMessages.join('\n').contains("a symbolic link"));
    EXPECT_TRUE(loadMessages.join('\n').contains("a FIFO"));
    EXPECT_EQ(ws.wiegandList().count(), 1);

    ws.whiteList().append("WH1", "");
    const QStringList saveMessages = ws.save();
    EXPECT_EQ(saveMessages.size(), 3) << saveMessages.join('\n').toStdString();
    EXPECT_EQ(readBytes(target), other);
    EXPECT_EQ(QFile::symLinkTarget(state + "/KOVA_List.lst_white"), target);
    EXPECT_EQ(readBytes(state + "/KOVA_List.lst"), QByteArray("AB1;123\r\n"));
}

TEST_F(HostileFiles, StateFolderMustBeTheUsersOwnAndWritableOnlyByThem)
{
    const QString folder = path("state");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QByteArray native = QFile::encodeName(folder);

    ::chmod(native.constData(), 0700);
    EXPECT_EQ(Workspace::StateFolderProblem(folder), QString());
    ::chmod(native.constData(), 0755);
    EXPECT_EQ(Workspace::StateFolderProblem(folder + "/"), QString());
    EXPECT_EQ(Workspace::StateFolderProblem(path("missing")), QString());

    ::chmod(native.constData(), 0770);
    QString problem = Workspace::StateFolderProblem(folder);
    EXPECT_TRUE(problem.contains("its group")) << problem.toStdString();
    EXPECT_TRUE(problem.contains("chmod go-w '" + folder + "'")) << problem.toStdString();
    ::chmod(native.constData(), 0707);
    problem = Workspace::StateFolderProblem(folder);
    EXPECT_TRUE(problem.contains("every user")) << problem.toStdString();
    EXPECT_TRUE(problem.contains("0707")) << problem.toStdString();
    ::chmod(native.constData(), 0700);

    // Refused: nothing is read, nothing written.
    writeBytes(folder + "/KOVA_List.lst_white", "WH1;\r\n");
    ::chmod(native.constData(), 0777);
    Workspace ws(folder);
    ws.refuse();
    EXPECT_TRUE(ws.load().isEmpty());
    EXPECT_EQ(ws.whiteList().count(), 0);
    EXPECT_TRUE(ws.save().isEmpty());
    EXPECT_EQ(readBytes(folder + "/KOVA_List.lst_white"), QByteArray("WH1;\r\n"));
    EXPECT_FALSE(QFile::exists(folder + "/KOVA_List.ini"));
    ::chmod(native.constData(), 0700);

    EXPECT_TRUE(Workspace::StateFolderProblem(path("in.txt")).isEmpty());  // missing
    file("plain", "x");
    EXPECT_TRUE(Workspace::StateFolderProblem(path("plain")).contains("is not a folder"));

    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    ASSERT_EQ(::chown(native.constData(), 4321, static_cast<gid_t>(-1)), 0);
    problem = Workspace::StateFolderProblem(folder);
    EXPECT_TRUE(problem.contains("belongs to another user (uid 4321")) << problem.toStdString();
    EXPECT_TRUE(problem.contains("chown")) << problem.toStdString();
}

}  // namespace
