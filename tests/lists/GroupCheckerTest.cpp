// Check lists per camera group: white on one side, black on the other, as the cameras see them merged.
#include "lists/GroupChecker.h"
#include "lists/ListStore.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Lists {
    std::array<std::unique_ptr<ListStore>, 4> stores{std::make_unique<ListStore>(ListStore::Kind::Wiegand),
        std::make_unique<ListStore>(ListStore::Kind::Plate), std::make_unique<ListStore>(ListStore::Kind::Plate),
        std::make_unique<ListStore>(ListStore::Kind::Plate)};
    std::array<const ListStore*, 4> view() const
    {
        return {stores[0].get(), stores[1].get(), stores[2].get(), stores[3].get()};
    }
    ListStore& white() { return *stores[1]; }
    ListStore& black() { return *stores[2]; }
};

std::string text(const std::vector<ListChecker::GroupFinding>& findings)
{
    std::string out;
    for (const auto& f : findings)
        out += f.plate.toStdString() + (f.sharedWhite ? " sw" : " gw") + std::to_string(f.whiteRow) + "/"
            + std::to_string(f.blackRow) + "; ";
    return out;
}

TEST(GroupCheckerTest, PlatesWhiteOnOneSideAndBlackOnTheOther)
{
    Lists shared;
    Lists group;
    shared.white().append("AB-12", "");   // group black "ab12": folded equal, a conflict
    shared.white().append("OK1", "");     // nowhere black
    shared.white().append("REPL", "");    // replaced by the group's white entry: the cameras see that
    shared.white().append("BOTHSIDE", "");  // white on both sides and black in the group's list
    shared.black().append("SB1", "");     // group white: a conflict
    shared.black().append("SB2", "");     // replaced by the group's black entry: no cross-side conflict
    shared.black().append("ONLYSHARED", "");
    shared.white().append("ONLYSHARED", "");  // both in the shared lists: the plain check's, not this one
    group.black().append("ab12", "");
    group.black().append("REPL", "");
    group.black().append("BOTHSIDE", "");
    group.black().append("SB2", "");
    group.white().append("SB2", "");
    group.white().append("REPL", "");
    group.white().append("SB1", "");
    group.white().append("BOTHSIDE", "");

    const std::vector<ListChecker::GroupFinding> findings = ListChecker::CheckGroup(shared.view(), group.view());
    // AB-12: shared white row 0 against group black row 0. REPL: the shared white entry is replaced,
    // and group white + group black is the group's own conflict. BOTHSIDE likewise replaced. SB1:
    // group white row 2 against shared black row 0. SB2: the shared black entry is replaced.
    EXPECT_EQ(text(findings), "AB-12 sw0/0; SB1 gw2/0; ");
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].detail, "shared white list row 1, group's black list row 1");
    EXPECT_EQ(findings[1].detail, "group's white list row 3, shared black list row 1");
}

TEST(GroupCheckerTest, NoGroupEntriesNoFindings)
{
    Lists shared;
    Lists group;
    shared.white().append("X1", "");
    shared.black().append("X1", "");
    EXPECT_TRUE(ListChecker::CheckGroup(shared.view(), group.view()).empty());
}

}  // namespace
