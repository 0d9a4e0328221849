#include "device/DeviceFormat.h"

#include "device/Utf8Bytes.h"
#include "lists/EntryRules.h"
#include "lists/RowBudget.h"
#include "storage/TextFile.h"

#include <QStringDecoder>

#include <optional>

// The list files a camera sends, read into entries by the list rules.

namespace DeviceFormat {

QStringList SplitDeviceLine(QStringView line, QChar separator)
{
    QStringList fields;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        QString field;
        if (line[i] == u'"') {
            // Up to the matching quote; an unmatched quote runs to the end of the line.
            ++i;
            while (i < n) {
                if (line[i] == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"') {
                        field.append(u'"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.append(line[i++]);
            }
        } else {
            const qsizetype start = i;
            while (i < n && line[i] != separator)
                ++i;
            field = line.sliced(start, i - start).toString();
        }
        fields.append(field);
        if (i < n && line[i] == separator) {
            ++i;
            if (i == n)
                fields.append(QString());
        }
    }
    return fields;
}

namespace {

// The entry of one received line, if it gives one; cleaned counts an entry that lost characters
// a list file cannot carry.
// The common line, without quotes or characters to clean, split into views in place: the same
// fields as SplitDeviceLine gives, without a string for each.
// The second column is given as a view (into line or scratch) for the caller to share.
bool parsePlainDeviceLine(
    int page, QStringView line, QChar separator, ListEntry& e, QString& scratch, QStringView& second, bool& hasSecond)
{
    QStringView fields[3];
    int count = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == separator) {
            if (count < 3)
                fields[count] = line.sliced(start, i - start);
            ++count;
            start = i + 1;
        }
    }
    if (page == 0) {
        if (count < 2 || !EntryRules::IsValidPlate(fields[0]) || !EntryRules::IsValidWiegandNumber(fields[1]))
            return false;
        e.first = fields[0];
        second = fields[1];
        hasSecond = true;
        return true;
    }
    if ((count != 1 && count < 3) || !EntryRules::IsValidPlate(fields[0]))
        return false;
    e.first = fields[0];
    hasSecond = count != 1;
    if (hasSecond) {
        scratch.resize(0);
        scratch.append(fields[1]).append(u';').append(fields[2]);
        second = scratch;
    }
    return true;
}

bool isPlainDeviceLine(QStringView line)
{
    return !line.isEmpty() && !line.contains(u'"') && !EntryRules::HasControlCharacters(line);
}

bool parseDeviceLine(int page, QStringView line, QChar separator, ListEntry& e, bool& cleaned)
{
    QStringList fields = SplitDeviceLine(line, separator);
    cleaned = false;
    if (page == 0) {
        if (fields.size() < 2)
            return false;
        cleaned = EntryRules::CleanEntryText(fields[0]) | EntryRules::CleanEntryText(fields[1]);
        if (!EntryRules::IsValidPlate(fields[0]) || !EntryRules::IsValidWiegandNumber(fields[1]))
            return false;
        e.first = fields[0];
        e.second = fields[1];
    } else {
        QString second;
        if (fields.size() == 1)
            second = QString();
        else if (fields.size() >= 3)
            second = fields[1] + u';' + fields[2];
        else
            return false;
        cleaned = EntryRules::CleanEntryText(fields[0]) | EntryRules::CleanEntryText(second);
        if (!EntryRules::IsValidPlate(fields[0]))
            return false;
        e.first = fields[0];
        e.second = second;
    }
    return true;
}

// Lines that hold anything: the most entries a text can give.
qsizetype countContentLines(QStringView text)
{
    qsizetype count = 0;
    bool content = false;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\n' || c == u'\r') {
            count += content ? 1 : 0;
            content = false;
        } else {
            content = true;
        }
    }
    return count + (content ? 1 : 0);
}

}  // namespace

ListRows ParseDeviceLines(int page, const QStringList& lines, qsizetype* cleaned)
{
    const QChar separator = QLatin1Char(DeviceListSeparators[static_cast<size_t>(page)]);
    ListRows entries;
    qsizetype content = 0;
    for (const QString& line : lines)
        content += line.isEmpty() ? 0 : 1;
    RowBudget::Reserve(entries, static_cast<size_t>(content), 0);
    for (const QString& line : lines) {
        ListEntry e;
        bool changed = false;
        if (!parseDeviceLine(page, line, separator, e, changed))
            continue;
        if (changed && cleaned)
            ++*cleaned;
        e.rowNumber = static_cast<qint32>(entries.size() + 1);
        entries.push_back(std::move(e));
    }
    return entries;
}

namespace {

// Turns the received lines of one page into entries, from text or straight from the bytes.
class DeviceLineReader
{
public:
    DeviceLineReader(int page, qsizetype* cleaned, qsizetype* invalid = nullptr)
        : m_page(page)
        , m_separator(DeviceListSeparators[static_cast<size_t>(page)])
        , m_cleaned(cleaned)
        , m_invalid(invalid)
    {}

