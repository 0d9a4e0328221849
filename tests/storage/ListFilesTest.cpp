/*
 * Tests loading and saving access-list files on an AccessListModel through LoadListFile and
 * SaveListFile, together with the lower-level ReadSingleByteLines, CountContentLines,
 * EncodeListFile and WriteRecord. The ListFiles fixture writes input bytes into a fresh temporary
 * folder and hands back the path. rowsOf flattens a model into "row|plate|second" strings so a
 * whole list compares in one expectation. Several tests load the same text twice, plain and behind
 * a UTF-8 byte-order mark, and require equal rows and counters: the plain text is read from its
 * bytes, the marked one is decoded first.
 */
#include "storage/ListFiles.h"

#include "TestFiles.h"
#include "lists/AccessListModel.h"
#include "storage/Cp1252.h"
#include "storage/ListFileParts.h"
#include "storage/RecordFormat.h"
#include "storage/TextFile.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace filestest;
using Kind = AccessListModel::Kind;

namespace {

// The validity text holds the ';' delimiter, so it survives only when quoted in a file.
const QString kValidity = QStringLiteral("20240101-20241231;00:00-23:59(1111111)");

// Column 0 is the row number, 1 the plate and 2 the second field (number or validity).
QStringList rowsOf(const AccessListModel& list)
{
    QStringList rows;
    for (int r = 0; r < list.count(); ++r)
        rows.append(list.cell(r, 0) + u'|' + list.cell(r, 1) + u'|' + list.cell(r, 2));
    return rows;
}

class ListFiles : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Fails the test if the bytes cannot be written, but still returns the path.
    QString file(const QString& name, const QByteArray& bytes) const
    {
        const QString p = path(name);
        EXPECT_TRUE(writeBytes(p, bytes));
        return p;
    }
    // Each test gets its own folder, removed when the fixture is destroyed.
    QTemporaryDir m_dir;
};

// Each line meets one reading rule. The Wiegand list keeps four entries and the plate list eight,
// and the repeated AB12CD line is kept both times.
const QByteArray kMixedFile = "AB12CD;123456\r\n"
                              "ONLYPLATE\r\n"
                              "--;5\r\n"  // plate without letters or digits
                              "CD34;0\r\n"
                              "\"EF 56\";$1F\r\n"
                              "\r\n"
                              "GH78;"
                              "\"20240101-20241231;00:00-23:59(1111111)\";extra\r\n"
                              "AB12CD;12a\r\n"
                              " IJ90 ; 7 \r\n"
                              "AB12CD;123456\r\n";

// The Wiegand list drops a line without a number, one whose number does not parse ("12a"), one
// whose plate has no letters or digits ("--") and the quoted-validity line. "CD34;0" gives no
// entry either, so zero does not count as a valid number, while "$1F" does. Row numbers count
// entries, not file lines, and the quoted "EF 56" keeps its inner blank.
TEST_F(ListFiles, WiegandListNeedsAValidNumber)
{
    AccessListModel list(Kind::Wiegand);
    const FileResult r = LoadListFile(list, file("w.lst", kMixedFile), 1, u';', u'"');
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(rowsOf(list), (QStringList{"1|AB12CD|123456", "2|EF 56|$1F", "3|IJ90|7", "4|AB12CD|123456"}));
}

// 64 characters is the longest plate kept, after the surrounding blanks are trimmed; 65 is skipped
// whether quoted or not, and linesSkipped counts both skipped lines.
TEST_F(ListFiles, PlatesLongerThanACameraTakesAreSkippedOnEveryList)
{
    const QByteArray longest(64, 'A');
    const QByteArray tooLong(65, 'B');
    for (const Kind kind : {Kind::Wiegand, Kind::Plate}) {
        AccessListModel list(kind);
        // Blanks around a plate do not count.
        const FileResult r = LoadListFile(list,
            file("long.lst", "  " + longest + "  ;1\r\n" + tooLong + ";2\r\n\"" + tooLong + "\";3\r\nOK1;4\r\n"), 1,
            u';', u'"');
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.linesSkipped, 2);
        ASSERT_EQ(list.count(), 2);
        EXPECT_EQ(list.cell(0, 1), QString::fromLatin1(longest));
        EXPECT_EQ(list.cell(1, 1), QStringLiteral("OK1"));
    }
}

