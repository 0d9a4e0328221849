/*
 * Checks how the settings file is read and written. LoadSettings turns a plain or sealed
 * (encrypted) INI text into a SettingsLoad holding options, devices, a damaged flag and a notice;
 * SaveSettings writes options and an AccessListModel of hosts back sealed. The tests write plain
 * lines with WriteTextFile or seal them with EncryptStrings, then look inside saved files through
 * helpers such as openSealed, readBytes and IniStore. Loading a damaged file writes nothing; only
 * Workspace::keepUnreadableNow copies it aside. Several option keys are written only once they
 * differ from their default, so older files keep their shape.
 */
#include "storage/SettingsFile.h"

#include "TestFiles.h"
#include "common/SealedFile.h"
#include "lists/AccessListModel.h"
#include "storage/IniStore.h"
#include "storage/KeptCopies.h"
#include "storage/TextFile.h"
#include "storage/UBase64.h"
#include "storage/UCryptFile.h"
#include "storage/UTools.h"
#include "storage/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace filestest;

namespace {

// The lines of a sealed settings file, opened under the program's own key.
class SettingsFile : public ::testing::Test
{
protected:
    // Every file lives in the fixture's own temporary folder, which QTemporaryDir removes with the
    // fixture; KOVA_List.ini is the default name.
    QString path(const QString& name = QStringLiteral("KOVA_List.ini")) const { return m_dir.filePath(name); }
    // Writes the lines unsealed to the default path and returns it. EXPECT_TRUE is used because
    // ASSERT cannot return from a non-void function.
    QString plain(const QStringList& lines) const
    {
        const QString p = path();
        EXPECT_TRUE(WriteTextFile(p, lines, nullptr));
        return p;
    }
    // Sorted by name, so copies sharing the KOVA_List.ini prefix sort after the original.
    QStringList filesInDir() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }
    QTemporaryDir m_dir;
};

TEST_F(SettingsFile, NoFileGivesTheDefaults)
{
    // A missing file is the first-run case: it loads as success with defaults, not as damage.
    const SettingsLoad s = LoadSettings(path());
    EXPECT_TRUE(s.result.ok);
    EXPECT_EQ(s.options.delimiter, u';');
    EXPECT_EQ(s.options.quoteChar, u'"');
    EXPECT_TRUE(s.options.uppercase && s.options.uppercase2 && s.options.always);
    EXPECT_TRUE(s.hosts.empty());
    EXPECT_TRUE(s.notice.isEmpty());
}

TEST_F(SettingsFile, OptionValuesAndTheirFallbacks)
{
    // Values are character codes, given in decimal, '0x' hex or '$' hex. Zero, negative, empty or
    // non-numeric values fall back to ';' and '"'. '0' turns uppercase off while '-3' and 'no'
    // leave it on, and key names match in any letter case. Example: delimiter=0x2C gives ',' and
    // quotechar=$27 gives an apostrophe.
    struct Case {
        const char* name;
        QStringList options;
        QChar delimiter;
        QChar quote;
        bool uppercase;
    } cases[] = {
        {"zero", {"delimiter=0", "quotechar=0"}, u';', u'"', true},
        {"negative", {"delimiter=-5", "quotechar=-1"}, u';', u'"', true},
        {"not a number", {"delimiter=semi", "quotechar=", "uppercase=no"}, u';', u'"', true},
        {"hexadecimal", {"delimiter=0x2C", "quotechar=$27", "uppercase=0"}, u',', u'\'', false},
        {"tab, any number checks", {"delimiter=9", "uppercase=-3"}, u'\t', u'"', true},
        {"other letter case", {"DELIMITER=32", "QuoteChar=39", "UpperCase=0"}, u' ', u'\'', false},
    };
    for (const Case& c : cases) {
        QStringList lines{"[OPTIONS]"};
        lines += c.options;
        const SettingsLoad s = LoadSettings(plain(lines));
        EXPECT_TRUE(s.result.ok) << c.name;
        EXPECT_EQ(s.options.delimiter, c.delimiter) << c.name;
        EXPECT_EQ(s.options.quoteChar, c.quote) << c.name;
        EXPECT_EQ(s.options.uppercase, c.uppercase) << c.name;
        EXPECT_TRUE(s.options.uppercase2 && s.options.always) << c.name;
    }
}

