#pragma once
// Camera groups on disk: each group's four lists live in a folder of their own under "groups/" in
// the state folder, named from the group's name by a total escape, so no name can reach a path
// outside its folder and no two names the program tells apart share one.

#include <QString>

// "groups": the folder under the state folder that holds one folder per group.
QString GroupsFolderName();

// Why a text cannot name a group, empty when it can: empty, blank at either end, holding a
// control character (a NUL, a line break), or too long for its folder's name.
QString GroupNameProblem(const QString& name);

// The folder name of a group: "g-" followed by the name's UTF-8 bytes, with ASCII letters, digits
// and '-' kept and every other byte written "_XX" (two upper-case hex digits). No such name is
// "." or "..", holds a separator, or ends in a dot or blank; the prefix keeps names such as "con"
// free of the names Windows reserves. Letters keep their case: names that differ only in case are
// refused as the same group (GroupNamesEqual), so folders that a case-blind file system merges
// never belong to two groups.
QString GroupFolderName(const QString& name);
// The group a folder name was made from, empty when it was not made by GroupFolderName.
QString GroupNameFromFolder(const QString& folder);

// Whether two names name the same group (letter case ignored).
bool GroupNamesEqual(const QString& a, const QString& b);
