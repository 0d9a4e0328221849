// What a sync would change, by plate, and the guard over it.
#include "lists/SyncChanges.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// "plate|second" per entry.
ListRows rowsOf(const QStringList& entries)
{
    ListRows rows;
    for (const QString& text : entries) {
        ListEntry e;
        e.first = PackedText(text.section(u'|', 0, 0));
        e.second = PackedText(text.section(u'|', 1));
        rows.push_back(std::move(e));
    }
    return rows;
}

struct CompareCase {
    const char* name;
    QStringList current;
    QStringList source;
    qsizetype added, removed, changed;
    bool none;
};

[[maybe_unused]] void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << c.name;
}

class SyncChangesTest : public ::testing::TestWithParam<CompareCase>
{};

TEST_P(SyncChangesTest, CountsByPlateAsTheSendPreviewDoes)
{
    const CompareCase& c = GetParam();
    const SyncChanges s = CompareByPlate(rowsOf(c.current), rowsOf(c.source));
    EXPECT_EQ(s.added, c.added);
    EXPECT_EQ(s.removed, c.removed);
    EXPECT_EQ(s.changed, c.changed);
    EXPECT_EQ(s.none(), c.none);
    EXPECT_EQ(s.before, c.current.size());
    EXPECT_EQ(s.after, c.source.size());
}

// A long second cell lives outside the entry: the comparison must look at the text, not the form.
const QString kPeriod = QStringLiteral("20240101-20241231;00:00-23:59(1111111)");

const CompareCase kCases[] = {
    {"Same", {"A|1", "B|2"}, {"A|1", "B|2"}, 0, 0, 0, true},
    {"OtherOrderIsNoChange", {"A|1", "B|2"}, {"B|2", "A|1"}, 0, 0, 0, true},
    {"AddedRemovedChanged", {"A|1", "B|2", "C|3"}, {"A|1", "B|9", "D|4"}, 1, 1, 1, false},
    {"PlatesDifferInLetterCase", {"ab1|"}, {"AB1|"}, 1, 1, 0, false},
    {"FirstEntryOfAPlateCounts", {"A|1"}, {"A|1", "A|2"}, 0, 0, 0, false},
    {"RepeatedAddedPlateCountsOnce", {}, {"N|1", "N|2"}, 1, 0, 0, false},
    {"EmptiedWhole", {"A|1", "B|2"}, {}, 0, 2, 0, false},
    // The same plates in the same order: the changes are found without an index of the list.
    {"InPlaceRepeatedPlateChangedAfterItsFirst", {"A|1", "B|2", "A|3"}, {"A|1", "B|2", "A|4"}, 0, 0, 0, true},
    {"InPlaceRepeatedPlateChangedAtItsFirst", {"A|1", "B|2", "A|3"}, {"A|9", "B|2", "A|3"}, 0, 0, 1, false},
    {"InPlaceBothEntriesOfAPlateChanged", {"A|1", "A|2", "C|3"}, {"A|5", "A|6", "C|7"}, 0, 0, 2, false},
    {"InPlaceManyChanged", {"A|1", "B|2", "C|3", "D|4"}, {"A|1", "B|0", "C|3", "D|0"}, 0, 0, 2, false},
    // A few plates out of place: counted by their first entries, the rest by their rows.
    {"OnePlateReplacedOneChangedInPlace", {"A|1", "B|2", "A|3", "C|4"}, {"A|1", "D|2", "A|3", "C|5"}, 1, 1, 1, false},
    {"PlatesSwappedAndAChangeBeforeThem", {"A|1", "B|2", "C|3"}, {"A|9", "C|3", "B|2"}, 0, 0, 1, false},
    {"APlateOutOfPlaceAlsoInPlaceLater", {"X|1", "A|1", "B|2"}, {"A|5", "A|1", "B|2"}, 0, 1, 1, false},
    {"AddedAtTheEnd", {"A|1", "B|2"}, {"A|1", "B|2", "C|3", "A|4"}, 1, 0, 0, false},
    {"LongSecondCellChanged", {QStringLiteral("A|") + kPeriod}, {QStringLiteral("A|") + kPeriod + u'x'}, 0, 0, 1,
        false},
    {"LongSecondCellSame", {QStringLiteral("A|") + kPeriod}, {QStringLiteral("A|") + kPeriod}, 0, 0, 0, true},
    {"LongPlates", {QStringLiteral("PLATE-LONGER-THAN-ELEVEN|1")}, {QStringLiteral("PLATE-LONGER-THAN-ELEVEN|1")}, 0, 0,
        0, true},
};

