/*
 * Tests the storage helpers: the file key made from a base64 passphrase, hex text parsed into a
 * byte span of fixed size, the per-user application folder under XDG_CONFIG_HOME, and the switch
 * that keeps secrets out of core dumps. Small helpers turn a key into hex text and raw bytes into
 * the base64 passphrase that DeriveFileKey takes, so the RFC 1321 digests can be compared as they
 * are printed. The folder tests point XDG_CONFIG_HOME at a temporary directory for each test and
 * restore it afterwards. The core-dump test runs in a forked child.
 */
#include "storage/UTools.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Lower-case hex of every key byte, the form QByteArray::toHex produces, so a key compares
// directly with the digest literals.
QByteArray keyHex(const TAESKey& key)
{
    return QByteArray(reinterpret_cast<const char*>(key.data()), int(key.size())).toHex();
}

// Wraps the out-parameter call so that a derived key can be used inside one expression.
TAESKey derive(const QString& passphrase)
{
    TAESKey key{};
    DeriveFileKey(passphrase, key);
    return key;
}

// Raw bytes as the base64 text a passphrase is given in; deriving from it should give the MD5 of
// the bytes before encoding.
QString base64Of(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// One RFC 1321 test vector: the message and its digest in lower-case hex.
struct Md5Case {
    const char* message;
    const char* digest;
};

// RFC 1321, appendix A.5.
const Md5Case kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"1234567890123456789012345678901234567890"
     "1234567890123456789012345678901234567890",
        "57edf4a22be3c955ac49da2e2107b67a"},
};

// Each message is base64-encoded before it is derived from, so a match shows that the key is
// hashed from the decoded bytes, not the passphrase text; the empty message gives an empty
// passphrase and the digest of no bytes.
TEST(FileKey, KeyIsTheMd5OfTheDecodedPassphrase)
{
    for (const auto& c : kRfc1321) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(keyHex(derive(base64Of(c.message))), QByteArray(c.digest));
    }
}

TEST(FileKey, DefaultPassphraseGivesTheKnownKey)
{
    // The default build setting; the digest was cross-checked with openssl md5.
    EXPECT_EQ(SettingsPassphrase().size(), 12);
    EXPECT_EQ(keyHex(derive(SettingsPassphrase())), QByteArray("360262a55b607e91b09596104ca5771f"));
    EXPECT_EQ(derive(SettingsPassphrase()), derive(SettingsPassphrase()));  // no salt
}

TEST(FileKey, BytesFromOneTwentyEightAreHashedAsQuestionMarks)
{
    const QByteArray decoded("ab\xE9\x80"
                             "c");
    EXPECT_EQ(keyHex(derive(base64Of(decoded))), QByteArray("21228ea3189428930be77506d9773d01"));  // md5("ab??c")
    EXPECT_EQ(derive(base64Of(decoded)), derive(base64Of("ab??c")));
}

