// The keyring unit and the settings around it, directly against the test's Secret Service.
#include "storage/PasswordVault.h"
#include "common/SealedFile.h"
#include "keyring/KeyringTest.h"
#include "lists/HostInfo.h"
#include "storage/Workspace.h"

#include <QTemporaryDir>

#include <thread>

namespace {

// Tests append the device name to this value so that each device's password differs.
const QString kPassword = QStringLiteral("Vault-pw-7");

// Every value the settings file gives for key in any section. Passwords are compared, never
// printed: a failing check shows no password.
QStringList values(const QStringList& lines, const QString& key)
{
    // Matches the prefix key followed by '='. So "password" never picks up "password_keyring=1",
    // whose text after "password" is "_keyring", not "=".
    QStringList found;
    for (const QString& line : lines)
        if (line.startsWith(key + u'='))
            found.append(line.mid(key.size() + 1));
    return found;
}

class Keyring : public ::testing::Test
{
protected:
    // Skips the test when the program could not start a keyring. The assert below then checks that
    // the temporary state folder exists.
    void SetUp() override
    {
        KOVA_REQUIRE_KEYRING();
        ASSERT_TRUE(m_dir.isValid());
    }

    // A state folder with one device whose password is in the settings file.
    QString host(int i) const { return QStringLiteral("192.0.2.%1:%2").arg(i).arg(quintptr(this) % 60000); }

    // The settings file's lines as openSealed returns them, for values to search.
    QStringList settingsLines(const Workspace& w) const { return openSealed(w.iniFileName()); }

