// The PC's lists against a camera's: what a send would add, remove and change, by plate.

#include "device/ListDiff.h"

#include <gtest/gtest.h>

namespace {

struct DiffCase {
    const char* name;
    QChar separator;
    QStringList pc;
    QStringList camera;
    qsizetype added;
    qsizetype removed;
    qsizetype changed;
    bool identical;
};

class ListDiffTable : public ::testing::TestWithParam<DiffCase>
{};

TEST_P(ListDiffTable, CountsByPlate)
{
    const DiffCase& c = GetParam();
    const ListDifference d = CompareListLines(c.separator, c.pc, c.camera, true);
    EXPECT_EQ(d.added, c.added);
    EXPECT_EQ(d.removed, c.removed);
    EXPECT_EQ(d.changed, c.changed);
    EXPECT_EQ(d.identical, c.identical);
    EXPECT_EQ(static_cast<qsizetype>(d.changes.size()), c.added + c.removed + c.changed);
    // Without the entries the counts stay the same.
    const ListDifference counts = CompareListLines(c.separator, c.pc, c.camera, false);
    EXPECT_EQ(counts.added, c.added);
    EXPECT_EQ(counts.removed, c.removed);
    EXPECT_EQ(counts.changed, c.changed);
    EXPECT_TRUE(counts.changes.empty());
}

const QChar kSemi = u';';
const QChar kDollar = u'$';

INSTANTIATE_TEST_SUITE_P(Cases, ListDiffTable,
    ::testing::Values(DiffCase{"bothEmpty", kSemi, {}, {}, 0, 0, 0, true},
        DiffCase{"identical", kSemi, {"AB1", "CD2;01.01.2024-31.12.2024;00:00-23:59"},
            {"AB1", "CD2;01.01.2024-31.12.2024;00:00-23:59"}, 0, 0, 0, true},
        DiffCase{"addedToEmptyCamera", kSemi, {"AB1", "CD2"}, {}, 2, 0, 0, false},
        DiffCase{"removedAll", kSemi, {}, {"AB1", "CD2", "EF3"}, 0, 3, 0, false},
        DiffCase{"validityChanged", kSemi, {"AB1;a;b", "CD2"}, {"AB1;a;c", "CD2"}, 0, 0, 1, false},
        DiffCase{"validityDropped", kSemi, {"AB1"}, {"AB1;a;b"}, 0, 0, 1, false},
        DiffCase{"wiegandNumberChanged", kDollar, {"AB1$12", "CD2$7"}, {"AB1$13", "CD2$7"}, 0, 0, 1, false},
        DiffCase{"eachWay", kDollar, {"NEW$1", "SAME$2", "CHG$3"}, {"SAME$2", "CHG$4", "OLD$5"}, 1, 1, 1, false},
        DiffCase{"otherOrderOnly", kSemi, {"AB1", "CD2"}, {"CD2", "AB1"}, 0, 0, 0, false},
        DiffCase{"repeatedPlateCountsOnce", kSemi, {"AB1", "AB1"}, {"AB1"}, 0, 0, 0, false},
        DiffCase{"plateTwiceOnPcNoneOnCamera", kSemi, {"AB1", "CD2", "AB1;a;b"}, {"CD2"}, 1, 0, 0, false},
        DiffCase{"plateTwiceOnPcEmptyCamera", kDollar, {"AB1$1", "AB1$2"}, {}, 1, 0, 0, false},
        DiffCase{"caseMatters", kSemi, {"ab1"}, {"AB1"}, 1, 1, 0, false},
        DiffCase{"otherSeparatorIsPartOfPlate", kSemi, {"AB1$5"}, {"AB1$6"}, 1, 1, 0, false}),
    [](const ::testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); });

TEST(ListDiff, EntriesSayWhatChangesInListOrder)
{
    const ListDifference d = CompareListLines(
        u'$', {"NEW$1", "SAME$2", "CHG$3", "NEW2"}, {"OLD2$9", "SAME$2", "CHG$4", "OLD$5", "OLD2$8"}, true);
    ASSERT_EQ(d.changes.size(), 5u);
    EXPECT_EQ(d.changes[0].kind, ListChange::Kind::Added);
    EXPECT_EQ(d.changes[0].plate, "NEW");
    EXPECT_EQ(d.changes[0].after, "1");
    EXPECT_EQ(d.changes[1].kind, ListChange::Kind::Changed);
    EXPECT_EQ(d.changes[1].plate, "CHG");
    EXPECT_EQ(d.changes[1].before, "4");
    EXPECT_EQ(d.changes[1].after, "3");
    EXPECT_EQ(d.changes[2].plate, "NEW2");
    EXPECT_EQ(d.changes[2].after, "");
    // Removed in the camera's order, a repeated plate once, with its first line.
    EXPECT_EQ(d.changes[3].kind, ListChange::Kind::Removed);
    EXPECT_EQ(d.changes[3].plate, "OLD2");
    EXPECT_EQ(d.changes[3].before, "9");
    EXPECT_EQ(d.changes[4].plate, "OLD");
    EXPECT_EQ(ChangeKindName(d.changes[4].kind), "removed");
}

TEST(ListDiff, DeviceListsUseEachPagesSeparator)
{
    DeviceListSnapshot lists;
    ListEntry e;
    e.first = QStringLiteral("AB1");
    e.second = QStringLiteral("42");
    lists[0].push_back(e);
    e.second = QStringLiteral("01.01.2024-31.12.2024;00:00-23:59");
    lists[1].push_back(e);
    const DeviceLines pc = SnapshotLines(lists);
    EXPECT_EQ(pc[0], QStringList{"AB1$42"});
    DeviceLines camera = pc;
    EXPECT_TRUE(IsIdentical(CompareDeviceLines(pc, camera)));
    camera[1] = QStringList{"AB1;01.01.2024-31.12.2025;00:00-23:59"};
    camera[3] = QStringList{"ZZ9"};
    const DeviceDifference d = CompareDeviceLines(pc, camera);
    EXPECT_FALSE(IsIdentical(d));
    EXPECT_TRUE(d[0].identical);
    EXPECT_EQ(d[1].changed, 1);
    EXPECT_TRUE(d[2].identical);
    EXPECT_EQ(d[3].removed, 1);
}

}  // namespace