INSTANTIATE_TEST_SUITE_P(Lists, SyncChangesTest, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.name); });

TEST(SyncGuard, RefusesMoreThanItsLimitAndSaysByHowMuch)
{
    SyncChanges s;
    s.before = 100;
    s.after = 100;
    s.added = 10;
    s.removed = 10;
    s.changed = 10;
    EXPECT_TRUE(SyncGuard{}.refusal(s).isEmpty());
    EXPECT_EQ((SyncGuard{10, {}}).refusal(s),
        QStringLiteral("30 entries would change (30% of 100), more than --max-changes 10 allows"));
    EXPECT_TRUE((SyncGuard{30, {}}).refusal(s).isEmpty());
    EXPECT_FALSE((SyncGuard{{}, 29.9}).refusal(s).isEmpty());
    EXPECT_TRUE((SyncGuard{{}, 30.0}).refusal(s).isEmpty());
    // An empty list has nothing to lose: a percentage lets its first filling pass, a count does not.
    SyncChanges fresh;
    fresh.added = 500;
    fresh.after = 500;
    EXPECT_EQ(fresh.percent(), 0.0);
    EXPECT_TRUE((SyncGuard{{}, 1.0}).refusal(fresh).isEmpty());
    EXPECT_FALSE((SyncGuard{499, {}}).refusal(fresh).isEmpty());
    EXPECT_TRUE((SyncGuard{0, {}}).refusal(SyncChanges{}).isEmpty());
}

// Many plates out of place: the index of the whole list counts them, by the same rule.
TEST(SyncChanges, AReorderedSourceIsCountedByItsPlateIndex)
{
    ListRows current;
    ListRows source;
    for (int i = 0; i < 1000; ++i) {
        ListEntry e;
        e.first = PackedText(QStringLiteral("P%1").arg(i));
        e.second = PackedText(QString::number(i % 7));
        current.push_back(e);
    }
    for (int i = 999; i >= 0; --i) {
        if (i % 100 == 1)
            continue;  // 10 removed
        ListEntry e = current[size_t(i)];
        if (i % 100 == 2)
            e.second = PackedText(QStringLiteral("x"));  // 10 changed
        source.push_back(e);
        if (i % 100 == 3) {
            e.first = PackedText(QStringLiteral("N%1").arg(i));  // 10 added, each twice
            source.push_back(e);
            source.push_back(e);
        }
    }
    source.push_back(current[5]);  // a repeated plate counts once
    const SyncChanges s = CompareByPlate(current, source);
    EXPECT_EQ(s.added, 10);
    EXPECT_EQ(s.removed, 10);
    EXPECT_EQ(s.changed, 10);
    EXPECT_FALSE(s.none());
    // Reordered only: no change.
    ListRows reversed(current.rbegin(), current.rend());
    EXPECT_TRUE(CompareByPlate(current, reversed).none());
}

TEST(SyncChanges, ManyEntriesWithOnePercentChangedAreCountedExactly)
{
    ListRows current;
    ListRows source;
    constexpr int kCount = 200000;
    for (int i = 0; i < kCount; ++i) {
        ListEntry e;
        e.first = PackedText(QStringLiteral("P%1").arg(i));
        e.second = PackedText(QString::number(i));
        current.push_back(e);
        if (i % 100 == 0)
            e.second = PackedText(QStringLiteral("x"));
        source.push_back(std::move(e));
    }
    const SyncChanges s = CompareByPlate(current, source);
    EXPECT_EQ(s.changed, kCount / 100);
    EXPECT_EQ(s.added + s.removed, 0);
}

}  // namespace