TEST_F(SettingsFile, DeviceSectionsNeedAllThreeValues)
{
    const SettingsLoad s = LoadSettings(plain({
        "[options]", "nrof_hosts=5", "uppercase2=0", "always=0", "[device_1]", "hostname=10.0.0.1", "username=admin",
        "password= se=cret ", "[device_2]", "hostname=10.0.0.2", "username=admin",
        "password=",  // empty password: dropped
        "[Device_3]", "HostName=CAM", "UserName=u3", "Password=p3",
        // device_4 missing although counted
        "[device_5]", "hostname=cam", "username=u5", "password=p5", "[device_6]", "hostname=beyond", "username=u6",
        "password=p6",  // beyond nrof_hosts
    }));
    ASSERT_TRUE(s.result.ok);
    EXPECT_FALSE(s.options.uppercase2);
    EXPECT_FALSE(s.options.always);
    // device_1, Device_3 and device_5 remain. A counted but absent section is skipped without
    // ending the scan, and section and key names match in any letter case.
    ASSERT_EQ(s.hosts.size(), 3u);
    // ' se=cret ' comes back trimmed as 'se=cret': only the first '=' splits key from value.
    EXPECT_EQ(s.hosts[0].password, "se=cret");
    EXPECT_EQ(s.hosts[1].hostname, "CAM");
    EXPECT_EQ(s.hosts[2].username, "u5");

    // The device list merges host names that differ only in letter case; the later one wins.
    AccessListModel hosts(AccessListModel::Kind::Host);
    for (const THostInfo& h : s.hosts)
        AddOrUpdateHost(hosts, h);
    // CAM (device_3) and cam (device_5) merge into one row. That row keeps the spelling 'CAM' but
    // takes u5 and p5 from the later entry.
    ASSERT_EQ(hosts.count(), 2);
    EXPECT_EQ(hosts.cell(1, 0), "CAM");
    EXPECT_EQ(hosts.cell(1, 1), "u5");
    EXPECT_EQ(hosts.cell(1, 2), "p5");
}

