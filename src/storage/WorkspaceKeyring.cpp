// Device passwords in the system keyring instead of the settings file.
#include "storage/Workspace.h"

#include "storage/PasswordVault.h"

#include <QStringList>

#include <set>

// A failed read sets the notice each time, so the latest error is kept. An empty answer sets the
// notice only if none is set yet, so it names the first host found without a password. A non-empty
// password is remembered under its entry key, so storeInKeyring can skip it if unchanged.
QString Workspace::keyringPassword(const QString& hostname)
{
    const PasswordVault::Result r = PasswordVault::ReadPassword(hostname);
    if (!r.ok) {
        m_keyringNotice = QStringLiteral("The system keyring did not answer (%1): the devices whose passwords it "
                                         "keeps fail with reason no-password; no password is stored in clear.")
                              .arg(r.error);
    } else if (r.password.isEmpty() && m_keyringNotice.isEmpty()) {
        m_keyringNotice = QStringLiteral("The system keyring holds no password for %1: it fails with reason "
                                         "no-password until its password is entered again.")
                              .arg(hostname);
    }
    if (!r.password.isEmpty())
        m_inKeyring[PasswordVault::EntryKey(hostname)] = r.password;
    return r.password;
}

QString Workspace::storeInKeyring() const
{
    // With the keyring off there is nothing to store, and an empty result means success.
    if (!m_options.passwordKeyring)
        return {};
    for (const ListEntry& e : m_hosts->entries()) {
        const QString host = e.captionText();
        const QString password = e.second.toString();
        // Empty: the keyring did not give it at load; its entry stays as it is.
        const QString key = PasswordVault::EntryKey(host);
        // A password already held under the same key is not written again.
        if (password.isEmpty() || m_inKeyring[key] == password)
            continue;
        const PasswordVault::Result r = PasswordVault::WritePassword(host, password);
        // The first failure stops the loop. Passwords written before it stay in the keyring and in
        // m_inKeyring.
        if (!r.ok)
            return QStringLiteral("the system keyring did not take the password of %1 (%2); it is not stored in "
                                  "clear, and the settings file is left as it was")
                .arg(host, r.error);
        m_inKeyring[key] = password;
    }
    // A removed device's password leaves the keyring with it (one that will not go is tried again
    // at the next save).
    std::set<QString> current;
    for (const ListEntry& e : m_hosts->entries())
        current.insert(PasswordVault::EntryKey(e.captionText()));
    for (auto it = m_inKeyring.begin(); it != m_inKeyring.end();) {
        // Keys whose host is no longer listed are removed. A removal that fails keeps its entry in
        // m_inKeyring, so the next call tries again.
        if (!current.count(it->first) && PasswordVault::RemovePassword(it->first).ok)
            it = m_inKeyring.erase(it);
        else
            ++it;
    }
    return {};
}

QString Workspace::setPasswordKeyring(bool on)
{
    if (on == m_options.passwordKeyring)
        return {};
    const ListRows& rows = m_hosts->entries();
    if (on) {
        // Every password must be in the keyring before the settings file stops holding it.
        m_options.passwordKeyring = true;
        if (const QString error = storeInKeyring(); !error.isEmpty()) {
            m_options.passwordKeyring = false;
            return QStringLiteral("The passwords stay in the settings file: %1.").arg(error);
        }
        return {};
    }
    // An empty password here means the keyring never gave it. Turning the keyring off would then
    // drop that password, so the switch is refused.
    for (const ListEntry& e : rows)
        if (e.second.toString().isEmpty())
            return QStringLiteral("The password of %1 could not be read from the system keyring; the passwords stay "
                                  "there until it answers (or the device's password is entered again).")
                .arg(e.captionText());
    if (m_refused || !mayWrite(kSettingsFile))
        return QStringLiteral("The settings file is not written; the passwords stay in the system keyring.");
    // The keyring's copies go only once the settings file holds the passwords again.
    m_options.passwordKeyring = false;
    const FileResult saved = SaveSettings(m_iniFileName, m_options, rows);
    if (!saved.ok) {
        m_options.passwordKeyring = true;
        return QStringLiteral("The passwords stay in the system keyring: %1").arg(saved.error);
    }
    QStringList kept;
    // Removal failures are only reported; the settings file already holds every password.
    for (const ListEntry& e : rows)
        if (!PasswordVault::RemovePassword(e.captionText()).ok)
            kept.append(e.captionText());
    // The keyring is no longer tracked, so its remembered copies are dropped.
    m_inKeyring.clear();
    if (!kept.isEmpty())
        return QStringLiteral("The passwords are in the settings file again; the system keyring still holds a copy "
                              "for %1.")
            .arg(kept.join(QStringLiteral(", ")));
    return {};
}