    // QTemporaryDir removes its folder with the fixture, so each test starts without a settings
    // file.
    QTemporaryDir m_dir;
};

TEST_F(Keyring, KeepsReadsReplacesAndForgetsAPassword)
{
    const QString device = host(1);
    // A missing entry still reads as ok, with an empty password. ok says that the keyring
    // answered, not that it held a password.
    EXPECT_TRUE(PasswordVault::ReadPassword(device).ok);
    EXPECT_TRUE(PasswordVault::ReadPassword(device).password.isEmpty()) << "nothing kept yet";
    ASSERT_TRUE(PasswordVault::WritePassword(device, kPassword).ok);
    EXPECT_TRUE(PasswordVault::ReadPassword(device).password == kPassword);
    // The host is found whatever its letter case, as the device list finds it.
    EXPECT_TRUE(PasswordVault::ReadPassword(device.toUpper()).password == kPassword);
    ASSERT_TRUE(PasswordVault::WritePassword(device, QStringLiteral("other")).ok);
    EXPECT_TRUE(PasswordVault::ReadPassword(device).password == QStringLiteral("other"));
    EXPECT_TRUE(PasswordVault::ReadPassword(host(2)).password.isEmpty()) << "each device has its own entry";
    ASSERT_TRUE(PasswordVault::RemovePassword(device).ok);
    EXPECT_TRUE(PasswordVault::ReadPassword(device).password.isEmpty());
    // Removing an entry that is already gone still reports ok.
    EXPECT_TRUE(PasswordVault::RemovePassword(device).ok) << "forgetting twice is no failure";
}

TEST_F(Keyring, WithTheOptionOnTheSettingsFileHoldsNoPasswordAndOffPutsThemBack)
{
    const QString devices[] = {host(3), host(4)};
    {
        Workspace w(m_dir.path());
        w.load();
        for (const QString& d : devices)
            ASSERT_GE(AddOrUpdateHost(w.hosts(), THostInfo{d, QStringLiteral("admin"), kPassword + d}), 0);
        ASSERT_TRUE(w.save().isEmpty());
        // Before the option is switched on, the file holds one non-empty password= line per
        // device.
        ASSERT_TRUE(values(settingsLines(w), QStringLiteral("password")).size() == 2);
        ASSERT_EQ(w.setPasswordKeyring(true), QString());
        ASSERT_TRUE(w.save().isEmpty());
        const QStringList lines = settingsLines(w);
        // Afterwards each device keeps its password key, now empty. A single password_keyring=1
        // line records where the passwords went.
        EXPECT_TRUE(values(lines, QStringLiteral("password")) == QStringList({QString(), QString()}));
        EXPECT_TRUE(values(lines, QStringLiteral("password_keyring")) == QStringList{QStringLiteral("1")});
        EXPECT_FALSE(lines.join(u'\n').contains(kPassword));
        for (const QString& d : devices)
            EXPECT_TRUE(PasswordVault::ReadPassword(d).password == kPassword + d);
    }
    {
        // The next run takes them from the keyring.
        Workspace w(m_dir.path());
        ASSERT_TRUE(w.load().isEmpty());
        EXPECT_TRUE(w.keyringNotice().isEmpty()) << w.keyringNotice().toStdString();
        ASSERT_EQ(w.hosts().count(), 2);
        EXPECT_TRUE(w.device(0).password == kPassword + devices[0]);
        EXPECT_TRUE(w.device(1).password == kPassword + devices[1]);

        // An empty return means success. The file is rewritten here without a save call, because
        // the lines below are read straight after.
        ASSERT_EQ(w.setPasswordKeyring(false), QString());
        // Written at once, before the keyring's copies went.
        const QStringList lines = settingsLines(w);
        EXPECT_TRUE(
            values(lines, QStringLiteral("password")) == QStringList({kPassword + devices[0], kPassword + devices[1]}));
        EXPECT_FALSE(values(lines, QStringLiteral("password_keyring")).contains(QStringLiteral("1")));
        for (const QString& d : devices)
            EXPECT_TRUE(PasswordVault::ReadPassword(d).password.isEmpty()) << "moved, not copied";
    }
    // A third load with the option off takes the passwords from the settings file.
    Workspace w(m_dir.path());
    ASSERT_TRUE(w.load().isEmpty());
    EXPECT_TRUE(w.device(1).password == kPassword + devices[1]);
}

TEST_F(Keyring, APasswordTheKeyringDoesNotGiveIsNeitherInventedNorMovedBackEmpty)
{
    const QString device = host(5);
    {
        Workspace w(m_dir.path());
        w.load();
        ASSERT_GE(AddOrUpdateHost(w.hosts(), THostInfo{device, QStringLiteral("admin"), kPassword}), 0);
        ASSERT_EQ(w.setPasswordKeyring(true), QString());
        ASSERT_TRUE(w.save().isEmpty());
    }
    // The entry is removed from the keyring directly, outside the workspace, so the next load
    // finds no password for this device.
    ASSERT_TRUE(PasswordVault::RemovePassword(device).ok);
    Workspace w(m_dir.path());
    ASSERT_TRUE(w.load().isEmpty());
    // The device stays, without a password, and the operator is told.
    ASSERT_EQ(w.hosts().count(), 1);
    EXPECT_TRUE(w.device(0).password.isEmpty());
    EXPECT_TRUE(w.keyringNotice().contains(device)) << w.keyringNotice().toStdString();
    // Switching off would write an empty password that old readers drop with the device.
    EXPECT_FALSE(w.setPasswordKeyring(false).isEmpty());
    EXPECT_TRUE(w.options().passwordKeyring);
    ASSERT_TRUE(w.save().isEmpty());
    // The saved file still lists the device by hostname, with an empty password.
    EXPECT_TRUE(values(settingsLines(w), QStringLiteral("password")) == QStringList{QString()});
    EXPECT_EQ(values(settingsLines(w), QStringLiteral("hostname")), QStringList{device});
}

TEST_F(Keyring, ARemovedDevicesPasswordLeavesTheKeyringAtTheNextSave)
{
    const QString kept = host(7);
    const QString removed = host(8);
    Workspace w(m_dir.path());
    w.load();
    ASSERT_GE(AddOrUpdateHost(w.hosts(), THostInfo{kept, QStringLiteral("admin"), kPassword}), 0);
    ASSERT_GE(AddOrUpdateHost(w.hosts(), THostInfo{removed, QStringLiteral("admin"), kPassword + u'2'}), 0);
    ASSERT_EQ(w.setPasswordKeyring(true), QString());
    ASSERT_TRUE(w.save().isEmpty());
    ASSERT_TRUE(PasswordVault::ReadPassword(removed).password == kPassword + u'2');
    // findItem gives the removed device's row, and deleteRows reports one row removed.
    ASSERT_EQ(w.hosts().deleteRows({w.hosts().findItem(removed, 0)}), 1);
    // This save removes keyring entries whose device is no longer in the list.
    ASSERT_TRUE(w.save().isEmpty());
    EXPECT_TRUE(PasswordVault::ReadPassword(removed).password.isEmpty()) << "the removed device's password stayed";
    EXPECT_TRUE(PasswordVault::ReadPassword(kept).password == kPassword);
}

TEST_F(Keyring, TheBackgroundSaveWritesAFileWithoutPasswordsOnceTheKeyringHoldsThem)
{
    // The window's saves run on a thread of their own; the keyring is asked when the snapshot is
    // taken, on the window's thread.
    const QString device = host(6);
    Workspace w(m_dir.path());
    w.load();
    ASSERT_GE(AddOrUpdateHost(w.hosts(), THostInfo{device, QStringLiteral("admin"), kPassword}), 0);
    w.options().passwordKeyring = true;
    // The option flag is set directly rather than through setPasswordKeyring. The snapshot is
    // taken on the test's own thread, and the read below shows that taking it already put the
    // password in the keyring.
    const StateSnapshot s = w.snapshot({false, false, false, false, true});
    EXPECT_TRUE(PasswordVault::ReadPassword(device).password == kPassword);
    QStringList errors;
    // WriteSnapshot runs on a separate thread and works from the snapshot alone. The last test
    // shows that a keyring call from such a thread fails.
    std::thread saver([&] { errors = Workspace::WriteSnapshot(s); });
    saver.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(values(settingsLines(w), QStringLiteral("password")) == QStringList{QString()});
}

TEST_F(Keyring, OnlyTheApplicationsThreadMayAskTheKeyring)
{
    PasswordVault::Result r;
    // From a thread other than the application's, ReadPassword returns not ok and gives an error
    // message.
    std::thread other([&] { r = PasswordVault::ReadPassword(host(7)); });
    other.join();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

}  // namespace
