#pragma once
// The rules an access-list entry must pass, and the text forms of its cells
// (Wiegand id-number syntax, validity period, plate spacing, list ordering of texts).

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>
#include <array>
#include <optional>

namespace EntryRules {

// Without the characters of code 32 or less (blanks and controls) at both ends.
QStringView TrimBlanks(QStringView text);

// Value of a hexadecimal digit (0-9, A-F, a-f), or -1 for any other character.
int HexDigitValue(QChar c);

// True when the text holds a character a list file cannot carry back: a code below 32 other than
// tab (a zero ends the file's text, CR and LF end its line), or a surrogate without its partner.
bool HasControlCharacters(QStringView text);
// The text without those characters (a lone surrogate becomes U+FFFD); a text without them is
// returned as it is (shared).
QString RemoveControlCharacters(const QString& text);
// Cleans a text in place; true when it changed.
bool CleanEntryText(QString& text);

// The longest plate a camera takes, in characters (blanks at both ends not counted).
inline constexpr qsizetype kMaxPlateLength = 64;
// What the editor's plate field holds; longer plates (imported, received) are kept whole in the
// lists, and the operator is told of them.
inline constexpr qsizetype kPlateFieldLength = 10;

// A plate counts when something other than blanks and punctuation below '0' remains, and it is
// no longer than kMaxPlateLength.
bool IsValidPlate(QStringView text);
// The same rules on the bytes of a Latin-1 text, without widening them.
bool IsValidPlate(QLatin1StringView text);

// Signed 64-bit decimal or hexadecimal ("$", "x", "X", "0x", "0X"), trimmed; anything else reads as 0.
qint64 ParseWiegandNumber(QStringView text);
qint64 ParseWiegandNumber(QLatin1StringView text);
bool IsValidWiegandNumber(QStringView text);
bool IsValidWiegandNumber(QLatin1StringView text);

// What the operator is told when a plate or a Wiegand id-number is refused.
QString PlateRuleText();
QString WiegandRuleText();

// What the list shows for a validity: "always" when empty, the period when it reads as one
// ("2026-01-01 – 2026-12-31, 08:00–17:00, Mon–Fri"; the days left out when it holds on every
// day), "User defined" for a text that does not read as a period.
QString ValidityText(const QString& validity);

// Empty (always) or the 38-character period of BuildValidity with a valid date, time and day
// digit in every place: the only texts a camera reads as a validity.
bool IsReadableValidity(QStringView validity);
// Why a text is refused as a validity (import, Check lists).
QString ValidityRuleText();

// Days of the week a period holds on, Monday first, as the "(1111100)" suffix of a period spells them.
using Weekdays = std::array<bool, 7>;
inline constexpr Weekdays kEveryDay{true, true, true, true, true, true, true};

// The 38-character period, e.g. 20231220-20231221;00:00-23:59(1111111).
QString BuildValidity(QDate startDate, QDate endDate, QTime startTime, QTime endTime);
QString BuildValidity(QDate startDate, QDate endDate, QTime startTime, QTime endTime, const Weekdays& days);

// Why a period cannot be stored: its end date lies before its start date, or on the same day its
// end time before its start time. Empty when it can (a time span across midnight on several days
// is a daily window and stays allowed).
QString PeriodOrderProblem(QDate startDate, QDate endDate, QTime startTime, QTime endTime);

// A stored validity read back; each part is empty when it does not read as a valid date or time.
struct ValidityParts {
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
    std::optional<QTime> startTime;
    std::optional<QTime> endTime;
    // The seven 0/1 digits in brackets after the end time.
    std::optional<Weekdays> weekdays;
};
ValidityParts ParseValidity(const QString& validity);

// A space between every letter and digit that touch (Unicode letters, decimal digits).
QString SpacePlate(const QString& text);

// Order of text columns: UTF-16 code units with only a-z folded to A-Z; a prefix sorts first.
int CompareText(QStringView a, QStringView b);

// Full Unicode upper-casing of a plate.
QString UpperPlate(const QString& text);

}  // namespace EntryRules
