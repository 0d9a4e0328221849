#pragma once
// Device passwords kept in the desktop's keyring (the Secret Service), one entry per device,
// found by its host name. Each call waits for the keyring's answer, with a deadline, so it
// serves the window and the command-line program alike. Only the application's main thread may
// ask (anything else is answered with an error).

#include <QString>

namespace PasswordVault {

struct Result {
    bool ok = false;
    QString error;     // why the keyring did not do it, for the operator (never a password)
    QString password;  // ReadPassword: the password kept; empty when none is kept
};

// Keeps password for the device, replacing the one kept before.
Result WritePassword(const QString& hostname, const QString& password);
// The password kept for the device. A device the keyring holds nothing for is ok, empty.
Result ReadPassword(const QString& hostname);
// Forgets the device's password; one that was not kept is ok.
Result RemovePassword(const QString& hostname);

// How the keyring names the entries (service) and one device's entry (key).
// The same on every platform, so a password stored under one name is found again.
inline QString ServiceName()
{
    return QStringLiteral("KOVA List camera password");
}
inline QString EntryKey(const QString& hostname)
{
    return hostname.trimmed().toLower();
}

}  // namespace PasswordVault
