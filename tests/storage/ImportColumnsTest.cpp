// The column choice of an export: which cells give the plate and the second cell, and the entry
// rules applied to them as to a list file's line.
#include "storage/ImportColumns.h"

#include <gtest/gtest.h>

namespace {

// The entries field gives each row as plate|second. The skipped field is the expected count of
// lines passed over.
struct ColumnsCase {
    const char* name;
    QByteArray bytes;
    bool wiegand;
    int firstLine;
    ImportColumns columns;
    QStringList entries;  // "plate|second"
    qsizetype skipped;
};

// Lets GoogleTest print a failing case by its name instead of its raw bytes.
[[maybe_unused]] void PrintTo(const ColumnsCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImportColumnsTest : public ::testing::TestWithParam<ColumnsCase>
{};

TEST_P(ImportColumnsTest, ReadsTheChosenColumnsByTheEntryRules)
{
    const ColumnsCase& c = GetParam();
    ListRows rows;
    const FileResult r = ReadListBytes(c.bytes, c.wiegand, c.firstLine, u';', u'"', c.columns, rows);
    ASSERT_TRUE(r.ok);
    QStringList got;
    for (const ListEntry& e : rows)
        got << e.first.toString() + u'|' + e.second.toString();
    EXPECT_EQ(got, c.entries);
    EXPECT_EQ(r.linesSkipped, c.skipped);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].rowNumber, qint32(i + 1));
}

// Empty columns mean the list form, which splits a field at a blank: "AB 12" gives plate AB and
// second 12. Chosen columns are 1-based and keep blanks inside a cell. A missing second cell is
// empty on a plate list but skips the line on a Wiegand list.
const ColumnsCase kCases[] = {
    {"ListFormSplitsAtBlanksAsAListFile", "AB 12;x\r\nCD34;y z\r\n", false, 1, {}, {"AB|12", "CD34|y"}, 0},
    {"ChosenColumnsKeepBlanksInside", "n;AB 12;x y\r\n", false, 1, {2, 3}, {"AB 12|x y"}, 0},
    {"FirstAndSecondChosenByHandKeepBlanks", "AB 12;x y\r\n", false, 1, {1, 2, true}, {"AB 12|x y"}, 0},
    {"SecondBeforePlate", "1001;Smith;AB12\r\n", true, 1, {3, 1}, {"AB12|1001"}, 0},
    {"HeadingPassedOver", "name;plate;card\r\nA B;P1;7\r\n", true, 2, {2, 3}, {"P1|7"}, 0},
    {"MissingSecondIsEmptyOnAPlateList", "x;P1\r\nx;P2;v\r\n", false, 1, {2, 3}, {"P1|", "P2|v"}, 0},
    {"MissingSecondIsSkippedOnTheWiegandList", "x;P1\r\nx;P2;5\r\n", true, 1, {2, 3}, {"P2|5"}, 1},
    {"ShortLineWithoutThePlateColumnIsSkipped", "only\r\nx;P2\r\n", false, 1, {2, 3}, {"P2|"}, 1},
    {"InvalidPlateOrNumberSkipped", "x;...;1\r\nx;P1;abc\r\nx;P2;$1F\r\n", true, 1, {2, 3}, {"P2|$1F"}, 2},
    {"QuotedColumnWithTheSeparator", "\"Smith; John\";P1;\"a;b\"\r\n", false, 1, {2, 3}, {"P1|a;b"}, 0},
    {"ControlCharactersAreCleaned",
        "x;\"P\x01"
        "1\";v\r\n",
        false, 1, {2, 3}, {"P1|v"}, 0},
    {"Utf8WithMark",
        "\xEF\xBB\xBFx;\xC3\x9C"
        "1;v\r\n",
        false, 1, {2, 3}, {QStringLiteral("\u00DC1|v")}, 0},
};

INSTANTIATE_TEST_SUITE_P(Storage, ImportColumnsTest, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<ColumnsCase>& info) { return std::string(info.param.name); });

TEST(ImportColumns, ThePreviewKnowsWhichColumnsAreTaken)
{
    // Plate from column 3, the second cell from column 1.
    const ImportColumns columns{3, 1};
    EXPECT_EQ(RoleOfColumn(columns, 3), ColumnRole::Plate);
    EXPECT_EQ(RoleOfColumn(columns, 1), ColumnRole::Second);
    EXPECT_EQ(RoleOfColumn(columns, 2), ColumnRole::None);
    EXPECT_EQ(ColumnRoleName(ColumnRole::Second, true), QStringLiteral("Wiegand id-number"));
    EXPECT_EQ(ColumnRoleName(ColumnRole::Second, false), QStringLiteral("validity"));
    EXPECT_EQ(SplitColumns(u"John Smith;IT;AB 12", u';', u'"', columns),
        QStringList({QStringLiteral("John Smith"), QStringLiteral("IT"), QStringLiteral("AB 12")}));
    QString plate;
    QString second;
    ASSERT_TRUE(PickColumns(u"7;John Smith;AB 12;x", u';', u'"', columns, plate, second));
    EXPECT_EQ(plate, QStringLiteral("AB 12"));
    EXPECT_EQ(second, QStringLiteral("7"));
    // A line with fewer cells than the plate column gives nothing.
    EXPECT_FALSE(PickColumns(u"7;John Smith", u';', u'"', columns, plate, second));
    // A column choice is valid only when the two columns differ and each lies from 1 to 999.
    EXPECT_FALSE((ImportColumns{2, 2}).isValid());
    EXPECT_FALSE((ImportColumns{0, 2}).isValid());
    EXPECT_TRUE((ImportColumns{999, 1}).isValid());
    EXPECT_FALSE((ImportColumns{1000, 1}).isValid());
}

}  // namespace
