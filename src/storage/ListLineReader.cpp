/*
 * Turns one line of a list file into an entry in one of two ways: read works on decoded text, and
 * readPlain works on the raw bytes of a plain single-byte line, applying the same record rules
 * without decoding. Both record the field count, count each skipped line by reason through skip,
 * and pass every second column through shared, so equal validity texts keep one copy across all
 * lines one reader sees. Only the text path removes control characters, joins a camera period
 * split by a ';' delimiter, and, with import checks on, rejects unreadable validities and extra
 * fields.
 */
#include "storage/ListLineReader.h"

#include "lists/EntryRules.h"
#include "storage/RecordFormat.h"

namespace {

// Any plate that failed the rules but is not over the longest length counts as NoPlate.
SkipReason plateReason(qsizetype trimmedLength)
{
    return trimmedLength > EntryRules::kMaxPlateLength ? SkipReason::PlateTooLong : SkipReason::NoPlate;
}

}  // namespace

bool ListLineReader::read(QStringView line, ListEntry& e)
{
    // Every call counts, entry or not; LoadListFile subtracts the rows kept from this to get the
    // lines skipped.
    ++m_considered;
    int fields = 0;
    int extra = 0;  // fields with something in them after the two a list takes
    bool rejected = false;
    bool changed = false;
    SkipReason reason = SkipReason::NoPlate;
    QString about;
    // A camera's own period, unquoted, is split by its ";": the date half waits for the time half.
    QString dateHalf;
    bool halfPending = false;
    ForEachRecordField(line, m_delimiter, m_quote, m_blanksSeparate, [&](QStringView field) {
        // The field after an unreadable date half: the two are tried as one period, date, ';' and
        // time; if that fails, the line is skipped and the date half is named.
        if (halfPending) {
            halfPending = false;
            m_joined = dateHalf;
            m_joined.append(u';').append(field);
            if (!EntryRules::IsReadableValidity(m_joined)) {
                reason = SkipReason::BadValidity;
                about = dateHalf;
                rejected = true;
                return false;
            }
            // The joined period then passes the checks below as the second column, so fields still
            // reaches 2.
            field = m_joined;
        } else if (fields >= 2) {
            // Only import checks read on: a trailing separator gives an empty field, no more.
            if (!EntryRules::TrimBlanks(field).isEmpty())
                ++extra;
            // Extra fields still add to fields, so lastFieldCount covers every field read.
            ++fields;
            return true;
        }
        // A character the file cannot carry back (only a quoted field holds one) is dropped.
        if (EntryRules::HasControlCharacters(field)) {
            m_cleaned = EntryRules::RemoveControlCharacters(field.toString());
            field = m_cleaned;
            changed = true;
        }
        if (fields == 0) {
            if (!EntryRules::IsValidPlate(field)) {
                reason = plateReason(EntryRules::TrimBlanks(field).size());
                about = field.toString();
                rejected = true;
                return false;
            }
            e.first = field;
        } else {
            if (m_wiegand && !EntryRules::IsValidWiegandNumber(field)) {
                reason = SkipReason::BadNumber;
                about = field.toString();
                rejected = true;
                return false;
            }
            if (m_importChecks && !m_wiegand && !EntryRules::IsReadableValidity(field)) {
                // With ';' as the delimiter, the field may be the date half of a period that the
                // separator split, so the decision waits for the next field.
                if (m_delimiter == u';') {
                    dateHalf = field.toString();
                    halfPending = true;
                    return true;
                }
                reason = SkipReason::BadValidity;
                about = field.toString();
                rejected = true;
                return false;
            }
            // Equal second columns (a shared period) share one text.
            if (!(m_lastSecond == field))
                m_lastSecond = shared(PackedText(field));
            e.second = m_lastSecond;
        }
        // Without import checks, reading stops after the second field, so later fields are neither
        // looked at nor counted.
        return ++fields < 2 || m_importChecks;
    });
    m_lastFields = fields;
    // A date half with nothing after it is still a bad validity.
    if (halfPending)
        return skip(SkipReason::BadValidity, dateHalf);
    // The checks run in this order: a rejected field outranks a missing one, and TooManyFields
    // comes only when both fields were good.
    if (rejected)
        return skip(reason, about);
    if (fields == 0)
        return skip(SkipReason::NoPlate);
    if (m_wiegand && fields < 2)
        return skip(SkipReason::NoSecond);
    if (extra > 0)
        return skip(SkipReason::TooManyFields);
    // An entry counts as cleaned only when it is kept.
    if (changed)
        ++m_entriesCleaned;
    return true;
}

