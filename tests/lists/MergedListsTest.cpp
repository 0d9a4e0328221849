// A camera's lists: the shared ones with its group's merged in.
#include "lists/MergedLists.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Builds list rows from plate and second-cell pairs given as UTF-8.
ListRows mergeRows(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    ListRows r;
    for (const auto& [plate, second] : entries) {
        ListEntry e;
        e.first = QString::fromUtf8(plate);
        e.second = QString::fromUtf8(second);
        r.push_back(std::move(e));
    }
    return r;
}

// Writes each row as "plate=second " so a whole merged list compares as one string.
std::string mergedText(const ListRows& r)
{
    std::string out;
    for (const ListEntry& e : r)
        out += e.first.toString().toStdString() + "=" + e.second.toString().toStdString() + " ";
    return out;
}

// The cases show the merge rule: all group rows first, in the group's order and with its own
// repeats, then the shared rows whose plate text equals no group plate, in the shared order; every
// shared row of such a plate is dropped.
TEST(MergedListsTest, TheGroupsEntriesComeFirstAndWinOverTheSharedOnesOfTheSamePlate)
{
    struct Case {
        const char* what;
        ListRows shared;
        ListRows group;
        std::string merged;
    };
    // More than eleven characters, as the long plate of this case is meant to be kept outside the
    // entry.
    const std::string longPlate = "LONGPLATE-OVER-ELEVEN";
    const Case cases[] = {
        {"no group entries: the shared list as it is", mergeRows({{"A1", "1"}, {"B2", ""}}), {}, "A1=1 B2= "},
        {"no shared entries", {}, mergeRows({{"G1", "x"}}), "G1=x "},
        {"a plate on both is sent with the group's second column", mergeRows({{"A1", "1"}, {"B2", "2"}, {"C3", "3"}}),
            mergeRows({{"B2", "20"}, {"G1", ""}}), "B2=20 G1= A1=1 C3=3 "},
        {"the exact text counts: another letter case or a blank is another plate",
            mergeRows({{"ab1", "s"}, {"AB 1", "s"}, {"AB1", "s"}}), mergeRows({{"AB1", "g"}}), "AB1=g ab1=s AB 1=s "},
        {"a plate the shared list repeats goes every time", mergeRows({{"A1", "1"}, {"X", ""}, {"A1", "2"}}),
            mergeRows({{"A1", "g"}}), "A1=g X= "},
        {"the group's own repeats are all sent, in its order", mergeRows({{"Z9", ""}}),
            mergeRows({{"A1", "1"}, {"A1", "2"}}), "A1=1 A1=2 Z9= "},
        {"texts kept outside the entry compare by their text",
            mergeRows({{longPlate.c_str(), "s"}, {"\xC5\x90X", "s"}, {"K", ""}}),
            mergeRows({{"\xC5\x90X", "g"}, {longPlate.c_str(), "g"}}), "\xC5\x90X=g " + longPlate + "=g K= "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mergedText(MergeGroupList(c.shared, c.group)), c.merged) << c.what;
}

// Every third plate is also in the group with "g", and each replaces exactly one shared row, so
// the merged size equals the shared one.
TEST(MergedListsTest, ManyPlatesAreFoundThroughTheIndex)
{
    // Enough plates that the index wraps and probes past taken slots.
    ListRows shared;
    ListRows group;
    for (int i = 0; i < 5000; ++i) {
        ListEntry e;
        e.first = QStringLiteral("P%1").arg(i);
        e.second = QStringLiteral("s");
        shared.push_back(e);
        if (i % 3 == 0) {
            e.second = QStringLiteral("g");
            group.push_back(e);
        }
    }
    const ListRows merged = MergeGroupList(shared, group);
    ASSERT_EQ(merged.size(), shared.size());
    for (size_t i = 0; i < group.size(); ++i)
        EXPECT_EQ(merged[i].second, QStringLiteral("g"));
    for (size_t i = group.size(); i < merged.size(); ++i) {
        EXPECT_EQ(merged[i].second, QStringLiteral("s"));
        // mid(1) drops the leading P; the shared rows left are exactly the plates whose number is
        // no multiple of 3.
        EXPECT_NE(merged[i].first.toString().mid(1).toInt() % 3, 0) << i;
    }
}

// Group names are matched without letter case; an empty or unknown name gives the shared lists,
// and hasGroup is false for both.
TEST(MergedListsTest, EachCameraGetsItsGroupsListsOrTheSharedOnes)
{
    FourLists shared;
    shared[1] = mergeRows({{"S1", ""}, {"X1", "s"}});
    CameraListSet set(shared);
    FourLists staff;
    staff[1] = mergeRows({{"X1", "g"}});
    staff[2] = mergeRows({{"B1", ""}});
    set.addGroup("Staff", staff);
    EXPECT_EQ(mergedText(set.forGroup("staff")[1]), "X1=g S1= ");
    // The group's list 2 is its own B1, as the shared list 2 is empty.
    EXPECT_EQ(mergedText(set.forGroup("STAFF")[2]), "B1= ");
    EXPECT_EQ(mergedText(set.forGroup("")[1]), "S1= X1=s ");
    EXPECT_EQ(mergedText(set.forGroup("Visitors")[1]), "S1= X1=s ") << "a group not added: the shared lists";
    EXPECT_TRUE(set.hasGroup("sTaFf"));
    EXPECT_FALSE(set.hasGroup("Visitors"));
    EXPECT_FALSE(set.hasGroup(""));
    // Copies of the set share the merged lists rather than copying them.
    const CameraListSet copy = set;
    // Same address: the copy gives the very merged lists of its source.
    EXPECT_EQ(&copy.forGroup("Staff"), &set.forGroup("Staff"));
}

// Two threads ask through the set and two through its copy, with names in different letter case;
// all four must get one and the same merged lists.
TEST(MergedListsTest, CamerasSentOnSeveralThreadsShareOneMergeOfTheirGroup)
{
    FourLists shared;
    shared[1] = mergeRows({{"S1", ""}, {"X1", "s"}});
    CameraListSet set(shared);
    FourLists staff;
    staff[1] = mergeRows({{"X1", "g"}});
    set.addGroup("Staff", staff);
    const CameraListSet copy = set;
    // The merged rows are made on the first ask: two threads asking at once must get one merge.
    std::vector<const FourLists*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &(i % 2 ? copy : set).forGroup(i % 2 ? "staff" : "Staff"); });
    for (std::thread& t : threads)
        t.join();
    for (const FourLists* lists : seen) {
        EXPECT_EQ(lists, seen.front());
        EXPECT_EQ(mergedText((*lists)[1]), "X1=g S1= ");
    }
}

}  // namespace
