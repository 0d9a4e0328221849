/*
 * Checks and formats the cells of an access-list entry: plate and Wiegand id-number checks,
 * removal of characters a list file cannot carry back, the 38-character validity period and its
 * display text, plate spacing and the ordering of text columns. The trimming, plate and Wiegand
 * rules are templates over the view type, so the same code reads QStringView text and
 * QLatin1StringView bytes, and the public overloads only pick an instance. A validity is written
 * by BuildValidity and read back at fixed positions by IsReadableValidity, ValidityText and
 * ParseValidity, which share readDate, readTime and readWeekdays.
 */
#include "lists/EntryRules.h"

#include <QStringList>
#include <limits>

namespace EntryRules {

namespace {

// The rules below read text (QStringView) and the bytes of a plain Latin-1 line (QLatin1StringView)
// alike; both index to a character with unicode().
template <typename View> View trimmedOf(View s)
{
    // Every code of 32 or less counts as blank, so "  ab\n" trims to "ab"; a text of blanks only
    // trims to empty.
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

template <typename View> bool isValidPlateIn(View text)
{
    const View t = trimmedOf(text);
    // A camera takes no longer plate: one that is longer would be cut or refused on upload.
    if (t.size() > kMaxPlateLength)
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const auto c = t[i].unicode();
        if (c >= 48 || c == 32)
            return true;
    }
    return false;
}

template <typename View> qint64 wiegandNumberIn(View text)
{
    View t = trimmedOf(text);
    if (t.isEmpty())
        return 0;
    bool negative = false;
    // A sign is taken before the hex prefix, so "-$10" reads as -16, while "$-10" fails on the '-'
    // as a digit and reads as 0.
    if (t[0].unicode() == u'+' || t[0].unicode() == u'-') {
        negative = t[0].unicode() == u'-';
        t = t.mid(1);
    }
    if (t.isEmpty())
        return 0;

    bool hex = false;
    // "$1F", "x1F", "X1F", "0x1F" and "0X1F" all read as 31; a prefix with no digits after it,
    // such as "0x", leaves t empty and reads as 0 below.
    if (t[0].unicode() == u'$' || t[0].unicode() == u'x' || t[0].unicode() == u'X') {
        hex = true;
        t = t.mid(1);
    } else if (t.size() >= 2 && t[0].unicode() == u'0' && (t[1].unicode() == u'x' || t[1].unicode() == u'X')) {
        hex = true;
        t = t.mid(2);
    }
    if (t.isEmpty())
        return 0;

    if (hex) {
        // Up to sixteen digits, taken as a two's-complement 64-bit value.
        quint64 value = 0;
        int digits = 0;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const int v = HexDigitValue(QChar(t[i].unicode()));
            if (v < 0)
                return 0;
            if (value == 0 && v == 0)
                continue;  // leading zeros do not count towards the sixteen
            // Sixteen significant digits fill the 64 bits; a seventeenth would shift bits out, so
            // the whole text reads as 0 instead.
            if (++digits > 16)
                return 0;
            value = (value << 4) | static_cast<quint64>(v);
        }
        const qint64 s = static_cast<qint64>(value);
        // The unsigned bits are cast as they stand: "$FFFFFFFFFFFFFFFF" gives -1, and "-$1"
        // negates 1 in unsigned arithmetic, which casts back to -1.
        return negative ? static_cast<qint64>(0 - value) : s;
    }

    // Decimal: the magnitude may reach 2^63 only for a negative number.
    const quint64 limit
        = negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t u = t[i].unicode();
        if (u < u'0' || u > u'9')
            return 0;
        const quint64 d = u - u'0';
        // Checking against (limit - d) / 10 before multiplying keeps value*10+d from wrapping.
        // With "9223372036854775808", positive: at the last digit value is 922337203685477580,
        // larger than (limit-8)/10 = 922337203685477579, so the text reads as 0; negative, the
        // limit is one higher and the digit passes.
        if (value > (limit - d) / 10)
            return 0;
        value = value * 10 + d;
    }
    // For the magnitude 2^63, 0 - value wraps to 2^63 again, and the cast gives the lowest qint64.
    return negative ? static_cast<qint64>(0 - value) : static_cast<qint64>(value);
}

}  // namespace

QStringView TrimBlanks(QStringView s)
{
    return trimmedOf(s);
}

int HexDigitValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