TEST(FileKey, InvalidPassphraseStillYieldsAKey)
{
    // Nothing decodes from it, so the key is the digest of no bytes.
    EXPECT_EQ(keyHex(derive(QStringLiteral("!!!"))), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
}

// Hex input text and the exact bytes HexToBytes is expected to write for it.
struct HexCase {
    const char* text;
    std::vector<std::uint8_t> bytes;
};

// Traced cases: "ABC" pairs as AB and then the lone C as 0C; spaces and lower-case "0x" are
// dropped before pairing; a pair holding a non-hex character, as in "zz12" or "1G", still takes
// one byte and yields 00.
const HexCase kHex[] = {
    {"0A1B2c", {0x0A, 0x1B, 0x2C}}, {"0x0A0x1B0x2c", {0x0A, 0x1B, 0x2C}}, {"0a 1b 2C", {0x0A, 0x1B, 0x2C}},
    {" 0x0a  0x1B 2c ", {0x0A, 0x1B, 0x2C}}, {"ABC", {0xAB, 0x0C}}, {"F", {0x0F}},
    {"0X12", {0x00, 0x12}},  // a capital X is not removed: "0X" is a pair, not hexadecimal
    {"zz12", {0x00, 0x12}}, {"1G", {0x00}}, {"g", {0x00}}, {"-1", {0x00}},
    {"00xx", {0x00}},  // one pass: "0" + "x" remain after removing the "0x"
};

// The destination starts as 0xEE and the count as -1, so both a missing write and a write past the
// count would show; eight bytes leave room beyond the longest expected result of three, so
// dest[count] stays inside the array.
TEST(FileKey, HexToBytesRemovalRulesAndOddDigits)
{
    for (const auto& c : kHex) {
        SCOPED_TRACE(c.text);
        std::array<std::uint8_t, 8> dest;
        dest.fill(0xEE);
        int count = -1;
        HexToBytes(QString::fromLatin1(c.text), dest, count);
        ASSERT_EQ(count, int(c.bytes.size()));
        EXPECT_EQ(std::vector<std::uint8_t>(dest.begin(), dest.begin() + count), c.bytes);
        EXPECT_EQ(dest[std::size_t(count)], 0xEE);  // nothing written past the count
    }
}

// Empty text, and text that is only spaces and "0x" prefixes, both set the count to 0 and change
// no destination byte.
TEST(FileKey, HexToBytesEmptyTextLeavesDestinationAlone)
{
    std::array<std::uint8_t, 4> dest{1, 2, 3, 4};
    int count = -1;
    HexToBytes(QString(), dest, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(dest, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    HexToBytes(QStringLiteral(" 0x 0x"), dest, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(dest, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
}

// The span covers three of the four bytes: five pairs of input stop after three, and the fourth
// byte, outside the span, keeps 0xEE.
TEST(FileKey, HexToBytesStopsWhenTheDestinationIsFull)
{
    std::array<std::uint8_t, 4> storage{0, 0, 0, 0xEE};
    int count = -1;
    HexToBytes(QStringLiteral("0102030405"), std::span<std::uint8_t>(storage.data(), 3), count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(storage, (std::array<std::uint8_t, 4>{1, 2, 3, 0xEE}));
}

// Points XDG_CONFIG_HOME at a fresh temporary directory so GetAppDataFolder resolves inside it,
// and puts the earlier value, or its absence, back afterwards so later tests see the environment
// unchanged.
class AppDataFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Whether the variable was set is kept apart from its value, because a variable set to
        // empty and one never set are restored differently.
        m_hadOld = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        m_old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    }
    void TearDown() override
    {
        if (m_hadOld)
            qputenv("XDG_CONFIG_HOME", m_old);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    QTemporaryDir m_dir;
    bool m_hadOld = false;
    QByteArray m_old;
};

// The expected path is the configuration home plus "/TAVIR/KOVA_List/" with a trailing separator;
// with the last argument false nothing is created, with true both the TAVIR folder and the
// KOVA_List folder inside it must exist.
TEST_F(AppDataFolder, PathEndsWithASeparatorAndIsMadeOnlyOnRequest)
{
    const QString expected = m_dir.path() + QStringLiteral("/TAVIR/KOVA_List/");
    EXPECT_EQ(GetAppDataFolder(QStringLiteral("TAVIR"), QStringLiteral("KOVA_List"), false), expected);
    EXPECT_FALSE(QFileInfo::exists(expected));

    EXPECT_EQ(GetAppDataFolder(QStringLiteral("TAVIR"), QStringLiteral("KOVA_List"), true), expected);
    // The mask holds only the owner, group and other bits, so Qt's separate user flags do not
    // enter the comparison.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto all = ownerOnly | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& folder : {m_dir.path() + QStringLiteral("/TAVIR"), expected}) {
        SCOPED_TRACE(folder.toStdString());
        const QFileInfo info(folder);
        ASSERT_TRUE(info.isDir());
        EXPECT_EQ(info.permissions() & all, ownerOnly);
    }
    // A second call finds the folder in place.
    EXPECT_EQ(GetAppDataFolder(QStringLiteral("TAVIR"), QStringLiteral("KOVA_List"), true), expected);
}

// With the umask at 0 nothing masks group or other bits, yet the test expects every folder the
// call creates, the missing parents included, to be owner-only.
TEST_F(AppDataFolder, AMissingConfigurationFolderIsMadeOwnerOnlyWhateverTheUmask)
{
    const QString config = m_dir.path() + QStringLiteral("/not-yet/config");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    // The earlier mask is put back straight after the call so the rest of the test program keeps
    // it.
    const mode_t old = ::umask(0);
    const QString folder = GetAppDataFolder(QStringLiteral("TAVIR"), QStringLiteral("KOVA_List"), true);
    ::umask(old);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& f : {m_dir.path() + QStringLiteral("/not-yet"), config, folder}) {
        SCOPED_TRACE(f.toStdString());
        const QFileInfo info(f);
        ASSERT_TRUE(info.isDir());
        EXPECT_EQ(info.permissions() & (ownerOnly | others), ownerOnly);
    }
}

// The child passes only if the soft and hard RLIMIT_CORE limits are both 0 and the process is no
// longer dumpable; the parent checks that it exited normally with status 0.
TEST(CoreDumps, AreSwitchedOffForAProgramHoldingPasswords)
{
    // In a child: the switch cannot be undone in this test program.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        KeepSecretsOutOfCoreDumps();
        rlimit core{};
        ::getrlimit(RLIMIT_CORE, &core);
        // _exit ends the child without running atexit handlers or flushing stdio buffers copied
        // from the parent.
        _exit(core.rlim_cur == 0 && core.rlim_max == 0 && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