TEST_F(SettingsFile, PlainFileBecomesSealedAtSave)
{
    const QString p = plain({"[options]", "delimiter=44", "quotechar=39", "uppercase=0", "custom=kept", "nrof_hosts=1",
        "[device_1]", "hostname=cam1", "username=admin", "password=pw1", "[device_9]", "hostname=old"});
    SettingsLoad s = LoadSettings(p);
    ASSERT_TRUE(s.result.ok);
    AccessListModel hosts(AccessListModel::Kind::Host);
    for (const THostInfo& h : s.hosts)
        AddOrUpdateHost(hosts, h);
    ASSERT_TRUE(SaveSettings(p, s.options, hosts).ok);

    const QByteArray bytes = readBytes(p);
    // Sealing covers the whole text, so neither the password nor the host name appears in the
    // bytes on disk.
    EXPECT_FALSE(bytes.contains("pw1"));
    EXPECT_FALSE(bytes.contains("cam1"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
#ifndef _WIN32  // POSIX modes; on Windows the state is private by lying in the user's own AppData
    // 0600 means owner read and write only.
    EXPECT_EQ(modeOf(p), 0600u);
#endif
    // The first save keeps the plain file's unknown key custom=kept and the uncounted [device_9]
    // section. It adds uppercase2 and always after the existing keys, and ends each section with
    // an empty line.
    EXPECT_EQ(openSealed(p),
        (QStringList{"[options]", "delimiter=44", "quotechar=39", "uppercase=0", "custom=kept", "nrof_hosts=1",
            "uppercase2=1", "always=1", "", "[device_1]", "hostname=cam1", "username=admin", "password=pw1", "",
            "[device_9]", "hostname=old", ""}));

    const SettingsLoad again = LoadSettings(p);
    EXPECT_TRUE(again.result.ok);
    EXPECT_TRUE(again.notice.isEmpty());
    EXPECT_EQ(again.options.delimiter, u',');
    EXPECT_EQ(again.options.quoteChar, u'\'');
    EXPECT_FALSE(again.options.uppercase);
    ASSERT_EQ(again.hosts.size(), 1u);
    EXPECT_EQ(again.hosts[0].password, "pw1");

    // A sealed file contributes nothing to the next save: keys of the plain file are gone.
    ASSERT_TRUE(SaveSettings(p, again.options, hosts).ok);
    // The second save writes a fixed set of keys in a fixed order: custom and device_9 are gone,
    // and nrof_hosts moves after always.
    EXPECT_EQ(openSealed(p),
        (QStringList{"[options]", "delimiter=44", "quotechar=39", "uppercase=0", "uppercase2=1", "always=1",
            "nrof_hosts=1", "", "[device_1]", "hostname=cam1", "username=admin", "password=pw1", ""}));
}

TEST_F(SettingsFile, DeviceListRoundTripWithPasswords)
{
    AccessListModel hosts(AccessListModel::Kind::Host);
    // The values include ';', '"', '=', a bracketed text that looks like a section header, and
    // characters outside Windows-1252; all must survive the sealed round trip.
    const THostInfo devices[] = {
        {"192.168.1.10", "admin", "p@ss;w\"ord=1"},
        {"cam-gate.local:8080", QString::fromUtf16(u"\u00E9va"), QString::fromUtf16(u"jelsz\u00F3 \u20AC")},
        {"10.0.0.3", "op", "[not a section]"},
        {"10.0.0.4", "op", QString::fromUtf16(u"\u0151r \u4E2D")},  // outside Windows-1252
    };
    for (const THostInfo& h : devices)
        AddOrUpdateHost(hosts, h);
    TOptions options;
    options.delimiter = u'\t';
    options.always = false;
    ASSERT_TRUE(SaveSettings(path(), options, hosts).ok);

    const SettingsLoad s = LoadSettings(path());
    ASSERT_TRUE(s.result.ok);
    EXPECT_EQ(s.options.delimiter, u'\t');
    EXPECT_FALSE(s.options.always);
    ASSERT_EQ(s.hosts.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.hosts[i].hostname, devices[i].hostname);
        EXPECT_EQ(s.hosts[i].username, devices[i].username);
        // Compared with == inside EXPECT_TRUE, so a failure prints the index but never the
        // passwords.
        EXPECT_TRUE(s.hosts[i].password == devices[i].password) << "password " << i << " differs";
    }
}

TEST_F(SettingsFile, TrustedCertificatesAndTheAuthorityFileGoWithTheirDevices)
{
    AccessListModel hosts(AccessListModel::Kind::Host);
    AddOrUpdateHost(hosts, {"https://10.0.0.1", "admin", "pw1"});
    AddOrUpdateHost(hosts, {"10.0.0.2", "admin", "pw2"});
    AddOrUpdateHost(hosts, {"https://10.0.0.3", "admin", "pw3"});
    // 31 'AB:' plus a final 'AB' make 32 colon-separated hex pairs, the shape of a SHA-256
    // fingerprint.
    const QString first = QString(QStringLiteral("AB:")).repeated(31) + QStringLiteral("AB");
    const QString third = QString(QStringLiteral("CD:")).repeated(31) + QStringLiteral("CD");
    TOptions options;
    options.caFile = QStringLiteral("/etc/kova/site-ca.pem");
    // Trust is looked up ignoring the host's letter case; a removed device's is not written.
    SetTrustedCertificate(options, QStringLiteral("HTTPS://10.0.0.1"), first);
    SetTrustedCertificate(options, QStringLiteral("https://10.0.0.3"), third);
    SetTrustedCertificate(options, QStringLiteral("https://10.0.0.9"), third);
    ASSERT_TRUE(SaveSettings(path(), options, hosts).ok);

    // An older reader sees the three keys it knows in each section, the new one beside them.
    const IniStore store(openSealed(path()));
    // The fingerprint is stored as certificate_sha256 inside the device's own section. device_2,
    // never trusted, gets no key, and trust adds no section of its own.
    EXPECT_EQ(store.readString(QStringLiteral("device_1"), QStringLiteral("certificate_sha256")), first);
    EXPECT_FALSE(store.value(QStringLiteral("device_2"), QStringLiteral("certificate_sha256")).has_value());
    EXPECT_EQ(store.readString(QStringLiteral("device_3"), QStringLiteral("password")), QStringLiteral("pw3"));
    EXPECT_EQ(store.sectionNames().filter(QStringLiteral("device_")).size(), 3);

    const SettingsLoad s = LoadSettings(path());
    ASSERT_EQ(s.hosts.size(), 3u);
    // Loading puts the fingerprint back both on the host and in the options' trust table.
    EXPECT_EQ(s.hosts[0].certificate, first);
    EXPECT_TRUE(s.hosts[1].certificate.isEmpty());
    EXPECT_EQ(TrustedCertificate(s.options, QStringLiteral("https://10.0.0.3")), third);
    EXPECT_TRUE(TrustedCertificate(s.options, QStringLiteral("https://10.0.0.9")).isEmpty());
    EXPECT_EQ(s.options.caFile, options.caFile);

    // Trusting none takes the key's value away.
    TOptions again = s.options;
    SetTrustedCertificate(again, QStringLiteral("https://10.0.0.1"), QString());
    ASSERT_TRUE(SaveSettings(path(), again, hosts).ok);
    EXPECT_TRUE(LoadSettings(path()).hosts[0].certificate.isEmpty());
}

TEST_F(SettingsFile, EmptyDeviceListWritesNoDeviceSection)
{
    AccessListModel hosts(AccessListModel::Kind::Host);
    ASSERT_TRUE(SaveSettings(path(), TOptions{}, hosts).ok);
    // An empty host model still writes the options section with each default as a character code,
    // nrof_hosts=0 and the closing empty line.
    EXPECT_EQ(openSealed(path()),
        (QStringList{"[options]", "delimiter=59", "quotechar=34", "uppercase=1", "uppercase2=1", "always=1",
            "nrof_hosts=0", ""}));
}

TEST_F(SettingsFile, SealedFileThatDoesNotOpenIsKeptAside)
{
    // Written under another passphrase.
    QStringList lines{
        "[options]", "delimiter=44", "nrof_hosts=1", "[device_1]", "hostname=h", "username=u", "password=secret"};
    TAESKey other{};
    other.fill(0x5A);
    EncryptStrings(lines, other);
    ASSERT_TRUE(WriteTextFile(path(), lines, nullptr));
    const QByteArray original = readBytes(path());

    // A file that does not open under the program's key loads as success with damaged set,
    // defaults and no hosts. Its notice must not echo any of the sealed content.
    const SettingsLoad s = LoadSettings(path());
    EXPECT_TRUE(s.result.ok);
    EXPECT_TRUE(s.damaged);
    EXPECT_EQ(s.options.delimiter, u';');
    EXPECT_TRUE(s.hosts.empty());
    EXPECT_FALSE(s.notice.isEmpty());
    EXPECT_FALSE(s.notice.contains("secret"));
    // Reading writes nothing; the writer keeps the file aside before its first save.
    ASSERT_EQ(filesInDir().size(), 1);
    Workspace writer(QFileInfo(path()).absolutePath());
    writer.load();
    const QStringList keptMessages = writer.keepUnreadableNow();
    const QStringList files = filesInDir();
    // Exactly one copy is added. Its message names it, and it is byte-identical to the original
    // and owner-only.
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[1].startsWith("KOVA_List.ini.unreadable-")) << files[1].toStdString();
    ASSERT_EQ(keptMessages.size(), 1);
    EXPECT_TRUE(keptMessages[0].contains(files[1]));
    EXPECT_EQ(readBytes(path(files[1])), original);
#ifndef _WIN32  // POSIX modes; on Windows the state is private by lying in the user's own AppData
    EXPECT_EQ(modeOf(path(files[1])), 0600u);
#endif

    // The save at exit replaces the original only; the copy stays.
    AccessListModel hosts(AccessListModel::Kind::Host);
    ASSERT_TRUE(SaveSettings(path(), s.options, hosts).ok);
    EXPECT_EQ(readBytes(path(files[1])), original);
    EXPECT_NE(readBytes(path()), original);
}