// With umask 0 a plain create would give group and other bits, so the 0600 result shows the save
// sets the mode itself. The old umask is restored before any assertion can end the test.
TEST_F(ListFiles, ListFilesAreOwnerOnlyWhateverTheUmask)
{
    AccessListModel list(Kind::Plate);
    list.append(QStringLiteral("AB12"), QString());
    const mode_t old = ::umask(0);
    const FileResult r = SaveListFile(list, path("new.lst"), u';', u'"');
    ::umask(old);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(modeOf(path("new.lst")), 0600u);
    // An existing file that others could read is made owner-only by the save too.
    ASSERT_TRUE(QFile::setPermissions(
        path("new.lst"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    list.append(QStringLiteral("CD34"), QString());
    ASSERT_TRUE(SaveListFile(list, path("new.lst"), u';', u'"').ok);
    EXPECT_EQ(modeOf(path("new.lst")), 0600u);
}

// A plate list keeps a line that has only a plate, with an empty second field, takes a quoted
// period whole despite its inner ';', and drops a third field. It does not check that the number
// parses, yet still skips "--;5" and the blank line.
TEST_F(ListFiles, PlateListsTakeTheSecondFieldAsValidity)
{
    AccessListModel list(Kind::Plate);
    ASSERT_TRUE(LoadListFile(list, file("p.lst", kMixedFile), 1, u';', u'"').ok);
    EXPECT_EQ(rowsOf(list),
        (QStringList{"1|AB12CD|123456", "2|ONLYPLATE|", "3|CD34|0", "4|EF 56|$1F", "5|GH78|" + kValidity,
            "6|AB12CD|12a", "7|IJ90|7", "8|AB12CD|123456"}));
}

// A doubled quote inside a quoted field reads as one quote, in the plate as well as in the second
// field. A second field equal to the previous line's is read whole again.
TEST_F(ListFiles, QuotedAndRepeatedSecondColumnsReadWhole)
{
    AccessListModel list(Kind::Plate);
    const QString p = file("q.lst", "KL12;\"a\"\"b\"\r\nMN34;\"a\"\"b\"\r\n\"O\"\"P\";x\r\nQR56;x\r\nST78\r\n");
    ASSERT_TRUE(LoadListFile(list, p, 1, u';', u'"').ok);
    EXPECT_EQ(rowsOf(list), (QStringList{"1|KL12|a\"b", "2|MN34|a\"b", "3|O\"P|x", "4|QR56|x", "5|ST78|"}));
}

// firstLine counts blank lines too: starting at 2 lands on the blank line and gives the same rows
// as starting at 3, and 5 or beyond gives an empty list. "OLD" is appended before each load and
// never appears, so every load replaces the list.
TEST_F(ListFiles, FirstLineCountsEveryLine)
{
    const QString p = file("p.lst", "A1;x\r\n\r\nB2;y\r\nC3\r\n");
    AccessListModel list(Kind::Plate);
    struct Case {
        int firstLine;
        QStringList rows;
    } cases[] = {
        {1, {"1|A1|x", "2|B2|y", "3|C3|"}},
        {2, {"1|B2|y", "2|C3|"}},
        {3, {"1|B2|y", "2|C3|"}},
        {4, {"1|C3|"}},
        {5, {}},
        {99, {}},
    };
    for (const Case& c : cases) {
        list.append("OLD", "");
        ASSERT_TRUE(LoadListFile(list, p, c.firstLine, u';', u'"').ok);
        EXPECT_EQ(rowsOf(list), c.rows) << c.firstLine;
    }
}

// Every seventh line has no number and the next is empty; the end index (i/7 + i) % 3 reduces to
// (2m + k) % 3 for line kind k in group m, so every kind of line meets every line end.
TEST_F(ListFiles, LargeFileReadInPartsGivesWhatReadingLineByLineGives)
{
    // Several megabytes, so that a machine with more than one core reads it in parts whose
    // bounds fall on every kind of line end, beside lines that give no entry.
    const char* ends[] = {"\r\n", "\n", "\r"};
    QByteArray bytes;
    for (int i = 0; bytes.size() < 6 * 1024 * 1024; ++i) {
        switch (i % 7) {
        case 0: bytes += "NONUMBER"; break;
        case 1: bytes += ""; break;
        case 2: bytes += "\"Q" + QByteArray::number(i) + " X\";" + QByteArray::number(i % 50 + 1); break;
        default: bytes += "P" + QByteArray::number(i) + ";" + QByteArray::number(i + 1);
        }
        bytes += ends[(i / 7 + i) % 3];
    }
    for (const int firstLine : {1, 4}) {
        AccessListModel parts(Kind::Wiegand);
        const FileResult a = LoadListFile(parts, file("plain.lst", bytes), firstLine, u';', u'"');
        // With a byte-order mark the same text is read line by line.
        AccessListModel lines(Kind::Wiegand);
        const FileResult b = LoadListFile(lines, file("marked.lst", "\xEF\xBB\xBF" + bytes), firstLine, u';', u'"');
        ASSERT_TRUE(a.ok && b.ok);
        // Over 200000 entries confirms the file is large enough to be split.
        EXPECT_GT(parts.count(), 200000);
        EXPECT_EQ(a.linesConsidered, b.linesConsidered);
        EXPECT_EQ(a.linesSkipped, b.linesSkipped);
        EXPECT_EQ(rowsOf(parts), rowsOf(lines)) << "first line " << firstLine;
    }
}

// The bytes are at least 4.5 MiB, with every fifth line lacking a number. The PartLineCounter
// handed to ReadSingleByteLines is made wrong on purpose: zero, one below CountContentLines, or
// seven above. The rows and linesConsidered must still equal those from the empty counter.
TEST(ListFileParts, APartThatGivesMoreEntriesThanItsCountStaysInItsStretch)
{
    // Were the count of a part and its reading ever to disagree, a part would write into the
    // next part's stretch (or past the rows): the result must still be the line-by-line one.
    QByteArray bytes;
    for (int i = 0; bytes.size() < 9 * 512 * 1024; ++i)
        bytes += (i % 5 == 0 ? QByteArray("NONUMBER") : "P" + QByteArray::number(i) + ";" + QByteArray::number(i))
            + "\r\n";
    const auto read = [&](const PartLineCounter& count) {
        ListRows rows;
        FileResult result;
        ReadSingleByteLines(bytes, true, u';', u'"', true, rows, result, count);
        QStringList out;
        for (const ListEntry& e : rows)
            out.append(QString::number(e.rowNumber) + u'|' + e.first.toString() + u'|' + e.second.toString());
        return std::pair(out, result.linesConsidered);
    };
    // The empty counter gives the reference rows and line count that the wrong counters are
    // compared with.
    const auto [expected, considered] = read({});
    ASSERT_GT(expected.size(), 250000);
    const struct {
        const char* name;
        PartLineCounter count;
    } cases[] = {
        {"none", [](QByteArrayView) { return qsizetype(0); }},
        {"one short", [](QByteArrayView part) { return CountContentLines(part) - 1; }},
        {"more than there are", [](QByteArrayView part) { return CountContentLines(part) + 7; }},
    };
    for (const auto& c : cases) {
        const auto [rows, lines] = read(c.count);
        EXPECT_EQ(lines, considered) << c.name;
        EXPECT_TRUE(rows == expected) << c.name << ": " << rows.size() << " rows, " << expected.size() << " expected";
    }
}

// Equal periods must share one text, so their sharedId pointers match even with other periods and
// an empty field between them, and different periods differ. Both the byte reader and the decoded
// reader are checked.
TEST_F(ListFiles, EqualValidityPeriodsShareOneTextAcrossTheFile)
{
    // A white list of a million entries holds a handful of periods: each is kept once, not once
    // per entry, also when other periods come between its entries.
    const QByteArray a = "\"20250101-20250131;06:00-22:00(1111100)\"";
    const QByteArray b = "\"20250201-20250228;06:00-22:00(1111100)\"";
    for (const QByteArray& marked : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        AccessListModel list(Kind::Plate);
        ASSERT_TRUE(LoadListFile(list,
            file("periods.lst", marked + "P1;" + a + "\r\nP2;" + b + "\r\nP3;\r\nP4;" + a + "\r\nP5;" + b + "\r\n"), 1,
            u';', u'"')
                        .ok);
        ASSERT_EQ(list.count(), 5);
        EXPECT_EQ(list.cell(3, 2), list.cell(0, 2));
        EXPECT_NE(list.entry(0).second.sharedId(), nullptr);
        EXPECT_EQ(list.entry(3).second.sharedId(), list.entry(0).second.sharedId()) << marked.size();
        EXPECT_EQ(list.entry(4).second.sharedId(), list.entry(1).second.sharedId()) << marked.size();
        EXPECT_NE(list.entry(1).second.sharedId(), list.entry(0).second.sharedId());
    }
}

// FromCp1252 decodes the single-byte text as Windows-1252, and the result is stored as UTF-8
// behind a mark, so the two loads see the same characters by different routes. Rows,
// linesConsidered and entriesCleaned must agree for each list kind and each delimiter, quote and
// blank rule.
TEST_F(ListFiles, LinesReadFromTheirBytesGiveWhatDecodedTextGives)
{
    // Lines near every rule of the record reader, in single-byte text; the same text with a
    // byte-order mark is decoded before it is read, the plain one is read from its bytes.
    const QByteArray lines[] = {"AB12;7", " AB12 ; 7 ", "AB 12;7", "AB\t12;7", "AB12;", "AB12", ";7", "  ", "",
        "!#$%;5", "! ;5", "A B;", "AB12;7;9", "AB12;;9", "\"Q;1\";2", "'Q;1';2", "AB12,7", "AB12, 7", "A,B;C,D",
        "\xC4\xD6\xDC;\xE9", "\x80\x81;1", "AB\x7F;1", "AB12;0x1F", "AB12;$zz", "AB12;-5",
        "LONGERTHANELEVEN;123456789012", "AB12;7 8", "\tAB12\t;\t7", "AB12 ;", "AB12;7\x01", "AB\x00CD;1"};
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    struct Form {
        QChar delimiter;
        QChar quote;
        bool blanksSeparate;
    };
    const Form forms[] = {{u';', u'"', true}, {u';', u'"', false}, {u',', u'\'', true}, {u',', u'"', false},
        {u'\t', u'"', true}, {u' ', u'\'', false}};
    for (const Kind kind : {Kind::Wiegand, Kind::Plate}) {
        for (const Form& f : forms) {
            AccessListModel raw(kind);
            const FileResult a = LoadListFile(raw, file("raw.lst", bytes), 1, f.delimiter, f.quote, f.blanksSeparate);
            AccessListModel decoded(kind);
            const QByteArray marked = "\xEF\xBB\xBF" + FromCp1252(SingleByteTextPart(bytes)).toUtf8();
            const FileResult b
                = LoadListFile(decoded, file("marked.lst", marked), 1, f.delimiter, f.quote, f.blanksSeparate);
            ASSERT_TRUE(a.ok && b.ok);
            EXPECT_EQ(rowsOf(raw), rowsOf(decoded))
                << "delimiter " << int(f.delimiter.unicode()) << " blanks separate " << f.blanksSeparate;
            EXPECT_EQ(a.linesConsidered, b.linesConsidered);
            EXPECT_EQ(a.entriesCleaned, b.entriesCleaned);
            // Ensures the comparison is not between two empty lists.
            EXPECT_GT(raw.count(), 1);
        }
    }
}

// The load must replace the rows in one model reset, with no rowsInserted signal, and put the sort
// back to column 0 ascending.
TEST_F(ListFiles, LoadReplacesInOneResetAndResetsTheSortState)
{
    AccessListModel list(Kind::Plate);
    list.append("OLD1", "");
    list.append("OLD2", "");
    list.setSortState(2, false);
    const QString p = file("p.lst", "N1;\r\nN2;\r\n");
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(LoadListFile(list, p, 1, u';', u'"').ok);
    EXPECT_EQ(rowsOf(list), (QStringList{"1|N1|", "2|N2|"}));
    EXPECT_EQ(list.sortColumn(), 0);
    EXPECT_TRUE(list.sortAscending());
    EXPECT_EQ(inserted.count(), 0);
}

// A missing file counts as success and leaves the list alone. A folder named like the file cannot
// be read, so the load fails with an error naming it and the old rows stay.
TEST_F(ListFiles, MissingOrUnreadableFileLeavesTheListAlone)
{
    AccessListModel list(Kind::Plate);
    list.append("KEEP1", "");
    list.append("KEEP2", kValidity);
    EXPECT_TRUE(LoadListFile(list, path("missing.lst"), 1, u';', u'"').ok);
    EXPECT_EQ(list.count(), 2);

    ASSERT_TRUE(QDir(m_dir.path()).mkdir("locked.lst"));
    const FileResult r = LoadListFile(list, path("locked.lst"), 1, u';', u'"');
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("locked.lst")) << r.error.toStdString();
    EXPECT_EQ(rowsOf(list), (QStringList{"1|KEEP1|", "2|KEEP2|" + kValidity}));
}

// A lone CR ends a line. Without a mark, UTF-8 bytes are read as Windows-1252, one character per
// byte. The UTF-16 case gives its length of 8 because the bytes contain zeros. A tab splits fields
// even under ';', and an empty file empties the list.
TEST_F(ListFiles, EncodingsAndLineEndsOfUsersFiles)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList rows;
    } cases[] = {
        {"lone CR", "A1;1\rB2;2\r", {"1|A1|1", "2|B2|2"}},
        {"UTF-8 with mark", "\xEF\xBB\xBF\xC5\x90Z;1\n", {QString::fromUtf16(u"1|\u0150Z|1")}},
        {"UTF-8 without mark is 1252", "\xC3\x81Z;1", {QString::fromUtf16(u"1|\u00C3\u0081Z|1")}},
        {"UTF-16 LE",
            QByteArray("\xFF\xFE"
                       "A\0;\0"
                       "1\0",
                8),
            {"1|A|1"}},
        {"tab separated under ;", "AB\t12\r\nCD\t34\r\n", {"1|AB|12", "2|CD|34"}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        AccessListModel list(Kind::Wiegand);
        list.append("OLD", "1");
        ASSERT_TRUE(LoadListFile(list, file("u.txt", c.bytes), 1, u';', u'"').ok) << c.name;
        EXPECT_EQ(rowsOf(list), c.rows) << c.name;
    }
}

// Rows are written in their sorted order. The plate with a blank and the period holding ';' are
// quoted, an empty second field leaves a bare trailing delimiter, and characters inside
// Windows-1252 take one byte each. An empty list saves as zero bytes.
TEST_F(ListFiles, SaveWritesOneRecordPerLineInRowOrder)
{
    AccessListModel white(Kind::Plate);
    white.append("AB12CD", "");
    white.append("AB 12", kValidity);
    white.append(QString::fromUtf16(u"\u00C1\u20AC"), "");
    white.columnClicked(1);  // sorted rows are written in their shown order
    const QString p = path("white.lst");
    ASSERT_TRUE(SaveListFile(white, p, u';', u'"').ok);
    EXPECT_EQ(show(readBytes(p)), show("\"AB 12\";\"" + kValidity.toLatin1() + "\"\r\nAB12CD;\r\n\xC1\x80;\r\n"));

    AccessListModel back(Kind::Plate);
    ASSERT_TRUE(LoadListFile(back, p, 1, u';', u'"').ok);
    for (int r = 0; r < white.count(); ++r) {
        EXPECT_EQ(back.cell(r, 1), white.cell(r, 1));
        EXPECT_EQ(back.cell(r, 2), white.cell(r, 2));
    }

    AccessListModel empty(Kind::Plate);
    ASSERT_TRUE(SaveListFile(empty, p, u';', u'"').ok);
    EXPECT_EQ(readBytes(p), QByteArray());
}

// For each delimiter and quote pair, including ones outside ASCII and a quote outside
// Windows-1252, EncodeListFile must give exactly the WriteRecord lines passed through
// EncodeTextLines. The extra row outside Windows-1252 checks the same with the file's encoding
// changed.
TEST(ListFileBytes, SameBytesAsTheRecordAndTextRules)
{
    const QStringList values = {"AB12CD", "", "AB 12", "A\"B", "A;B", "x\ty", kValidity,
        QString::fromUtf16(u"\u00C1\u20AC\u0160"), "'", ",", "\u00A7"};
    const QString outside = QString::fromUtf16(u"\u0150");
    const std::pair<char16_t, char16_t> formats[]
        = {{';', '"'}, {',', '\''}, {'\t', '"'}, {u'\u00A7', u'\u00B4'}, {u'\u2022', '"'}, {';', u'\u0150'}};
    for (const auto& [delimiter, quote] : formats) {
        for (bool withOutside : {false, true}) {
            AccessListModel list(Kind::Plate);
            QStringList lines;
            for (const QString& a : values) {
                for (const QString& b : values) {
                    list.append(a, b);
                    lines.append(WriteRecord({a, b}, QChar(delimiter), QChar(quote)));
                }
            }
            if (withOutside) {
                list.append("X", outside);
                lines.append(WriteRecord({"X", outside}, QChar(delimiter), QChar(quote)));
            }
            EXPECT_EQ(show(EncodeListFile(list, QChar(delimiter), QChar(quote))), show(EncodeTextLines(lines)))
                << int(delimiter) << " " << int(quote) << " " << withOutside;
        }
    }
}

// A single plate outside Windows-1252 makes the whole file UTF-8 with a mark, the plain "AB" line
// included, and it loads back unchanged.
TEST_F(ListFiles, PlatesOutside1252AreSavedAsUtf8WithMark)
{
    AccessListModel list(Kind::Wiegand);
    list.append(QString::fromUtf16(u"\u0150R\u00DC"), "7");
    list.append("AB", "8");
    const QString p = path("w.lst");
    ASSERT_TRUE(SaveListFile(list, p, u';', u'"').ok);
    EXPECT_EQ(show(readBytes(p)), show("\xEF\xBB\xBF\xC5\x90R\xC3\x9C;7\r\nAB;8\r\n"));
    AccessListModel back(Kind::Wiegand);
    ASSERT_TRUE(LoadListFile(back, p, 1, u';', u'"').ok);
    EXPECT_EQ(rowsOf(back), rowsOf(list));
}

// Twenty thousand rows exceed 512 KiB. The saved bytes must equal EncodeListFile of the whole list
// in every case.
TEST_F(ListFiles, LargeListsAreSavedAsTheirBytesWhateverComesLate)
{
    // Larger than one piece of a save: a character outside Windows-1252 far into the list turns
    // the whole file, pieces already written included, into UTF-8; a first plate that reads like a
    // byte order mark does the same.
    struct Case {
        const char* name;
        QString first;
        QString late;
    };
    const Case cases[] = {
        {"plain", "AB0", "ZZ"},
        {"late outside", "AB0", QString::fromUtf16(u"\u0150R")},
        {"mark first",
            QString::fromLatin1("\xEF\xBB\xBF"
                                "A"),
            "ZZ"},
    };
    for (const Case& c : cases) {
        AccessListModel list(Kind::Plate);
        list.append(c.first, kValidity);
        // Odd rows have no period and even rows have one, so line lengths vary.
        for (int i = 1; i < 20000; ++i)
            list.append(QStringLiteral("AB%1").arg(i), i % 2 ? QString() : kValidity);
        list.append(c.late, "");
        const QString p = path("big.lst");
        ASSERT_TRUE(SaveListFile(list, p, u';', u'"').ok) << c.name;
        const QByteArray bytes = readBytes(p);
        EXPECT_GT(bytes.size(), 512 * 1024) << c.name;
        EXPECT_EQ(bytes, EncodeListFile(list, u';', u'"')) << c.name;
        AccessListModel back(Kind::Plate);
        ASSERT_TRUE(LoadListFile(back, p, 1, u';', u'"').ok) << c.name;
        EXPECT_EQ(rowsOf(back), rowsOf(list)) << c.name;
    }
}

// A tab-separated save still quotes and doubles the quote in "C\"D", and loading under ';' splits
// at the tab.
TEST_F(ListFiles, TabSeparatedFileReadsBackUnderAnotherSeparator)
{
    AccessListModel list(Kind::Wiegand);
    list.append("AB12", "123");
    list.append("C\"D", "$1F");
    const QString p = path("tab.lst");
    ASSERT_TRUE(SaveListFile(list, p, u'\t', u'"').ok);
    EXPECT_EQ(readBytes(p), "AB12\t123\r\n\"C\"\"D\"\t$1F\r\n");
    AccessListModel back(Kind::Wiegand);
    ASSERT_TRUE(LoadListFile(back, p, 1, u';', u'"').ok);
    EXPECT_EQ(rowsOf(back), (QStringList{"1|AB12|123", "2|C\"D|$1F"}));
}

// The 64-byte limit applies only inside the block, and 200 entries exceed it, so the save fails.
// The old bytes stay, the list keeps its 200 rows, and no other file is left beside b.lst.
TEST_F(ListFiles, FailedSaveLeavesTheOldFileAndTheList)
{
    const QString p = file("b.lst", "OLD1;\r\n");
    AccessListModel list(Kind::Plate);
    for (int i = 0; i < 200; ++i)
        list.append(QStringLiteral("P%1").arg(i), "");
    FileResult r;
    {
        FileSizeLimit limit(64);
        r = SaveListFile(list, p, u';', u'"');
    }
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("b.lst")) << r.error.toStdString();
    EXPECT_EQ(readBytes(p), "OLD1;\r\n");
    EXPECT_EQ(list.count(), 200);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"b.lst"});
}

}  // namespace
