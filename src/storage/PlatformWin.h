#pragma once
// What the storage code needs from Windows where the POSIX calls of the Linux build have no
// counterpart in the C library. Built into kova_storage on Windows only.

#include <QString>

#include <cstddef>

// A wipe the compiler cannot drop (SecureZeroMemory), under the C library's name elsewhere.
void explicit_bzero(void* p, std::size_t n);

namespace PlatformWin {

// The per-user roaming application data folder (%APPDATA%), with forward slashes; empty when
// Windows does not name one.
QString RoamingAppDataFolder();

// A hard link at link to the file at target; false where the volume has none (FAT, a share).
bool MakeHardLink(const QString& target, const QString& link);

// What is at path when it is no regular file ("a folder", "a symbolic link", "a device", ...),
// empty for a regular file or nothing; followLinks false reports a link or junction as one.
QString NonRegularFileKind(const QString& path, bool followLinks);

// Who besides the owner may write in folder, from its access list: "every user" or "its group"
// (the Users or Authenticated Users groups); empty when only the owner, administrators and the
// system may, and also when the list cannot be read (no false refusal).
QString OthersWhoMayWrite(const QString& folder);

// Crash reports of this process leave out the heap (where device passwords live), and no crash
// box offers to send one.
void KeepSecretsOutOfCrashReports();

}  // namespace PlatformWin
