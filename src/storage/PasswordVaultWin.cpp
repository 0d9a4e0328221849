// The Windows side of PasswordVault.h: the user's Credential Manager, one generic credential per
// device named "<service>/<host>". Its calls answer at once, so the deadline and the main-thread
// rule of the Secret Service do not apply.
#include "storage/PasswordVault.h"

#include <QByteArray>

#include <windows.h>

#include <wincred.h>

namespace {

// The credential's target is the service name and the entry key joined by a slash; read, write and
// remove all build it the same way, so each device has one entry.
std::wstring targetName(const QString& hostname)
{
    return (PasswordVault::ServiceName() + u'/' + PasswordVault::EntryKey(hostname)).toStdWString();
}

// Wraps a Windows error code in a Result whose message carries the number; used for every failure
// except a missing entry.
PasswordVault::Result failure(DWORD error)
{
    PasswordVault::Result r;
    r.error = QStringLiteral("the Windows Credential Manager refused (error %1)").arg(error);
    return r;
}

}  // namespace

namespace PasswordVault {

Result WritePassword(const QString& hostname, const QString& password)
{
    std::wstring target = targetName(hostname);
    // The user name stored with the credential is the entry key alone; reads and deletes find the
    // entry by target, not by this name.
    std::wstring user = EntryKey(hostname).toStdWString();
    QByteArray blob = password.toUtf8();
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = DWORD(blob.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    // Local-machine persistence keeps the entry across this user's logons on this machine, without
    // roaming.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool ok = CredWriteW(&credential, 0) != 0;
    // The error is taken straight after the write, before the wipe, and the UTF-8 copy is wiped
    // whether the write succeeded or failed.
    const DWORD error = ok ? 0 : GetLastError();
    SecureZeroMemory(blob.data(), size_t(blob.size()));
    if (!ok)
        return failure(error);
    Result r;
    r.ok = true;
    return r;
}

Result ReadPassword(const QString& hostname)
{
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(targetName(hostname).c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        const DWORD error = GetLastError();
        // A device with no stored password is not an error: the result is ok and no password is
        // set.
        if (error != ERROR_NOT_FOUND)
            return failure(error);
        Result r;
        r.ok = true;
        return r;
    }
    Result r;
    r.ok = true;
    r.password = QString::fromUtf8(
        reinterpret_cast<const char*>(credential->CredentialBlob), qsizetype(credential->CredentialBlobSize));
    // Decoded as UTF-8 to match WritePassword, then Windows' own copy is wiped before CredFree
    // releases it.
    SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    return r;
}

Result RemovePassword(const QString& hostname)
{
    // Removing an entry that does not exist counts as success.
    if (!CredDeleteW(targetName(hostname).c_str(), CRED_TYPE_GENERIC, 0)) {
        const DWORD error = GetLastError();
        if (error != ERROR_NOT_FOUND)
            return failure(error);
    }
    Result r;
    r.ok = true;
    return r;
}

}  // namespace PasswordVault
