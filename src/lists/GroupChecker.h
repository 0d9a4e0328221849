#pragma once
// "Check lists" per camera group: plates a group's cameras would see on both the white and the
// black list once the group's lists are merged with the shared ones (MergedLists.h), one side of
// the conflict coming from the shared lists and the other from the group's. Conflicts within one
// side are the plain check's (ListChecker::CheckLists on that side's lists).

#include <QString>

#include <array>
#include <vector>

class ListStore;

namespace ListChecker {

struct GroupFinding {
    QString plate;             // as the white list's entry holds it
    bool sharedWhite = false;  // true: shared white list and the group's black list; false: the reverse
    int whiteRow = 0;          // position (0-based) in the white list it is on
    int blackRow = 0;          // position (0-based) in the black list it is on
    QString detail;            // "shared white list row 3, group's black list row 1"
};

// Plates compare as the plain check compares them (letter case, spaces and hyphens ignored). A
// shared white entry the group's white list replaces (the same exact plate) is not what the
// cameras see, and so is no conflict; likewise for the black list. Findings in the white list's
// order: first those with the shared white list, then those with the group's.
std::vector<GroupFinding> CheckGroup(
    const std::array<const ListStore*, 4>& shared, const std::array<const ListStore*, 4>& group);

// "On white and black list once merged" and its key "group-white-and-black".
QString GroupKindText();
QString GroupKindKey();

}  // namespace ListChecker
