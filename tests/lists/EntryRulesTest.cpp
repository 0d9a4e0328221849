/*
 * Checks the EntryRules functions: plate and Wiegand number validation on both UTF-16 and Latin-1
 * views, Wiegand parsing including out-of-range input, and the validity period text in its
 * readable, built, parsed and weekday-mask forms. SpacePlate and CompareText are checked for
 * letter-digit spacing and for folding only A to Z.
 */
#include "lists/EntryRules.h"

#include <gtest/gtest.h>

#include <optional>

using namespace EntryRules;

namespace {

// One input and whether the rule accepts it.
struct TextCase {
    const char16_t* text;
    bool valid;
};

namespace {

// The Latin-1 bytes of a text, when it has no character beyond U+00FF.
std::optional<QByteArray> latin1Of(const char16_t* text)
{
    // Latin-1 checks run only when no character lies above U+00FF, so the bytes hold the same
    // text.
    const QString s = QString::fromUtf16(text);
    for (QChar ch : s)
        if (ch.unicode() > 0xFF)
            return std::nullopt;
    return s.toLatin1();
}

}  // namespace

// Valid plates include "- -", whose inner space survives trimming, ".A" and a lone digit;
// punctuation or blanks alone fail. The 64-character limit applies after the surrounding blanks
// are trimmed, so 65 characters fail.
TEST(EntryRules, PlateRuleCountsLettersDigitsAndInnerSpaces)
{
    const TextCase cases[] = {
        {u"AB-12", true},  // hyphen between letters and digits
        {u"---", false},   // punctuation only
        {u"   ", false},   // blanks only
        {u"", false},
        {u"- -", true},  // the inner space survives the trim
        {u".A", true},   // full stop then a letter
        {u"\t\x01"
         u"A",
            true},
        {u"!\"#$%&'()*+,-./", false},
        {u"0", true},
        {u"\u00C4", true},  // non-ASCII letters count
        {u"  ab 12  ", true},
        // A camera takes at most 64 characters; the blanks around a plate do not count.
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ01", true},
        {u"  ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ01  ", true},
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ012", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidPlate(QStringView(c.text)), c.valid) << QString::fromUtf16(c.text).toStdString();
        // The same rule on the bytes of a Latin-1 text.
        if (const std::optional<QByteArray> bytes = latin1Of(c.text))
            EXPECT_EQ(IsValidPlate(QLatin1StringView(*bytes)), c.valid) << bytes->toStdString();
    }
}

TEST(EntryRules, ThePlateRuleNamesTheLongestPlate)
{
    EXPECT_TRUE(PlateRuleText().contains(QStringLiteral("at most 64 characters"))) << PlateRuleText().toStdString();
}

// Hex takes a $, 0x, 0X, x or X prefix; zero, negatives, inner blanks, a bare prefix and values
// past 9223372036854775807 fail, as does hex with the top bit set, which reads negative.
TEST(EntryRules, WiegandRuleAcceptsPositiveSigned64BitNumbers)
{
    const TextCase cases[] = {
        {u"12345", true}, {u" 42 ", true}, {u"$1F", true}, {u"0x10", true}, {u"0X10", true}, {u"x10", true},
        {u"X1f", true}, {u"+7", true}, {u"007", true}, {u"0", false}, {u"-5", false}, {u"12a", false},
        {u"12 34", false}, {u"x", false}, {u"$", false}, {u"0x", false}, {u"", false}, {u"   ", false},
        {u"9223372036854775807", true}, {u"9223372036854775808", false},       // one past the largest value reads as 0
        {u"-9223372036854775808", false}, {u"-9223372036854775809", false},    // below the smallest: not wrapped
        {u"-18446744073709551615", false}, {u"-18446744073709551616", false},  // would wrap to 1 and to 0
        {u"99999999999999999999999", false}, {u"$7FFFFFFFFFFFFFFF", true},
        {u"$8000000000000000", false},                          // top bit set: negative
        {u"$FFFFFFFFFFFFFFFF", false},                          // -1
        {u"$10000000000000000", false},                         // seventeen digits do not fit
        {u"-$10", false}, {u"1.5", false}, {u"\u0661", false},  // Arabic-Indic digit is not a decimal digit here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidWiegandNumber(QStringView(c.text)), c.valid) << QString::fromUtf16(c.text).toStdString();
        if (const std::optional<QByteArray> bytes = latin1Of(c.text)) {
            EXPECT_EQ(IsValidWiegandNumber(QLatin1StringView(*bytes)), c.valid) << bytes->toStdString();
            // Both views must parse to the same value.
            EXPECT_EQ(ParseWiegandNumber(QLatin1StringView(*bytes)), ParseWiegandNumber(QStringView(c.text)));
        }
    }
}

// Parsing returns negatives even though they fail validation; below the smallest value it gives 0,
// and $FFFFFFFFFFFFFFFF reads as -1.
TEST(EntryRules, WiegandNumberValues)
{
    EXPECT_EQ(ParseWiegandNumber(u"$1F"), 31);
    EXPECT_EQ(ParseWiegandNumber(u"-5"), -5);
    EXPECT_EQ(ParseWiegandNumber(u"-9223372036854775808"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(ParseWiegandNumber(u"-9223372036854775809"), 0);  // one below the smallest value reads as 0
    EXPECT_EQ(ParseWiegandNumber(u"-18446744073709551615"), 0);
    EXPECT_EQ(ParseWiegandNumber(u"$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(ParseWiegandNumber(u"$000000000000000001"), 1);  // leading zeros are not significant digits
    EXPECT_EQ(ParseWiegandNumber(u"99999999999999"), 99999999999999LL);
}

// Empty means always and text that is not a period reads User defined; the day list collapses
// runs, so 1010111 shows Mon, Wed, Fri–Sun.
TEST(EntryRules, ValidityDisplayText)
{
    EXPECT_EQ(ValidityText(QString()), QStringLiteral("always"));
    EXPECT_EQ(ValidityText(QStringLiteral("x")), QStringLiteral("User defined"));
    // A period reads as its dates, times and days; the days are left out when it holds on all.
    const struct {
        const char* stored;
        const char16_t* shown;
    } cases[] = {
        {"20231220-20231221;00:00-23:59(1111111)", u"2023-12-20 \u2013 2023-12-21, 00:00\u201323:59"},
        {"20260101-20261231;08:00-17:00(1111100)", u"2026-01-01 \u2013 2026-12-31, 08:00\u201317:00, Mon\u2013Fri"},
        {"20260101-20261231;08:00-17:00(0000011)", u"2026-01-01 \u2013 2026-12-31, 08:00\u201317:00, Sat, Sun"},
        {"20260101-20261231;08:00-17:00(1010111)",
            u"2026-01-01 \u2013 2026-12-31, 08:00\u201317:00, Mon, Wed, Fri\u2013Sun"},
        {"20260101-20261231;08:00-17:00(0000000)", u"2026-01-01 \u2013 2026-12-31, 08:00\u201317:00, no day"},
        // Not a period: a card number, a wrong month, a missing day mask.
        {"100000", u"User defined"},
        {"20261301-20261231;08:00-17:00(1111111)", u"User defined"},
        {"20260101-20261231;08:00-17:00", u"User defined"},
    };
    // Each stored text is read as Latin-1 before being formatted.
    for (const auto& c : cases)
        EXPECT_EQ(ValidityText(QString::fromLatin1(c.stored)), QString::fromUtf16(c.shown)) << c.stored;
}

// Readable means empty or one whole period with real dates and times: 20240229 passes as a leap
// day, while 20230229, minute 60, wrong separators, a six-digit mask or trailing text fail; an end
// time before the start is allowed.
TEST(EntryRules, ReadableValidityIsEmptyOrTheWholePeriod)
{
    EXPECT_TRUE(IsReadableValidity(u""));
    EXPECT_TRUE(IsReadableValidity(u"20231220-20231221;00:00-23:59(1111111)"));
    EXPECT_TRUE(IsReadableValidity(u"20240229-20240301;23:59-00:00(0000000)"));
    for (const char16_t* bad : {u"100000", u"x", u" ", u"20230229-20231221;00:00-23:59(1111111)",
             u"20231220-20231221;00:00-23:60(1111111)", u"20231220+20231221;00:00-23:59(1111111)",
             u"20231220-20231221,00:00-23:59(1111111)", u"20231220-20231221;00:00-23:59[1111111]",
             u"20231220-20231221;00:00-23:59(111111)", u"20231220-20231221;00:00-23:59(1111111)x"})
        EXPECT_FALSE(IsReadableValidity(QStringView(bad))) << QString::fromUtf16(bad).toStdString();
}

// Seconds are dropped, so 23:59:59 becomes 23:59; with no weekdays given the mask is 1111111.
TEST(EntryRules, BuildValidityHasTheFixedThirtyEightCharacterForm)
{
    const QString v = BuildValidity(QDate(2023, 12, 20), QDate(2023, 12, 21), QTime(0, 0, 0), QTime(23, 59, 59));
    EXPECT_EQ(v, QStringLiteral("20231220-20231221;00:00-23:59(1111111)"));
    EXPECT_EQ(v.size(), 38);
    // An end before the start is kept as it is.
    EXPECT_EQ(BuildValidity(QDate(2024, 1, 2), QDate(2023, 1, 1), QTime(9, 5), QTime(8, 0)),
        QStringLiteral("20240102-20230101;09:05-08:00(1111111)"));
}

// Each part parses on its own: month 13 and hour 25 blank only the start date and start time, and
// an empty text leaves every part unset.
TEST(EntryRules, ParseValidityReadsEachPartOnItsOwn)
{
    const ValidityParts p = ParseValidity(QStringLiteral("20231220-20231221;00:00-23:59(1111111)"));
    EXPECT_EQ(p.startDate, QDate(2023, 12, 20));
    EXPECT_EQ(p.endDate, QDate(2023, 12, 21));
    EXPECT_EQ(p.startTime, QTime(0, 0));
    EXPECT_EQ(p.endTime, QTime(23, 59));

    const ValidityParts empty = ParseValidity(QString());
    EXPECT_FALSE(empty.startDate || empty.endDate || empty.startTime || empty.endTime);

    // A bad start date leaves only that picker alone.
    const ValidityParts bad = ParseValidity(QStringLiteral("20231340-20231221;25:00-23:59(1111111)"));
    EXPECT_FALSE(bad.startDate);
    EXPECT_EQ(bad.endDate, QDate(2023, 12, 21));
    EXPECT_FALSE(bad.startTime);
    EXPECT_EQ(bad.endTime, QTime(23, 59));
}

// The mask is read Monday first, so 0000001 is Sunday alone; any digit other than 0 or 1, a short
// mask, a missing mask or an empty text gives no weekdays.
TEST(EntryRules, WeekdayMaskIsBuiltAndReadMondayFirst)
{
    const Weekdays workdays{true, true, true, true, true, false, false};
    const QString v = BuildValidity(QDate(2024, 1, 1), QDate(2024, 12, 31), QTime(8, 0), QTime(17, 0), workdays);
    EXPECT_EQ(v, QStringLiteral("20240101-20241231;08:00-17:00(1111100)"));
    EXPECT_EQ(v.size(), 38);
    EXPECT_EQ(ParseValidity(v).weekdays, workdays);

    struct Case {
        const char* validity;
        std::optional<Weekdays> days;
    };
    const Case cases[] = {
        {"20240101-20241231;00:00-23:59(0000001)", Weekdays{false, false, false, false, false, false, true}},
        {"20240101-20241231;00:00-23:59(1111111)", kEveryDay},
        {"20240101-20241231;00:00-23:59(1111121)", std::nullopt},
        {"20240101-20241231;00:00-23:59(111111)", std::nullopt},
        {"20240101-20241231;00:00-23:59", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseValidity(QString::fromLatin1(c.validity)).weekdays, c.days) << c.validity;
}

// A space goes only between a letter and a decimal digit, any script's digit counting; existing
// spaces and hyphens stay, so a second run changes nothing.
TEST(EntryRules, SpacePlateSeparatesLettersFromDigits)
{
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"AB12CD", u"AB 12 CD"}, {u"A1B2", u"A 1 B 2"}, {u"AB 12", u"AB 12"}, {u"A-1", u"A-1"},
        {u"\u00C41", u"\u00C4 1"},                            // Ä1
        {u"", u""}, {u"1", u"1"}, {u"\u0661A", u"\u0661 A"},  // any decimal digit counts
    };
    for (const auto& c : cases) {
        const QString once = SpacePlate(QString::fromUtf16(c.in));
        EXPECT_EQ(once, QString::fromUtf16(c.out));
        EXPECT_EQ(SpacePlate(once), once) << "running it twice changes nothing";
    }
}

// Only A to Z fold, so ä and Ä stay unequal; a prefix sorts before the longer text and the empty
// text first.
TEST(EntryRules, CompareTextFoldsOnlyAToZ)
{
    EXPECT_EQ(CompareText(u"ab12", u"AB12"), 0);
    EXPECT_LT(CompareText(u"a2", u"B1"), 0);
    EXPECT_LT(CompareText(u"AB", u"AB1"), 0);
    EXPECT_GT(CompareText(u"AB1", u"AB"), 0);
    EXPECT_NE(CompareText(u"\u00E4", u"\u00C4"), 0);  // ä and Ä are not folded
    EXPECT_LT(CompareText(u"", u"A"), 0);
}

}  // namespace
