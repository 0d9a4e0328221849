/*
 * Tests the preview builders without any dialog. BuildImportPreview turns file lines into rows of
 * line number, first field and second field, 30 rows by default, and BuildColumnsPreview gives
 * every field of each line. The central checks compare both with ReadRecord and with what
 * LoadListFile puts into a list, for every separator and quote choice, so the preview never shows
 * a split the import would not make. ImportChoices maps the dialog's box indexes to separator and
 * quote characters.
 */
#include "import/ImportPreview.h"

#include "lists/AccessListModel.h"
#include "lists/EntryRules.h"
#include "storage/ListFiles.h"
#include "storage/RecordFormat.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Lines that exercise every reading rule: quotes, blanks, empty fields, unclosed quotes.
const QStringList kTrickyLines = {
    QStringLiteral("AB12CD;123456"),
    QStringLiteral("AB12CD;"),
    QStringLiteral("AB12CD;\"20240101-20241231;00:00-23:59(1111111)\""),
    QStringLiteral("\"AB 12 CD\";123456"),
    QStringLiteral("AB 12;1234"),
    QStringLiteral("  XY99\t\t777  "),
    QStringLiteral(";;"),
    QStringLiteral(""),
    QStringLiteral("   "),
    QStringLiteral("\"QU\"\"OTE\",'single;quoted',third"),
    QStringLiteral("'PL;8' 55"),
    QStringLiteral("\"OPEN;never closed"),
    QStringLiteral("AA\"BB;CC"),
    QStringLiteral("\"Q\"tail;2"),
    QStringLiteral("ZZ 1 2 3,4,5"),
};

}  // namespace

// Box indexes and characters must map both ways. A character the box does not offer maps to -1,
// and an index outside the box maps to no character.
TEST(ImportChoices, TablesFollowTheItemOrder)
{
    EXPECT_EQ(ImportChoices::DelimiterItems(), QStringList({"; <semicolon>", ", <comma>", "  <tab>", "  <space>"}));
    EXPECT_EQ(ImportChoices::QuoteItems(), QStringList({"\"", "'"}));
    const QChar delims[] = {u';', u',', u'\t', u' '};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ImportChoices::DelimiterIndex(delims[i]), i);
        EXPECT_EQ(ImportChoices::DelimiterAt(i), delims[i]);
    }
    EXPECT_EQ(ImportChoices::QuoteIndex(u'"'), 0);
    EXPECT_EQ(ImportChoices::QuoteIndex(u'\''), 1);
    EXPECT_EQ(ImportChoices::QuoteAt(1), QChar(u'\''));
    EXPECT_EQ(ImportChoices::DelimiterIndex(u'|'), -1);
    EXPECT_EQ(ImportChoices::QuoteIndex(u';'), -1);
    EXPECT_EQ(ImportChoices::DelimiterAt(-1), std::nullopt);
    EXPECT_EQ(ImportChoices::DelimiterAt(4), std::nullopt);
    EXPECT_EQ(ImportChoices::QuoteAt(2), std::nullopt);
}

TEST(ImportPreview, ShowsThirtyLinesFromTheFirstLine)
{
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("P%1;%2").arg(i).arg(i * 10);
    const auto rows = BuildImportPreview(lines, 3, u';', u'"');
    ASSERT_EQ(rows.size(), 30u);
    for (int r = 0; r < 30; ++r) {
        EXPECT_EQ(rows[r].lineNumber, 3 + r);
        EXPECT_EQ(rows[r].first, QStringLiteral("P%1").arg(3 + r));
        EXPECT_EQ(rows[r].second, QString::number((3 + r) * 10));
    }
    // Near the end only the remaining lines show; the rest of the rows are empty.
    const auto tail = BuildImportPreview(lines, 38, u';', u'"');
    EXPECT_EQ(tail[2].lineNumber, 40);
    for (int r = 3; r < 30; ++r)
        EXPECT_EQ(tail[r], ImportPreviewRow{}) << r;
}