namespace {

// A surrogate without its partner is no character: UTF-8 cannot carry it, so a file written from
// it would read back as something else.
bool isLoneSurrogate(QStringView text, qsizetype i)
{
    // A high surrogate is lone at the end or before a non-low unit; a low one is lone at the start
    // or after a non-high unit.
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

bool isControl(char16_t u)
{
    // Tab is kept because it ends neither the file's text nor its line.
    return u < 32 && u != u'\t';
}

}  // namespace

bool HasControlCharacters(QStringView text)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        // Printable ASCII, by far the most of it, is told by one comparison.
        if (u >= 32 && u < 0xD800)
            continue;
        // Codes from 0xD800 upward reach here too; those that are neither control nor surrogate
        // pass the test and the loop goes on.
        if (isControl(u) || (QChar::isSurrogate(u) && isLoneSurrogate(text, i)))
            return true;
    }
    return false;
}

QString RemoveControlCharacters(const QString& text)
{
    if (!HasControlCharacters(text))
        return text;
    QString out;
    out.reserve(text.size());
    // Loneness is judged on the input text, so a high and a low surrogate with a removed control
    // between them are each lone and each become U+FFFD.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (isControl(u))
            continue;
        // A lone surrogate becomes the replacement character, which every encoding carries.
        out.append(QChar::isSurrogate(u) && isLoneSurrogate(text, i) ? QChar(QChar::ReplacementCharacter) : text[i]);
    }
    return out;
}

bool CleanEntryText(QString& text)
{
    if (!HasControlCharacters(text))
        return false;
    // The assignment happens only when something is removed, so a clean text keeps its shared
    // data.
    text = RemoveControlCharacters(text);
    return true;
}

bool IsValidPlate(QStringView text)
{
    return isValidPlateIn(text);
}

bool IsValidPlate(QLatin1StringView text)
{
    return isValidPlateIn(text);
}

qint64 ParseWiegandNumber(QStringView text)
{
    return wiegandNumberIn(text);
}

qint64 ParseWiegandNumber(QLatin1StringView text)
{
    return wiegandNumberIn(text);
}

bool IsValidWiegandNumber(QStringView text)
{
    // Zero, negative numbers and every unreadable text (which parses as 0) are refused, so "0",
    // "-5" and "abc" all give false.
    return ParseWiegandNumber(text) > 0;
}

bool IsValidWiegandNumber(QLatin1StringView text)
{
    return ParseWiegandNumber(text) > 0;
}

QString PlateRuleText()
{
    return QStringLiteral("The number plate must hold a letter, a digit or another sign beyond blanks and "
                          "! \" # $ % & ' ( ) * + , - . /, and at most %1 characters")
        .arg(kMaxPlateLength);
}

QString WiegandRuleText()
{
    return QStringLiteral("The Wiegand id-number must be a whole number from 1 to 9223372036854775807, or "
                          "hexadecimal as $1F or 0x1F");
}

QString BuildValidity(QDate startDate, QDate endDate, QTime startTime, QTime endTime)
{
    return BuildValidity(startDate, endDate, startTime, endTime, kEveryDay);
}

QString BuildValidity(QDate startDate, QDate endDate, QTime startTime, QTime endTime, const Weekdays& days)
{
    // Fixed separators whatever the locale says.
    const auto date = [](QDate d) {
        return QStringLiteral("%1%2%3")
            .arg(d.year(), 4, 10, QLatin1Char('0'))
            .arg(d.month(), 2, 10, QLatin1Char('0'))
            .arg(d.day(), 2, 10, QLatin1Char('0'));
    };
    const auto time = [](QTime t) {
        return QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
    };
    // The mask is nine characters: '(' at 0, one '0' or '1' for each day from Monday at 1 to 7,
    // and ')' at 8.
    QString mask(9, u'0');
    mask[0] = u'(';
    for (size_t d = 0; d < days.size(); ++d)
        if (days[d])
            mask[qsizetype(d) + 1] = u'1';
    mask[8] = u')';
    // For 20 Dec 2023 to 21 Dec 2023, 00:00 to 23:59, every day, this gives
    // "20231220-20231221;00:00-23:59(1111111)", 8+1+8+1+5+1+5+9 = 38 characters.
    return date(startDate) + u'-' + date(endDate) + u';' + time(startTime) + u'-' + time(endTime) + mask;
}

