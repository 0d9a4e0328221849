/*
 * Checks EntryFilter, which matches typed text against a row's plate and second cell. Plate
 * matching drops spaces and hyphens, ignores letter case and finds the text anywhere in the plate;
 * the second cell keeps its hyphens and separators. Each case is run through matches on two
 * strings, matchesFolded over a FoldPlate key, and matches on a ListEntry, which must all agree.
 * Further tests cover blank filters and trimming, FoldPlate appending into a buffer, and when one
 * filter narrows another.
 */
#include "lists/EntryFilter.h"
#include "lists/ListEntry.h"

#include <gtest/gtest.h>

namespace {

// A complete period whose dates, times and hyphens the validity cases search in.
const char* const kPeriod = "20231220-20231221;00:00-23:59(1111111)";

struct MatchCase {
    const char* name;
    const char* typed;
    const char* plate;
    const char* second;
    bool matches;
};

class EntryFilterMatch : public ::testing::TestWithParam<MatchCase>
{};

// The three entry points must decide the same for every case.
TEST_P(EntryFilterMatch, FollowsTheRule)
{
    const MatchCase& c = GetParam();
    const EntryFilter filter(QString::fromUtf8(c.typed));
    const QString plate = QString::fromUtf8(c.plate);
    const QString second = QString::fromUtf8(c.second);
    EXPECT_EQ(filter.matches(plate, second), c.matches);
    // The fast path over a kept key decides the same.
    EXPECT_EQ(filter.matchesFolded(EntryFilter::FoldPlate(plate), second), c.matches);
    ListEntry e;
    e.first = plate;
    e.second = second;
    EXPECT_EQ(filter.matches(e), c.matches);
}

// A lone hyphen leaves no plate needle, so it matches only a second cell holding a hyphen. AB-12 -
// folds to AB12, too short for ab123, and XAB ends before b1 is complete.
const MatchCase kCases[] = {
    {"HyphenInPlateIgnored", "ab123", "AB-123", "", true},
    {"SpaceInPlateIgnored", "ab123", "AB 123", "", true},
    {"LetterCaseIgnored", "ab123", "ab123", "", true},
    {"TypedSpacesAndHyphensIgnored", "a-b 1", "AB12", "", true},
    {"PartOfPlate", "B12", "XAB123", "", true},
    {"OtherPlate", "ab124", "AB-123", "", false},
    {"UnicodeCaseFolded", "äb", "ÄB-1", "", true},
    {"WiegandNumberContains", "4567", "ZZ1", "1234567", true},
    {"WiegandNumberDoesNotContain", "4568", "ZZ1", "1234567", false},
    {"HexNumberCaseIgnored", "0x1f", "ZZ1", "0X1F", true},
    {"ValidityDateContains", "20231221", "ZZ1", kPeriod, true},
    {"ValidityWithSeparatorsKept", "20231220-2023", "ZZ1", kPeriod, true},
    {"ValidityTimeContains", "23:59", "ZZ1", kPeriod, true},
    // Hyphens count in the second cell: "1220-2023" is in the period, "12202023" is not.
    {"ValidityHyphenNotFolded", "12202023", "ZZ1", kPeriod, false},
    {"OnlyHyphenMatchesPeriods", "-", "AB-1", kPeriod, true},
    {"OnlyHyphenNoPlateMatch", "-", "AB-1", "", false},
    {"BlankTypedTextMatchesAll", "   ", "AB1", "", true},
    {"SurroundingBlanksIgnored", "  ab1 ", "AB-1", "", true},
    {"EmptyPlateNeverMatchesPlateNeedle", "a", "", "", false},
    {"FillersInsideTheMatch", "b123", "AB-1 2-3", "", true},
    {"MatchAfterAFalseStart", "ab2", "A-AB-AB2", "", true},
    {"FillersDoNotMakeAPlateLonger", "ab123", "AB-12 -", "", false},
    {"PlateEndsWithinTheNeedle", "b1", "XAB", "", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, EntryFilterMatch, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// Blank or whitespace-only text filters nothing, a lone hyphen does filter, and text() returns the
// typed text trimmed.
TEST(EntryFilter, BlankTextFiltersNothing)
{
    EXPECT_TRUE(EntryFilter().isEmpty());
    EXPECT_TRUE(EntryFilter(QStringLiteral(" \t")).isEmpty());
    EXPECT_FALSE(EntryFilter(QStringLiteral("-")).isEmpty());
    EXPECT_EQ(EntryFilter(QStringLiteral(" ab ")).text(), QStringLiteral("ab"));
}

// The buffer form appends to what is already there, so folding x-y and then z gives XYZ.
TEST(EntryFilter, FoldedPlateDropsSpacesAndHyphensAndUpperCases)
{
    EXPECT_EQ(EntryFilter::FoldPlate(u"ab-1 2"), QStringLiteral("AB12"));
    std::vector<char16_t> out;
    EntryFilter::FoldPlate(u"x-y", out);
    EntryFilter::FoldPlate(u"z", out);
    EXPECT_EQ(QString::fromUtf16(out.data(), qsizetype(out.size())), QStringLiteral("XYZ"));
}

TEST(EntryFilter, TypingMoreNarrowsAndDeletingDoesNot)
{
    const EntryFilter ab(QStringLiteral("AB"));
    const EntryFilter ab1(QStringLiteral("ab1"));
    EXPECT_TRUE(ab1.narrows(ab));
    EXPECT_FALSE(ab.narrows(ab1));
    EXPECT_TRUE(ab.narrows(EntryFilter()));
    // "AB-" keeps the same plate needle but asks more of the second cell: still a narrowing.
    EXPECT_TRUE(EntryFilter(QStringLiteral("AB-")).narrows(ab));
    // A hyphen alone matches no plate; adding a letter brings plates back, so it is no narrowing.
    EXPECT_FALSE(EntryFilter(QStringLiteral("-A")).narrows(EntryFilter(QStringLiteral("-"))));
}

}  // namespace
