/*
 * Supplies the Windows calls the storage code uses where the C library has none: a wipe under the
 * C library's name, the roaming data folder, hard links, what kind of thing a path names, which
 * broad groups may write in a folder, and crash reports without the heap. The functions keep no
 * state and none depends on another. They share only the conversion of Qt paths to native wide
 * strings and the check of a SID against a well-known one.
 */
#include "storage/PlatformWin.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <aclapi.h>
#include <shlobj.h>

void explicit_bzero(void* p, std::size_t n)
{
    SecureZeroMemory(p, n);
}

namespace PlatformWin {

namespace {

std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Allowed writing the folder's content: new files, new folders, or changing its permissions.
constexpr ACCESS_MASK kWriteRights
    = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Builds the well-known SID for this machine in a buffer of the largest SID size and compares it;
// a SID that cannot be built never matches.
bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer;
    return CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer);
}

}  // namespace

QString RoamingAppDataFolder()
{
    PWSTR path = nullptr;
    QString folder;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &path) == S_OK)
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    // Freed on every path, since the shell call needs this even when it fails; freeing a null
    // pointer does nothing.
    CoTaskMemFree(path);
    return folder;
}

bool MakeHardLink(const QString& target, const QString& link)
{
    // Windows takes the new link first and the existing file second, the reverse of this
    // function's parameters.
    return CreateHardLinkW(native(link).c_str(), native(target).c_str(), nullptr) != 0;
}

QString NonRegularFileKind(const QString& path, bool followLinks)
{
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Reserved device names (NUL, CON, COM1) have no attributes but open.
        const QString name = QFileInfo(path).completeBaseName().toUpper();
        static const QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
            QStringLiteral("NUL"), QStringLiteral("COM1"), QStringLiteral("LPT1")};
        return devices.contains(name) ? QStringLiteral("a device") : QString();
    }
    // Tested before the folder bit, so a junction, which carries both bits, is named a link when
    // links are not followed.
    if (!followLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return QStringLiteral("a symbolic link");
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return QStringLiteral("a folder");
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return QStringLiteral("a device");
    return {};
}

QString OthersWhoMayWrite(const QString& folder)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = native(folder);
    if (GetNamedSecurityInfoW(
            name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return {};
    QString who;
    // A missing list grants everyone everything.
    if (!dacl)
        who = QStringLiteral("every user");
    // Deny entries are ignored. "every user" ends the scan at once. A Users or Authenticated Users
    // grant gives "its group", but a later Everyone grant still raises it: Users with
    // FILE_ADD_FILE, then Everyone with GENERIC_WRITE, gives "every user".
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry))
            continue;
        const auto* header = static_cast<ACE_HEADER*>(entry);
        // Entries only handed down to what the folder holds do not apply to the folder itself.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0)
            continue;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if ((allowed->Mask & kWriteRights) == 0)
            continue;
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if (isWellKnown(sid, WinWorldSid)) {
            who = QStringLiteral("every user");
            break;
        }
        if (isWellKnown(sid, WinAuthenticatedUserSid) || isWellKnown(sid, WinBuiltinUsersSid))
            who = QStringLiteral("its group");
    }
    // The access list points into the descriptor, so freeing the descriptor frees both.
    LocalFree(descriptor);
    return who;
}

void KeepSecretsOutOfCrashReports()
{
    SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
    // Looked up at run time: MinGW has neither a usable werapi.h nor its import entry.
    using SetFlags = HRESULT(WINAPI*)(DWORD);
    constexpr DWORD kNoHeap = 1;  // WER_FAULT_REPORTING_FLAG_NOHEAP
    // Where kernel32 has no WerSetFlags, the heap flag is simply not set and nothing is reported.
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll"))
        if (auto set = reinterpret_cast<SetFlags>(reinterpret_cast<void*>(GetProcAddress(kernel, "WerSetFlags"))))
            set(kNoHeap);
}

}  // namespace PlatformWin