namespace {

std::optional<QDate> readDate(QStringView eight)
{
    // Characters 1-8 as yyyy-MM-dd; anything that is not a valid date leaves the picker alone.
    if (eight.size() != 8)
        return std::nullopt;
    int parts[3] = {0, 0, 0};
    const int lens[3] = {4, 2, 2};
    qsizetype pos = 0;
    // The eight digits split into fields of 4, 2 and 2 for year, month and day.
    for (int p = 0; p < 3; ++p) {
        int v = 0;
        for (int i = 0; i < lens[p]; ++i) {
            const char16_t c = eight[pos++].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            v = v * 10 + (c - u'0');
        }
        parts[p] = v;
    }
    // Only QDate's validity check refuses an impossible day: "20240230" has eight digits but gives
    // an invalid date and so nullopt.
    const QDate d(parts[0], parts[1], parts[2]);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<QTime> readTime(QStringView five)
{
    // The colon must sit at index 2, so exactly "HH:mm" with two digits each is taken.
    if (five.size() != 5 || five[2] != u':')
        return std::nullopt;
    int v[2] = {0, 0};
    const qsizetype starts[2] = {0, 3};
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < 2; ++i) {
            const char16_t c = five[starts[p] + i].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            v[p] = v[p] * 10 + (c - u'0');
        }
    }
    // QTime refuses hours above 23 and minutes above 59, so "24:00" gives nullopt.
    const QTime t(v[0], v[1]);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

std::optional<Weekdays> readWeekdays(QStringView nine)
{
    // Every one of the seven digits must be '0' or '1'; any other character refuses the whole
    // mask.
    if (nine.size() != 9 || nine[0] != u'(' || nine[8] != u')')
        return std::nullopt;
    Weekdays days{};
    for (size_t d = 0; d < days.size(); ++d) {
        const QChar c = nine[qsizetype(d) + 1];
        if (c != u'0' && c != u'1')
            return std::nullopt;
        days[d] = c == u'1';
    }
    return days;
}

}  // namespace

namespace {

// "Mon–Fri" for a run of three days or more, the days one by one otherwise.
QString weekdaysText(const Weekdays& days)
{
    static const char* const names[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    QStringList parts;
    int d = 0;
    while (d < 7) {
        if (!days[size_t(d)]) {
            ++d;
            continue;
        }
        int end = d;
        // A run extends while the next day is also set; with (1110100) the run Mon to Wed ends at
        // index 2 and Fri stands alone.
        while (end + 1 < 7 && days[size_t(end) + 1])
            ++end;
        // end - d >= 2 means three days or more: (1110100) gives "Mon–Wed, Fri", while (0000011)
        // gives "Sat, Sun".
        if (end - d >= 2) {
            parts.append(QString::fromLatin1(names[d]) + QChar(u'\u2013') + QString::fromLatin1(names[end]));
        } else {
            for (int k = d; k <= end; ++k)
                parts.append(QLatin1String(names[k]));
        }
        d = end + 1;
    }
    // An all-zero mask has no run and shows as "no day".
    return parts.isEmpty() ? QStringLiteral("no day") : parts.join(QStringLiteral(", "));
}

}  // namespace

bool IsReadableValidity(QStringView validity)
{
    if (validity.isEmpty())
        return true;
    // The fixed layout is date at 0-7, '-' at 8, date at 9-16, ';' at 17, times at 18-22 and 24-28
    // with '-' at 23, and the day mask at 29-37.
    if (validity.size() != 38 || validity[8] != u'-' || validity[17] != u';' || validity[23] != u'-')
        return false;
    return readDate(validity.mid(0, 8)) && readDate(validity.mid(9, 8)) && readTime(validity.mid(18, 5))
        && readTime(validity.mid(24, 5)) && readWeekdays(validity.mid(29, 9));
}

QString PeriodOrderProblem(QDate startDate, QDate endDate, QTime startTime, QTime endTime)
{
    const auto date = [](QDate d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    const auto time = [](QTime t) { return t.toString(QStringLiteral("HH:mm")); };
    if (endDate < startDate)
        return QStringLiteral(
            "The period ends (%1) before it starts (%2): choose an end date on or after the start date")
            .arg(date(endDate), date(startDate));
    // Times are compared as zero-padded "HH:mm" strings, whose text order is their time order;
    // seconds are left out of the comparison.
    if (endDate == startDate && time(endTime) < time(startTime))
        return QStringLiteral("The period ends at %1 before it starts at %2 on the same day: choose a later end time")
            .arg(time(endTime), time(startTime));
    return {};
}

QString ValidityRuleText()
{
    return QStringLiteral("a validity is empty (always) or a period as 20260101-20261231;08:00-17:00(1111100)");
}

QString ValidityText(const QString& validity)
{
    if (validity.isEmpty())
        return QStringLiteral("always");
    const QStringView v(validity);
    if (!IsReadableValidity(v))
        return QStringLiteral("User defined");
    const auto date = [&v](qsizetype at) {
        return v.mid(at, 4).toString() + u'-' + v.mid(at + 4, 2).toString() + u'-' + v.mid(at + 6, 2).toString();
    };
    QString text = date(0) + QStringLiteral(" \u2013 ") + date(9) + QStringLiteral(", ") + v.mid(18, 5).toString()
        + u'\u2013' + v.mid(24, 5).toString();
    // IsReadableValidity above has already read these nine characters as a mask, so the optional
    // holds a value here.
    const Weekdays days = *readWeekdays(v.mid(29, 9));
    if (days != kEveryDay)
        text += QStringLiteral(", ") + weekdaysText(days);
    return text;
}

ValidityParts ParseValidity(const QString& validity)
{
    ValidityParts parts;
    const QStringView v(validity);
    // Dates are taken at their fixed positions, but times and days are found from the first ';',
    // so each part reads or fails on its own, even in a text IsReadableValidity refuses.
    parts.startDate = readDate(v.mid(0, 8));
    if (v.size() > 9)
        parts.endDate = readDate(v.mid(9, 8));
    const qsizetype semi = v.indexOf(u';');
    // Without a ';' the time is sought from the start of the whole text.
    const QStringView rest = semi >= 0 ? v.mid(semi + 1) : v;
    parts.startTime = readTime(rest.mid(0, 5));
    if (rest.size() > 6)
        parts.endTime = readTime(rest.mid(6, 5));
    if (rest.size() > 11)
        parts.weekdays = readWeekdays(rest.mid(11, 9));
    return parts;
}

namespace {

bool isLetter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other: return true;
    default: return false;
    }
}

bool isDigit(char32_t c)
{
    return QChar::category(c) == QChar::Number_DecimalDigit;
}

}  // namespace