TEST(ImportPreview, FirstLineOutsideTheFile)
{
    const QStringList lines = {QStringLiteral("A1;1"), QStringLiteral("B2;2")};
    for (const ImportPreviewRow& row : BuildImportPreview(lines, 3, u';', u'"'))
        EXPECT_EQ(row, ImportPreviewRow{});
    // Below 1 counts as 1.
    EXPECT_EQ(BuildImportPreview(lines, 0, u';', u'"')[0].lineNumber, 1);
    EXPECT_EQ(BuildImportPreview(lines, -5, u';', u'"')[1].first, "B2");
    for (const ImportPreviewRow& row : BuildImportPreview({}, 1, u';', u'"'))
        EXPECT_EQ(row, ImportPreviewRow{});
}

TEST(ImportPreview, EmptyLinesAreNumberedButShowNoFields)
{
    const QStringList lines = {QStringLiteral("A1;1"), QString(), QStringLiteral("   "), QStringLiteral("B2")};
    // An empty line, and one made only of blanks, still get their line number but no fields. A
    // line with a single field has an empty second field.
    const auto rows = BuildImportPreview(lines, 1, u';', u'"');
    EXPECT_EQ(rows[1], (ImportPreviewRow{2, QString(), QString()}));
    EXPECT_EQ(rows[2], (ImportPreviewRow{3, QString(), QString()}));
    EXPECT_EQ(rows[3], (ImportPreviewRow{4, QStringLiteral("B2"), QString()}));
}

TEST(ImportPreview, QuotedPlateWithTheSeparatorStaysWhole)
{
    // The quoted first field keeps its ';', and the third field is dropped because a row holds
    // only two.
    const auto rows = BuildImportPreview({QStringLiteral("\"AB;12\";999;extra")}, 1, u';', u'"');
    EXPECT_EQ(rows[0].first, "AB;12");
    EXPECT_EQ(rows[0].second, "999");
}

TEST(ImportPreview, TabsSplitWhateverTheSeparator)
{
    // Tabs split the line even when ';' is the chosen separator, and two tabs in a row make no
    // empty field, so 222 stays second.
    const QStringList lines = {QStringLiteral("AB123\t111"), QStringLiteral("CD456\t\t222")};
    for (QChar sep : {QChar(u'\t'), QChar(u';')}) {
        const auto rows = BuildImportPreview(lines, 1, sep, u'"');
        EXPECT_EQ(rows[0], (ImportPreviewRow{1, "AB123", "111"}));
        EXPECT_EQ(rows[1], (ImportPreviewRow{2, "CD456", "222"}));
    }
}

// The preview must split every line exactly as the import does, for every choice.
TEST(ImportPreview, SplitsExactlyAsTheImport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Every tricky line is plain ASCII, so toLatin1 keeps the bytes exactly, and the CRLF joins
    // give LoadListFile the same fifteen lines.
    const QString path = writeFile(dir, "tricky.txt", kTrickyLines.join("\r\n").toLatin1());
    for (QChar sep : ImportChoices::kDelimiters) {
        for (QChar quote : ImportChoices::kQuotes) {
            SCOPED_TRACE(QStringLiteral("separator %1 quote %2").arg(sep.unicode()).arg(quote).toStdString());
            // The last argument asks for as many rows as there are lines, so row i belongs to line
            // i + 1.
            const auto rows = BuildImportPreview(kTrickyLines, 1, sep, quote, kTrickyLines.size());
            // Against the record reader itself.
            for (int i = 0; i < kTrickyLines.size(); ++i) {
                // value(0) and value(1) give empty strings for fields that are missing, which
                // matches the empty first or second field of a row with fewer fields.
                const QStringList fields = ReadRecord(kTrickyLines[i], sep, quote);
                EXPECT_EQ(rows[i].first, fields.value(0)) << i;
                EXPECT_EQ(rows[i].second, fields.value(1)) << i;
            }
            // Against what the import puts into a list (plates that pass the entry rules).
            AccessListModel list(AccessListModel::Kind::Plate);
            ASSERT_TRUE(LoadListFile(list, path, 1, sep, quote).ok);
            int imported = 0;
            // The list keeps only plates that pass IsValidPlate. Rows with an empty or invalid
            // plate are therefore passed over, and the remaining rows must match the list entries
            // in order, with none left over.
            for (const ImportPreviewRow& row : rows) {
                if (row.first.isEmpty() || !EntryRules::IsValidPlate(row.first))
                    continue;
                ASSERT_LT(imported, list.count());
                EXPECT_EQ(list.entry(imported).first, row.first) << row.lineNumber;
                EXPECT_EQ(list.entry(imported).second, row.second) << row.lineNumber;
                ++imported;
            }
            EXPECT_EQ(imported, list.count());
        }
    }
}

