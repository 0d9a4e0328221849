// Windows' form of the owner-only rule: the state lies in the user's own AppData, and a state folder
// whose access list lets other users write in it is refused; a private folder never is.
#include "storage/PlatformWin.h"
#include "storage/UTools.h"
#include "storage/Workspace.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <ostream>
#include <string>

namespace {

// One access-list entry that the parameterised test adds to a fresh folder. name is also the
// test's name, through the instantiation's name generator and PrintTo.
struct Grant {
    const char* name;
    WELL_KNOWN_SID_TYPE who;
    DWORD rights;
    DWORD inheritance;
    // When not empty, this is the exact text OthersWhoMayWrite must return, and the text the
    // refusal message must contain after "can be written by ".
    const char* refusedFor;  // empty: the folder stays usable
};

// Lets gtest show a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const Grant& g, std::ostream* os)
{
    *os << g.name;
}

// Failed means a Windows call failed and the test stops. NotKept means the entry was written but
// was not found on reading back, so the test is skipped rather than failed.
enum class Granted { Kept, NotKept, Failed };

// Whether the list holds the entry asked for: the group, some of the rights, handed down only or not.
bool hasEntryFor(PACL dacl, PSID sid, const Grant& g)
{
    // Both the requested mask and each stored mask are mapped to file-specific bits, so a request
    // for GENERIC_WRITE matches an entry that was stored as FILE_GENERIC_WRITE bits.
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    DWORD wanted = g.rights;
    MapGenericMask(&wanted, &mapping);
    // SYNCHRONIZE and READ_CONTROL belong to both the read and the write mapping. If they stayed
    // in wanted, any entry of the same group would overlap with them, and a read-only entry would
    // count as a match for a write request.
    wanted &= ~DWORD(SYNCHRONIZE | READ_CONTROL);
    const bool inheritOnly = (g.inheritance & INHERIT_ONLY) != 0;
    // A null list has no entries, so the loop is skipped and the result is false.
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        // Only allowing entries are compared. Other entry types are skipped, and so is an index
        // that GetAce cannot read.
        if (!GetAce(dacl, i, &entry) || static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        DWORD mask = allowed->Mask;
        MapGenericMask(&mask, &mapping);
        // An entry matches on three things: the same group, any overlap of rights, and an
        // inherit-only flag that agrees with the request. Other inheritance flags are not
        // compared.
        if (EqualSid(const_cast<DWORD*>(&allowed->SidStart), sid) && (mask & wanted) != 0
            && ((allowed->Header.AceFlags & INHERIT_ONLY_ACE) != 0) == inheritOnly)
            return true;
    }
    return false;
}

// Adds one allowing entry to the folder's access list, beside what it inherited; NotKept when the
// file system keeps no such entry (Wine keeps access lists as POSIX modes: owner and everyone).
Granted grant(const QString& folder, const Grant& g)
{
    // The Windows security calls take a wide string with native separators.
    const std::wstring name = QDir::toNativeSeparators(folder).toStdWString();
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // old points into descriptor, so descriptor may be freed only after SetEntriesInAclW has built
    // the new list from old.
    if (GetNamedSecurityInfoW(
            name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return Granted::Failed;
    // The SID goes in a stack buffer of the largest SID size. The trustee below points at this
    // buffer, and the read-back check uses it again.
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    bool ok = CreateWellKnownSid(g.who, nullptr, sid, &size);
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = g.rights;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = g.inheritance;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid);
    PACL updated = nullptr;
    // GRANT_ACCESS merges the new entry into a copy of the existing list, so the inherited entries
    // stay.
    ok = ok && SetEntriesInAclW(1, &access, old, &updated) == ERROR_SUCCESS;
    ok = ok
        && SetNamedSecurityInfoW(const_cast<LPWSTR>(name.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
               nullptr, updated, nullptr)
            == ERROR_SUCCESS;
    // Both buffers were allocated by the system calls above and are released whether or not the
    // steps succeeded.
    LocalFree(updated);
    LocalFree(descriptor);
    if (!ok)
        return Granted::Failed;
    // The list is read again from disk instead of trusting the set call, because a file system may
    // store it differently from what was asked.
    PACL now = nullptr;
    descriptor = nullptr;
    if (GetNamedSecurityInfoW(
            name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &now, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return Granted::Failed;
    // descriptor is freed only after the check, because now points into it.
    const bool kept = hasEntryFor(now, sid, g);
    LocalFree(descriptor);
    return kept ? Granted::Kept : Granted::NotKept;
}

}  // namespace

// The user's own fresh temporary folder must name no other writer and must not be refused. The
// trailing-slash form checks that the path is accepted either way.
TEST(StateFolderWin, AFreshFolderOfTheUserIsUsed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(PlatformWin::OthersWhoMayWrite(dir.path()), QString());
    EXPECT_EQ(Workspace::StateFolderProblem(dir.path()), QString());
    EXPECT_EQ(Workspace::StateFolderProblem(dir.path() + u'/'), QString());
}

class OthersWhoMayWrite : public ::testing::TestWithParam<Grant>
{};

TEST_P(OthersWhoMayWrite, AreNamedAndTheFolderRefused)
{
    const Grant& g = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Granted granted = grant(dir.path(), g);
    ASSERT_NE(granted, Granted::Failed);
    // NotKept leaves nothing to test on this file system, so the case is skipped rather than
    // counted as passed or failed.
    if (granted == Granted::NotKept)
        GTEST_SKIP() << "this file system keeps no such access list entry (Wine keeps POSIX modes)";
    const QString problem = Workspace::StateFolderProblem(dir.path());
    // An empty refusedFor means the entry must leave the folder usable. Only StateFolderProblem is
    // checked then, because there is no writer to name.
    if (*g.refusedFor == '\0') {
        EXPECT_EQ(problem, QString());
        return;
    }
    EXPECT_EQ(PlatformWin::OthersWhoMayWrite(dir.path()), QString::fromLatin1(g.refusedFor));
    EXPECT_TRUE(problem.contains(QStringLiteral("can be written by ") + QString::fromLatin1(g.refusedFor)))
        << problem.toStdString();
    // The message must show the folder in native separators, as the user would see it.
    EXPECT_TRUE(problem.contains(QDir::toNativeSeparators(dir.path()))) << problem.toStdString();
}

// The first four sets each give a group some way to write into the folder: full write, adding
// files, or changing the list itself. The last two must not cause a refusal: read-only access, and
// write access handed down only to the content and not to the folder itself.
INSTANTIATE_TEST_SUITE_P(StateFolderWin, OthersWhoMayWrite,
    ::testing::Values(Grant{"EveryoneMayWrite", WinWorldSid, GENERIC_WRITE, NO_INHERITANCE, "every user"},
        Grant{"EveryoneMayAddFiles", WinWorldSid, FILE_ADD_FILE, NO_INHERITANCE, "every user"},
        Grant{"UsersMayWrite", WinBuiltinUsersSid, GENERIC_WRITE, NO_INHERITANCE, "its group"},
        Grant{"SignedInUsersMayChangeTheList", WinAuthenticatedUserSid, WRITE_DAC, NO_INHERITANCE, "its group"},
        Grant{"EveryoneMayOnlyRead", WinWorldSid, GENERIC_READ, NO_INHERITANCE, ""},
        Grant{"HandedDownToTheContentOnly", WinWorldSid, GENERIC_WRITE,
            SUB_CONTAINERS_AND_OBJECTS_INHERIT | INHERIT_ONLY, ""}),
    [](const ::testing::TestParamInfo<Grant>& info) { return std::string(info.param.name); });

TEST(StateFolderWin, TheStateLiesInTheUsersOwnAppData)
{
    // The variable is cleared only around the lookup and then put back. isNull tells an unset
    // variable apart from one set to an empty value, so only one that was set is restored.
    const QByteArray moved = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    const QString appData = PlatformWin::RoamingAppDataFolder();
    const QString folder = GetAppDataFolder(QStringLiteral("TAVIR"), StateFiles::ProductName(), false);
    if (!moved.isNull())
        qputenv("XDG_CONFIG_HOME", moved);
    ASSERT_FALSE(appData.isEmpty());
    // The expected folder ends with a slash, so a bare concatenation of names would not match.
    EXPECT_EQ(folder, appData + QStringLiteral("/TAVIR/") + StateFiles::ProductName() + u'/');
    // The user's own AppData is private to the user: never refused.
    EXPECT_EQ(Workspace::StateFolderProblem(appData), QString()) << appData.toStdString();
}