QString SpacePlate(const QString& text)
{
    // Fast path: nothing to insert keeps the string shared (no allocation).
    QString result;
    const qsizetype n = text.size();
    int prevKind = 0;  // 1 letter, 2 digit
    bool changed = false;
    qsizetype i = 0;
    while (i < n) {
        char32_t c = text[i].unicode();
        qsizetype len = 1;
        // A valid surrogate pair is decoded to one code point, so letters and digits outside the
        // BMP are classed correctly and the pair is never split by an inserted space.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            len = 2;
        }
        const int kind = isLetter(c) ? 1 : (isDigit(c) ? 2 : 0);
        // A space goes in only where a letter meets a digit directly: "AB123" becomes "AB 123",
        // while in "AB-123" the '-' is of kind 0, which resets the run and inserts nothing.
        if (prevKind != 0 && kind != 0 && kind != prevKind) {
            if (!changed) {
                // Up to the first insertion nothing is copied; at that point the untouched prefix
                // is copied in one step and every later unit is appended.
                result.reserve(n * 2);
                result.append(QStringView(text).left(i));
                changed = true;
            }
            result.append(u' ');
        }
        if (changed)
            result.append(QStringView(text).mid(i, len));
        prevKind = kind;
        i += len;
    }
    // Returning text itself when nothing was inserted keeps its shared data, as the comment above
    // says.
    return changed ? result : text;
}

int CompareText(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        // Only ASCII a-z is folded, so 'a' and 'A' compare equal but accented letters keep their
        // own code units.
        if (x >= u'a' && x <= u'z')
            x -= 32;
        if (y >= u'a' && y <= u'z')
            y -= 32;
        if (x != y)
            return int(x) - int(y);
    }
    if (a.size() == b.size())
        return 0;
    // With one text a prefix of the other, the shorter sorts first: "AB" before "ab1".
    return a.size() < b.size() ? -1 : 1;
}

QString UpperPlate(const QString& text)
{
    return text.toUpper();
}

}  // namespace EntryRules