// Unchecked "Blanks separate fields": only the separator and quotes split, blanks inside a
// field stay and those around it go; checked, the list file rule holds.
TEST(ImportPreview, BlanksInsideFieldsStayWhenBlanksDoNotSeparate)
{
    // Each case gives a line, its separator, whether blanks split fields, and the expected first
    // two fields. For example, "AB 1 CD" with space as separator still splits at the blanks even
    // with the flag off, giving AB and 1. In "A;;B" the separator leaves an empty second field.
    struct Case {
        const char16_t* line;
        char16_t separator;
        bool blanksSeparate;
        const char16_t* first;
        const char16_t* second;
    };
    const Case cases[] = {
        {u"LMN 456,0099887", u',', true, u"LMN", u"456"},
        {u"LMN 456,0099887", u',', false, u"LMN 456", u"0099887"},
        {u"  LMN  456 \t;  12 34  ", u';', false, u"LMN  456", u"12 34"},
        {u"\"AB, 1\" , 7 7", u',', false, u"AB, 1", u"7 7"},
        {u"AB 1\tCD 2", u'\t', false, u"AB 1", u"CD 2"},
        {u"AB 1 CD", u' ', false, u"AB", u"1"},
        {u"A;;B", u';', false, u"A", u""},
    };
    for (const Case& c : cases) {
        const QString line = QString::fromUtf16(c.line);
        SCOPED_TRACE(line.toStdString());
        const auto rows = BuildImportPreview({line}, 1, QChar(c.separator), u'"', 1, c.blanksSeparate);
        EXPECT_EQ(rows[0].first, QString::fromUtf16(c.first));
        EXPECT_EQ(rows[0].second, QString::fromUtf16(c.second));
        // ReadRecord takes the same blanks flag as the preview, and the two must agree for every
        // case.
        const QStringList fields = ReadRecord(line, QChar(c.separator), u'"', c.blanksSeparate);
        EXPECT_EQ(fields.value(0), rows[0].first);
        EXPECT_EQ(fields.value(1), rows[0].second);
    }
}

TEST(ImportColumnsPreview, EveryFieldByTheBlankRuleOfTheChosenColumns)
{
    const QStringList lines = {QStringLiteral("John Smith;IT;AB 12;7"), QStringLiteral("x")};
    // The builder reads lines through this callback by index, so it needs only the line count and
    // a way to reach each line.
    const auto lineAt = [&lines](qsizetype i) { return QStringView(lines[i]); };
    ImportColumns byColumn;
    byColumn.plate = 3;
    byColumn.second = 4;
    struct Case {
        const char* name;
        ImportColumns columns;
        bool blanksSeparate;
        QStringList first;
    };
    const Case cases[] = {
        // A list file follows the dialog's box; columns picked by number never split at blanks.
        {"list form, blanks split", ImportColumns{}, true, {"John", "Smith", "IT", "AB", "12", "7"}},
        {"list form, blanks kept", ImportColumns{}, false, {"John Smith", "IT", "AB 12", "7"}},
        {"by column, box ignored", byColumn, true, {"John Smith", "IT", "AB 12", "7"}},
    };
    for (const Case& c : cases) {
        const auto rows = BuildColumnsPreview(lines.size(), lineAt, 1, u';', u'"', c.columns, c.blanksSeparate, 3);
        ASSERT_EQ(rows.size(), 3u) << c.name;
        EXPECT_EQ(rows[0].lineNumber, 1) << c.name;
        EXPECT_EQ(rows[0].fields, c.first) << c.name;
        EXPECT_EQ(rows[1].fields, QStringList{"x"}) << c.name;
        EXPECT_EQ(rows[2], ImportColumnsRow{}) << c.name;
    }
}