TEST(SettingsText, WhatOpensToASettingsTextAndWhatIsDamaged)
{
    struct Case {
        const char* name;
        QStringList lines;
        bool damaged;
    };
    // SettingsTextDamage returns an empty string for acceptable text: blank lines, '; ' notes and
    // blanks around lines are allowed. A key before the first section, a line without '=' inside a
    // section, or text with no section at all counts as damage.
    const Case cases[] = {
        {"sections and settings", {"[options]", "delimiter=59", "", "; a note", "[device_1]", "hostname=a"}, false},
        {"blanks around", {"  [options]  ", "\tdelimiter = 59 "}, false},
        {"a setting before the first section", {"delimiter=59", "[options]", "quotechar=34"}, true},
        {"a setting before a blank and the section", {"", "nrof_hosts=2", "[options]"}, true},
        {"a line that is no setting", {"[options]", "delimiter"}, true},
        {"no section at all", {"delimiter=59"}, true},
        {"nothing but notes", {"; only", ""}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!SettingsTextDamage(c.lines).isEmpty(), c.damaged) << c.name;
}

TEST_F(SettingsFile, ASealedTextWithASettingBeforeItsFirstSectionIsDamaged)
{
    QStringList lines{
        "nrof_hosts=1", "[options]", "delimiter=44", "[device_1]", "hostname=h", "username=u", "password=secret"};
    // The key derived from SettingsPassphrase is the one LoadSettings opens with, so the file
    // decrypts and only its layout is at fault.
    TAESKey key{};
    DeriveFileKey(SettingsPassphrase(), key);
    EncryptStrings(lines, key);
    ASSERT_TRUE(WriteTextFile(path(), lines, nullptr));
    const SettingsLoad s = LoadSettings(path());
    EXPECT_TRUE(s.damaged);
    EXPECT_FALSE(s.notice.isEmpty());
    EXPECT_FALSE(s.notice.contains("secret"));
    // The same text without the stray line opens cleanly.
    lines = QStringList{
        "[options]", "delimiter=44", "nrof_hosts=1", "[device_1]", "hostname=h", "username=u", "password=secret"};
    EncryptStrings(lines, key);
    ASSERT_TRUE(WriteTextFile(path(), lines, nullptr));
    EXPECT_FALSE(LoadSettings(path()).damaged);
}

TEST_F(SettingsFile, PlainFileWithEncryptInItsFirstLineIsTakenForSealed)
{
    // The first line holds the word 'encrypted', so the plain file is taken as sealed, fails to
    // open and loads as damaged with defaults; no copy is made.
    const SettingsLoad s = LoadSettings(plain({"; not encrypted at all", "[options]", "delimiter=44"}));
    EXPECT_EQ(s.options.delimiter, u';');
    EXPECT_FALSE(s.notice.isEmpty());
    EXPECT_TRUE(s.damaged);
    EXPECT_EQ(filesInDir().size(), 1);
}

#ifndef _WIN32  // a file size limit the system enforces: Linux only
TEST_F(SettingsFile, FailedSaveLeavesTheOldFileWhole)
{
    AccessListModel hosts(AccessListModel::Kind::Host);
    for (int i = 0; i < 50; ++i)
        AddOrUpdateHost(hosts, THostInfo{QStringLiteral("cam%1").arg(i), "admin", "pw"});
    const QString p = plain({"[options]", "delimiter=44"});
    const QByteArray before = readBytes(p);
    FileResult r;
    {
        // FileSizeLimit caps the size of files the process may write while it lives. The braces
        // end the limit before the checks below read the file.
        FileSizeLimit limit(40);
        r = SaveSettings(p, TOptions{}, hosts);
    }
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(readBytes(p), before);
    // No temporary file is left behind; the folder holds only the original.
    EXPECT_EQ(filesInDir(), QStringList{"KOVA_List.ini"});

    // Something at the path that cannot be read as a file is not replaced either.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("dir.ini"));
    EXPECT_FALSE(SaveSettings(path("dir.ini"), TOptions{}, hosts).ok);
    // Unlike a missing file, a directory at the path makes loading fail rather than give defaults.
    EXPECT_FALSE(LoadSettings(path("dir.ini")).result.ok);
    EXPECT_TRUE(QFileInfo(path("dir.ini")).isDir());
}
#endif

TEST_F(SettingsFile, ContinuePastErrorsIsWrittenOnlyOnceSwitchedOn)
{
    const QString p = path();
    AccessListModel hosts(AccessListModel::Kind::Host);
    TOptions options;
    ASSERT_TRUE(SaveSettings(p, options, hosts).ok);
    EXPECT_FALSE(LoadSettings(p).options.continuePastErrors);
    options.continuePastErrors = true;
    ASSERT_TRUE(SaveSettings(p, options, hosts).ok);
    EXPECT_TRUE(LoadSettings(p).options.continuePastErrors);
    options.continuePastErrors = false;
    ASSERT_TRUE(SaveSettings(p, options, hosts).ok);
    EXPECT_FALSE(LoadSettings(p).options.continuePastErrors);
}

TEST_F(SettingsFile, TheImportsFirstLineIsWrittenOnlyOnceChangedAndReadWithinItsRange)
{
    const QString p = path();
    AccessListModel hosts(AccessListModel::Kind::Host);
    TOptions options;
    EXPECT_EQ(options.importFirstLine, 1);
    ASSERT_TRUE(SaveSettings(p, options, hosts).ok);
    // A file that never had it stays as it always was.
    EXPECT_FALSE(openSealed(p).join(u'\n').contains(QStringLiteral("import_first_line")));
    options.importFirstLine = 2;
    ASSERT_TRUE(SaveSettings(p, options, hosts).ok);
    EXPECT_EQ(LoadSettings(p).options.importFirstLine, 2);
    options.importFirstLine = 1;
    ASSERT_TRUE(SaveSettings(p, options, hosts).ok);
    EXPECT_EQ(LoadSettings(p).options.importFirstLine, 1);

    const struct {
        const char* value;
        int read;
    } cases[] = {{"7", 7}, {"0", 1}, {"-4", 1}, {"x", 1}, {"999999", 999999}, {"1000000", 999999}};
    for (const auto& c : cases) {
        const SettingsLoad s = LoadSettings(plain({"[OPTIONS]", QStringLiteral("import_first_line=%1").arg(c.value)}));
        EXPECT_EQ(s.options.importFirstLine, c.read) << c.value;
    }
}

TEST_F(SettingsFile, SendSafetyOptionsAreOnAndWrittenOnlyOnceSwitchedOff)
{
    const QString p = path();
    AccessListModel hosts(AccessListModel::Kind::Host);
    TOptions options;
    EXPECT_TRUE(options.checkAfterSend);
    EXPECT_TRUE(options.keepCameraLists);
    ASSERT_TRUE(SaveSettings(p, options, hosts).ok);
    // At their defaults, with both on, neither key appears in the sealed text.
    const QStringList untouched = openSealed(p);
    EXPECT_FALSE(untouched.join(u'\n').contains(QStringLiteral("check_after_send")));
    EXPECT_FALSE(untouched.join(u'\n').contains(QStringLiteral("keep_camera_lists")));
    EXPECT_TRUE(LoadSettings(p).options.checkAfterSend);
    EXPECT_TRUE(LoadSettings(p).options.keepCameraLists);

    options.checkAfterSend = false;
    ASSERT_TRUE(SaveSettings(p, options, hosts).ok);
    SettingsLoad load = LoadSettings(p);
    EXPECT_FALSE(load.options.checkAfterSend);
    EXPECT_TRUE(load.options.keepCameraLists);
    // Switching one off writes only that key; the other, still at its default, stays absent.
    EXPECT_FALSE(openSealed(p).join(u'\n').contains(QStringLiteral("keep_camera_lists")));

    options.keepCameraLists = false;
    ASSERT_TRUE(SaveSettings(p, options, hosts).ok);
    EXPECT_FALSE(LoadSettings(p).options.keepCameraLists);
    // Switched on again, they read as on.
    options.checkAfterSend = true;
    options.keepCameraLists = true;
    ASSERT_TRUE(SaveSettings(p, options, hosts).ok);
    load = LoadSettings(p);
    EXPECT_TRUE(load.options.checkAfterSend);
    EXPECT_TRUE(load.options.keepCameraLists);
}

}  // namespace