bool ListLineReader::readPlain(QByteArrayView line, ListEntry& e)
{
    const char* p = line.data();
    const qsizetype n = line.size();
    // The constructor allows this path only for a printable ASCII delimiter, so the cast keeps its
    // byte.
    const auto d = static_cast<char>(m_delimiter.unicode());
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlankByte(static_cast<unsigned char>(p[i])))
            ++i;
    };
    int fields = 0;
    bool rejected = false;
    SkipReason reason = SkipReason::NoPlate;
    auto sink = [&](QLatin1StringView field) {
        if (fields == 0) {
            if (!EntryRules::IsValidPlate(field)) {
                qsizetype from = 0;
                qsizetype to = field.size();
                while (from < to && static_cast<unsigned char>(field[from].toLatin1()) <= 32)
                    ++from;
                while (to > from && static_cast<unsigned char>(field[to - 1].toLatin1()) <= 32)
                    --to;
                reason = plateReason(to - from);
                rejected = true;
                return false;
            }
            e.first = PackedText::fromLatin1(field);
        } else {
            if (m_wiegand && !EntryRules::IsValidWiegandNumber(field)) {
                reason = SkipReason::BadNumber;
                rejected = true;
                return false;
            }
            // isNull makes sure an unset m_lastSecond is never taken for the first second column.
            if (m_lastSecond.isNull() || !(m_lastSecond == field))
                m_lastSecond = shared(PackedText::fromLatin1(field));
            e.second = m_lastSecond;
        }
        // Reading stops at the second field and ignores the rest; this path never runs with import
        // checks.
        return ++fields < 2;
    };
    skipBlanks();
    while (i < n) {
        const qsizetype start = i;
        qsizetype end;
        // With blanks separating, a field ends at a blank or the delimiter; otherwise it ends only
        // at the delimiter, with trailing blanks cut, so "AB 12;x" gives "AB 12".
        if (m_blanksSeparate) {
            while (i < n && p[i] != d && !isBlankByte(static_cast<unsigned char>(p[i])))
                ++i;
            end = i;
        } else {
            while (i < n && p[i] != d)
                ++i;
            end = i;
            while (end > start && isBlankByte(static_cast<unsigned char>(p[end - 1])))
                --end;
        }
        if (!sink(QLatin1StringView(p + start, end - start)))
            break;
        skipBlanks();
        if (i < n && p[i] == d) {
            // A delimiter that is the very last byte gives an empty second field: "AB12;" reads as
            // plate AB12 with an empty second column.
            if (i == n - 1 && !sink(QLatin1StringView()))
                break;
            ++i;
            skipBlanks();
        }
    }
    m_lastFields = fields;
    if (rejected)
        return skip(reason);
    if (fields == 0)
        return skip(SkipReason::NoPlate);
    if (m_wiegand && fields < 2)
        return skip(SkipReason::NoSecond);
    return true;
}

PackedText ListLineReader::shared(PackedText text)
{
    // Texts kept for sharing; a file of ever new long texts stops adding past this.
    constexpr qsizetype kMostShared = 4096;
    // An inline text holds its characters inside the entry, so there is nothing to share.
    if (text.isInline())
        return text;
    QString key = text.toString();
    if (const auto it = m_seconds.constFind(key); it != m_seconds.constEnd())
        return *it;
    // Past kMostShared distinct texts, new ones are returned unshared, while the ones already kept
    // still match.
    if (m_seconds.size() < kMostShared)
        m_seconds.insert(std::move(key), text);
    return text;
}
