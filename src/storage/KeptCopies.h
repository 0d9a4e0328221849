#pragma once
// Kept copies of the state files: before a file in a registered folder is replaced, its previous
// version goes to "backup" inside that folder (owner-only), the last few generations per file,
// so a bad save can be rolled back by hand.

#include <QString>
#include <QStringList>

constexpr int kKeptGenerations = 5;

#include <QByteArray>

// Files written directly inside folder keep their previous versions from now on.
void KeepPreviousVersionsIn(const QString& folder);

// "<folder of path>/backup".
QString KeptCopiesFolder(const QString& path);

// Whether a file is at path in a registered folder, so that replacing it keeps it.
bool KeepsPreviousVersionOf(const QString& path);
// When path lies in a registered folder and a file is there: keeps it (a hard link, or a copy
// where links are not possible) and returns the kept file's path; empty otherwise, also when
// the file already holds what replaces it (unchanged: nothing would be lost).
QString KeepPreviousVersion(const QString& path, bool unchanged);
// The replace went wrong: the copy just made is the current file again and is dropped.
void DropKeptVersion(const QString& kept);
// After a replace: makes the kept file owner-only and removes the oldest beyond the limit.
void FinishKeptVersion(const QString& path, const QString& kept);

// The kept versions of a file, oldest first.
QStringList KeptVersions(const QString& path);