namespace {

THostInfo device(const char* host, const char* user, const char* password)
{
    // The fields are hostname, username and password in that order, as the checks below confirm.
    return THostInfo{QString::fromLatin1(host), QString::fromLatin1(user), QString::fromLatin1(password)};
}

TEST_F(SettingsFile, DamageInTheMiddleKeepsTheDevicesOnBothSidesOfIt)
{
    // The second device has long values, so its section spans several 16-byte blocks of the opened
    // text.
    const std::vector<THostInfo> devices{
        device("first-camera.example.org", "admin", "pw-one"),
        device("second-camera-with-a-long-name.example.org", "operator-of-the-second-camera", "pw-two-long-enough"),
        device("third-camera.example.org", "admin3", "pw-three"),
    };
    AccessListModel hosts(AccessListModel::Kind::Host);
    for (const THostInfo& d : devices)
        AddOrUpdateHost(hosts, d);
    ASSERT_TRUE(SaveSettings(path(), TOptions{}, hosts).ok);

    // Where the second device's lines lie in the opened text.
    const QByteArray text = openSealed(path()).join(QStringLiteral("\r\n")).toLatin1();
    const qsizetype second = text.indexOf("[device_2]");
    const qsizetype third = text.indexOf("[device_3]");
    ASSERT_GT(second, 0);
    // block is the 16-byte block after the one holding '[device_2]'. E.g. an offset of 200 gives
    // block 200/16+1 = 13, bytes 208..223, and the check below then needs [device_3] at 240 or
    // later.
    const qsizetype block = second / 16 + 1;
    // The changed block and the next one (which a changed block spoils too) lie inside device 2.
    ASSERT_LE((block + 2) * 16, third);

    const QStringList sealed = ReadTextFile(path()).lines;
    // The sealed file is a header line followed by Base64 text. Everything after the header is
    // joined and decoded into cipher bytes, then written back as one re-encoded line.
    const QByteArray cipher = DecodeBase64(sealed.mid(1).join(QString()).toLatin1());
    bool damaged = false;
    // Tries XOR values 1..255 on one byte until the file both reads as damaged and opens to a text
    // that no longer reaches [device_3].
    for (int delta = 1; delta < 256 && !damaged; ++delta) {
        QByteArray changed = cipher;
        changed[block * 16 + 5] = char(changed[block * 16 + 5] ^ delta);
        ASSERT_TRUE(WriteTextFile(path(), {sealed.first(), QString::fromLatin1(EncodeBase64(changed))}, nullptr));
        // A zero among the garbled bytes, as found in the field: the text read up to it alone
        // would end before the third device.
        damaged = LoadSettings(path()).damaged && !openSealed(path()).contains(QStringLiteral("[device_3]"));
    }
    ASSERT_TRUE(damaged);

    const SettingsLoad s = LoadSettings(path());
    ASSERT_EQ(s.hosts.size(), 2u);
    // Devices 1 and 3, on both sides of the damage, survive with every value; device 2 is dropped.
    for (const auto& [got, want] : {std::pair{s.hosts[0], devices[0]}, std::pair{s.hosts[1], devices[2]}}) {
        EXPECT_EQ(got.hostname, want.hostname);
        EXPECT_EQ(got.username, want.username);
        EXPECT_TRUE(got.password == want.password) << want.hostname.toStdString();
    }
    EXPECT_TRUE(s.notice.contains("2 devices were kept")) << s.notice.toStdString();
    EXPECT_TRUE(s.notice.contains("unreadable lines were skipped")) << s.notice.toStdString();
    // Every password begins with 'pw-', so this check covers them all.
    EXPECT_FALSE(s.notice.contains("pw-")) << s.notice.toStdString();
}

TEST_F(SettingsFile, KeptCopiesLoseChangedAndRemovedPasswords)
{
    // Keeping copies is on for this folder, so each save that changes the file keeps its previous
    // version.
    KeepPreviousVersionsIn(m_dir.path());
    auto save = [this](const std::vector<THostInfo>& devices) {
        AccessListModel hosts(AccessListModel::Kind::Host);
        for (const THostInfo& d : devices)
            AddOrUpdateHost(hosts, d);
        ASSERT_TRUE(SaveSettings(path(), TOptions{}, hosts).ok);
    };
    // Collects the non-empty password values of every kept copy, in the order KeptVersions lists
    // them.
    auto keptPasswords = [this] {
        QStringList out;
        for (const QString& kept : KeptVersions(path()))
            for (const QString& line : openSealed(kept))
                if (line.startsWith("password=") && line.size() > 9)
                    out.append(line.mid(9));
        return out;
    };
    save({device("cam1", "admin", "old-one"), device("cam2", "admin", "two")});
    save({device("cam1", "admin", "old-one"), device("cam2", "admin", "two"), device("cam3", "admin", "three")});
    // The first save had no predecessor, so the only copy is the first version, with old-one and
    // two.
    ASSERT_EQ(KeptVersions(path()).size(), 1);
    EXPECT_EQ(keptPasswords(), QStringList({"old-one", "two"}));

    // A changed password: no kept copy holds the old one, the others stay.
    save({device("cam1", "admin", "new-one"), device("cam2", "admin", "two"), device("cam3", "admin", "three")});
    ASSERT_EQ(KeptVersions(path()).size(), 2);
    // The first copy now shows only 'two', since old-one was changed, and the new copy shows two
    // and three; together that is two, two, three.
    EXPECT_EQ(keptPasswords(), QStringList({"two", "two", "three"}));
#ifndef _WIN32  // POSIX modes; on Windows the state is private by lying in the user's own AppData
    for (const QString& kept : KeptVersions(path()))
        EXPECT_EQ(modeOf(kept), 0600u);
#endif

    // A removed device: its password is gone from every kept copy.
    save({device("cam1", "admin", "new-one"), device("cam3", "admin", "three")});
    // After cam2 is removed, 'two' is gone from every copy, while the newest copy, taken from the
    // previous version, holds new-one.
    EXPECT_FALSE(keptPasswords().contains("two")) << keptPasswords().join(' ').toStdString();
    EXPECT_TRUE(keptPasswords().contains("new-one"));
}

}  // namespace
