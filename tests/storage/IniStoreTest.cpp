/*
 * Tests the INI store's integer parsing, reading, writing and line output, with every store built
 * from a list of lines so each test states its input text and expected lines directly. Readers
 * take a section, a key and a default; writers change the lines that toLines later returns. The
 * last test loads those lines into a second store and requires the same lines and values back.
 */
#include "storage/IniStore.h"

#include <gtest/gtest.h>

namespace {

struct IntCase {
    const char* text;
    std::optional<int> value;
};

// Hexadecimal needs a prefix, "0x", "0X" or "$": "0x2C" and "$2C" both give 2*16+12 = 44, while a
// bare "2C" fails. Hex fills the 32-bit pattern, so "$FFFFFFFF" gives -1, but decimal "2147483648"
// and the 33-bit "$100000000" are out of range.
TEST(IniStore, IntegersAreDecimalOrHexadecimal)
{
    const IntCase cases[] = {
        {"59", 59},
        {"0x2C", 44},
        {"0X2c", 44},
        {"$2C", 44},
        {"$ff", 255},
        {"-5", -5},
        {"+7", 7},
        {"0", 0},
        {"2C", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1 2", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"12a", std::nullopt},
        {"0xG1", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1},
        {"$100000000", std::nullopt},
    };
    // The input text is streamed into each failure so the failing case is named.
    for (const IntCase& c : cases)
        EXPECT_EQ(IniStore::parseInteger(QString::fromLatin1(c.text)), c.value) << c.text;
}

// Section and key names match whatever their case and surrounding blanks. A line that starts with
// ';' after blanks is a comment. Only the first occurrence of a key, and only the first section of
// a name, count. A value is everything after the first '=', trimmed, so "password = a=b c " reads
// as "a=b c".
TEST(IniStore, ReadingRulesForNamesBlanksAndDuplicates)
{
    const IniStore store(QStringList{
        "delimiter=1",  // before any section: ignored
        "",
        "  [ Options ]  ",
        "\tDelimiter = 0x2C \t",
        "; delimiter=5",
        "   ;quotechar=6",
        "quotechar=$27",
        "DELIMITER=7",  // a second occurrence does not count
        "not a key line",
        "password = a=b c ",
        "empty=",
        "[device_1]",
        "hostname=cam1",
        "[OPTIONS]",  // the second section of that name is not looked at
        "uppercase=0",
        "[device_1]",
        "hostname=cam2",
    });
    EXPECT_EQ(store.readInteger("options", "delimiter", 0), 44);
    EXPECT_EQ(store.readInteger("OPTIONS", "QUOTECHAR", 0), 39);
    EXPECT_EQ(store.readString("options", "password"), "a=b c");
    // A key with an empty value reads as empty, not as the default, while a line without '=' gives
    // no key at all.
    EXPECT_EQ(store.readString("options", "empty", "def"), "");
    EXPECT_EQ(store.readString("options", "not a key line", "def"), "def");
    EXPECT_EQ(store.readString("Device_1", "HostName"), "cam1");
    EXPECT_TRUE(store.readBool("options", "uppercase", true));
    EXPECT_EQ(store.readInteger("options", "missing", 77), 77);
    EXPECT_EQ(store.readInteger("nosection", "delimiter", 78), 78);
    EXPECT_EQ(store.readString("nosection", "x", "d"), "d");
    // sectionNames keeps every header in file order, duplicates included, with its blanks and
    // brackets removed but its case kept.
    EXPECT_EQ(store.sectionNames(), (QStringList{"Options", "device_1", "OPTIONS", "device_1"}));
}

// readBool goes through the integer reader: 0 and "0x0" are false and any other number is true.
// "yes", "true", an empty value and a missing key all fall back to the default.
TEST(IniStore, BooleansAreIntegers)
{
    const IniStore store(QStringList{"[o]", "a=0", "b=1", "c=7", "d=-1", "e=yes", "f=true", "g=0x0", "h="});
    const std::pair<const char*, bool> withTrue[] = {{"a", false}, {"b", true}, {"c", true}, {"d", true}, {"e", true},
        {"f", true}, {"g", false}, {"h", true}, {"z", true}};
    for (const auto& [key, expected] : withTrue)
        EXPECT_EQ(store.readBool("o", key, true), expected) << key;
    EXPECT_FALSE(store.readBool("o", "e", false));
    EXPECT_FALSE(store.readBool("o", "z", false));
}

// A written value replaces the old one in place and keeps the key's spelling ("Delimiter"). A new
// key follows the section's last line, a new section goes at the end, and values are kept with
// their blanks. toLines puts a blank line after every section, and an empty store gives none.
TEST(IniStore, SettingKeepsPlacesAndAppends)
{
    IniStore store(QStringList{"[Options]", "Delimiter=1", "extra=x", "note line", "[device_1]", "hostname=h"});
    store.writeInteger("options", "delimiter", 59);
    store.writeBool("options", "uppercase", false);
    store.writeString("device_2", "hostname", "cam 2");
    store.writeString("DEVICE_1", "password", " p=w ");
    EXPECT_EQ(store.toLines(),
        (QStringList{"[Options]", "Delimiter=59", "extra=x", "note line", "uppercase=0", "", "[device_1]", "hostname=h",
            "password= p=w ", "", "[device_2]", "hostname=cam 2", ""}));
    EXPECT_TRUE(IniStore().toLines().isEmpty());
}

TEST(IniStore, LinesLoadedBackReadTheSame)
{
    IniStore store;
    store.writeString("a", "k1", "v1");
    store.writeInteger("a", "k2", -3);
    store.writeString("b", "k", "x y");
    const IniStore again(store.toLines());
    EXPECT_EQ(again.toLines(), store.toLines());
    EXPECT_EQ(again.readInteger("a", "k2", 0), -3);
    EXPECT_EQ(again.readString("b", "k"), "x y");
}

}  // namespace