    bool read(QStringView line, ListEntry& e)
    {
        bool changed = false;
        if (isPlainDeviceLine(line)) {
            QStringView second;
            bool hasSecond = false;
            if (!parsePlainDeviceLine(m_page, line, QLatin1Char(m_separator), e, m_scratch, second, hasSecond))
                return false;
            if (hasSecond) {
                if (m_lastSecond.isNull() || !(m_lastSecond == second))
                    m_lastSecond = second;
                e.second = m_lastSecond;
            }
        } else if (!parseDeviceLine(m_page, line, QLatin1Char(m_separator), e, changed)) {
            return false;
        }
        if (changed && m_cleaned)
            ++*m_cleaned;
        return true;
    }

    // A line of printable ASCII without quotes reads the same in every charset taken here and
    // holds nothing to clean: its fields are taken from the bytes. Any other line is decoded.
    bool read(QByteArrayView line, bool utf8, ListEntry& e)
    {
        if (!isPlainAscii(line)) {
            bool dropped = false;
            if (utf8) {
                // Bytes that are not UTF-8 (a broken sequence, also one cut off at the very end) are
                // removed and the entry counted, as control characters are; a mark inside the line
                // is a character.
                dropped = DropInvalidUtf8(line, m_valid);
                using Flag = QStringConverter::Flag;
                QStringDecoder decoder(QStringConverter::Utf8, Flag::ConvertInitialBom | Flag::Stateless);
                m_line = decoder.decode(dropped ? QByteArrayView(m_valid) : line);
            } else {
                m_line = QString::fromLatin1(line);
            }
            if (!read(QStringView(m_line), e))
                return false;
            if (dropped && m_invalid)
                ++*m_invalid;
            return true;
        }
        QLatin1StringView fields[3];
        int count = 0;
        qsizetype start = 0;
        const char* p = line.data();
        for (qsizetype i = 0; i <= line.size(); ++i) {
            if (i == line.size() || p[i] == m_separator) {
                if (count < 3)
                    fields[count] = QLatin1StringView(p + start, i - start);
                ++count;
                start = i + 1;
            }
        }
        if (!EntryRules::IsValidPlate(fields[0]))
            return false;
        QLatin1StringView second;
        if (m_page == 0) {
            if (count < 2 || !EntryRules::IsValidWiegandNumber(fields[1]))
                return false;
            second = fields[1];
        } else if (count >= 3) {
            // Field 2, ";" and field 3: with ";" as the separator, the bytes that hold them.
            if (m_separator == ';') {
                second = QLatin1StringView(fields[1].data(), fields[2].data() + fields[2].size());
            } else {
                m_secondBytes.resize(0);
                m_secondBytes.append(fields[1].data(), fields[1].size())
                    .append(';')
                    .append(fields[2].data(), fields[2].size());
                second = QLatin1StringView(m_secondBytes);
            }
        } else if (count != 1) {
            return false;
        }
        e.first = PackedText::fromLatin1(fields[0]);
        if (m_page == 0 || count != 1) {
            if (m_lastSecond.isNull() || !(m_lastSecond == second))
                m_lastSecond = PackedText::fromLatin1(second);
            e.second = m_lastSecond;
        }
        return true;
    }

private:
    static bool isPlainAscii(QByteArrayView line)
    {
        for (const char ch : line) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c > 0x7E || c == '"')
                return false;
        }
        return !line.isEmpty();
    }

    int m_page;
    char m_separator;
    qsizetype* m_cleaned;
    qsizetype* m_invalid;
    QByteArray m_valid;
    QString m_scratch;
    QString m_line;
    QByteArray m_secondBytes;
    PackedText m_lastSecond;  // equal validity texts share one
};

}  // namespace

ListRows ParseDeviceText(int page, QStringView text, qsizetype* cleaned)
{
    ListRows entries;
    RowBudget::Reserve(entries, static_cast<size_t>(countContentLines(text)), static_cast<size_t>(text.size()) * 2);
    DeviceLineReader reader(page, cleaned);
    ForEachTextLine(text, [&](QStringView line, qsizetype) {
        ListEntry e;
        if (!reader.read(line, e))
            return;
        e.rowNumber = static_cast<qint32>(entries.size() + 1);
        entries.push_back(std::move(e));
    });
    return entries;
}

ListRows ParseDeviceBody(
    int page, const QByteArray& body, const QByteArray& contentType, qsizetype* cleaned, qsizetype* invalid)
{
    const std::optional<QStringConverter::Encoding> encoding = BodyEncoding(body, contentType);
    const bool utf8 = encoding == QStringConverter::Utf8;
    if (encoding && !utf8 && *encoding != QStringConverter::Latin1)
        return ParseDeviceText(page, DecodeBody(body, contentType), cleaned);
    QByteArrayView bytes(body);
    // The decoder of the whole text would drop a leading byte order mark.
    if (utf8 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    ListRows entries;
    RowBudget::Reserve(entries, static_cast<size_t>(CountContentLines(bytes)), static_cast<size_t>(bytes.size()));
    DeviceLineReader reader(page, cleaned, utf8 ? invalid : nullptr);
    ForEachByteLine(bytes, [&](QByteArrayView line) {
        ListEntry e;
        if (!reader.read(line, utf8, e))
            return;
        e.rowNumber = static_cast<qint32>(entries.size() + 1);
        entries.push_back(std::move(e));
    });
    return entries;
}

}  // namespace DeviceFormat
