#include "storage/ListFiles.h"

#include "lists/AccessListModel.h"
#include "lists/EntryRules.h"
#include "lists/RowBudget.h"
#include "storage/Cp1252.h"
#include "storage/RecordFormat.h"
#include "storage/TextFile.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Lines that hold something other than blanks: an upper bound of the entries a file can give,
// whatever its line ends (a file of empty lines reserves nothing).
qsizetype countContentLines(const QByteArray& bytes)
{
    qsizetype count = 0;
    bool content = false;
    for (const char c : bytes) {
        if (c == '\n' || c == '\r') {
            count += content ? 1 : 0;
            content = false;
        } else if (static_cast<unsigned char>(c) > 32) {
            content = true;
        }
    }
    return count + (content ? 1 : 0);
}

QString noMemoryMessage(const QString& path, qsizetype bytes)
{
    return QStringLiteral("Not enough memory to read %1 (%2 MB); the list stays as it was.")
        .arg(path)
        .arg(bytes / (1024 * 1024));
}

}  // namespace

QString CleanedEntriesMessage(qsizetype n)
{
    return QStringLiteral("%1 %2 control characters that a list file cannot hold; they were removed.")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("entry held") : QStringLiteral("entries held"));
}

FileResult LoadListFile(
    AccessListModel& list, const QString& path, int firstLine, QChar delimiter, QChar quote, bool blanksSeparate)
{
    FileResult result;
    qsizetype size = 0;
    try {
        FileBytesResult read = ReadFileBytes(path);
        if (!read.exists)
            return result;
        if (!read.ok) {
            // The entries stay: an unreadable file must not empty a list that is saved back later.
            result.ok = false;
            result.error = read.error;
            return result;
        }
        size = read.bytes.size();

        const bool wiegand = list.kind() == AccessListModel::Kind::Wiegand;
        const qsizetype first = qMax(firstLine, 1);
        ListRows rows;
        RowBudget::Reserve(rows, static_cast<size_t>(countContentLines(read.bytes)), static_cast<size_t>(size));
        PackedText lastSecond;  // equal second columns (a shared period) share one text
        QString cleaned;
        ForEachFileLine(read.bytes, [&](QStringView line, qsizetype number) {
            if (number < first)
                return;
            ++result.linesConsidered;
            ListEntry e;
            int fields = 0;
            bool rejected = false;
            bool changed = false;
            ReadRecordViews(
                line, delimiter, quote,
                [&](QStringView field) {
                    // A character the file cannot carry back (only a quoted field holds one) is dropped.
                    if (EntryRules::HasControlCharacters(field)) {
                        cleaned = EntryRules::RemoveControlCharacters(field.toString());
                        field = cleaned;
                        changed = true;
                    }
                    if (fields == 0) {
                        if (!EntryRules::IsValidPlate(field)) {
                            rejected = true;
                            return false;
                        }
                        e.first = field;
                    } else {
                        if (wiegand && !EntryRules::IsValidWiegandNumber(field)) {
                            rejected = true;
                            return false;
                        }
                        if (!(lastSecond == field))
                            lastSecond = field;
                        e.second = lastSecond;
                    }
                    return ++fields < 2;
                },
                blanksSeparate);
            if (rejected || fields == 0 || (wiegand && fields < 2))
                return;
            if (changed)
                ++result.entriesCleaned;
            e.rowNumber = static_cast<qint32>(rows.size() + 1);
            rows.push_back(std::move(e));
        });
        read.bytes = QByteArray();
        result.linesSkipped = result.linesConsidered - static_cast<qsizetype>(rows.size());
        list.clearList();
        list.replaceAll(std::move(rows));
    } catch (const std::bad_alloc&) {
        // The list has not been touched yet: it and the file stay whole.
        result = FileResult();
        result.ok = false;
        result.error = noMemoryMessage(path, size);
    }
    return result;
}

namespace {

// A zero character would end the text, CR and LF the line: such characters are left out, so
// that what is written reads back as the same entries. The view lives as long as text and
// cleaned do.
QStringView CarriedText(QStringView text, QString& cleaned)
{
    if (!EntryRules::HasControlCharacters(text))
        return text;
    cleaned = EntryRules::RemoveControlCharacters(text.toString());
    return cleaned;
}

// Writes records straight into Windows-1252 bytes; gives up (false) at the first character
// the code page lacks, and the caller then writes the whole file as UTF-8.
class Cp1252RecordWriter
{
public:
    explicit Cp1252RecordWriter(qsizetype expected) { m_buf.resize(qMax<qsizetype>(expected, 64)); }

    // An inline text of printable ASCII without the separator or quote goes out as it is.
    bool field(const PackedText& t, char16_t delimiter, char16_t quote)
    {
        if (t.isInline()) {
            const QLatin1StringView s = t.latin1();
            bool plain = true;
            for (const char c : s) {
                const auto u = static_cast<unsigned char>(c);
                if (u <= 32 || u >= 0x7F || u == delimiter || u == quote) {
                    plain = false;
                    break;
                }
            }
            if (plain) {
                std::memcpy(reserve(s.size()), s.data(), size_t(s.size()));
                m_pos += s.size();
                return true;
            }
        }
        return field(carried(PackedText::View(t)), delimiter, quote);
    }

    bool field(QStringView f, char16_t delimiter, char16_t quote)
    {
        bool quoted = false;
        for (QChar ch : f) {
            const char16_t c = ch.unicode();
            if (c <= 255 && (c == quote || c == delimiter || (c >= 1 && c <= 32))) {
                quoted = true;
                break;
            }
        }
        char* out = reserve(2 * f.size() + 2);
        qsizetype k = 0;
        const char q = quoted ? toByte(quote) : 0;
        if (quoted && q == 0 && quote != 0)
            return false;
        if (quoted)
            out[k++] = q;
        for (QChar ch : f) {
            const char16_t c = ch.unicode();
            char b;
            if (c < 0x80) {
                b = char(c);
            } else {
                b = toByte(c);
                if (b == 0)
                    return false;
            }
            out[k++] = b;
            if (quoted && c == quote)
                out[k++] = b;
        }
        if (quoted)
            out[k++] = q;
        m_pos += k;
        return true;
    }

    bool put(char16_t c)
    {
        const char b = c < 0x80 ? char(c) : toByte(c);
        if (b == 0 && c != 0)
            return false;
        *reserve(1) = b;
        ++m_pos;
        return true;
    }

    QByteArray take()
    {
        m_buf.truncate(m_pos);
        return std::move(m_buf);
    }

private:
    char* reserve(qsizetype n)
    {
        if (m_pos + n > m_buf.size())
            m_buf.resize(qMax(m_buf.size() * 2, m_pos + n));
        return m_buf.data() + m_pos;
    }

    // The byte of a character outside ASCII, or 0 when Windows-1252 has none.
    static char toByte(char16_t c)
    {
        bool lossless = false;
        const QChar ch(c);
        const QByteArray b = ToCp1252(QStringView(&ch, 1), &lossless);
        return lossless && b.size() == 1 ? b[0] : char(0);
    }

    QStringView carried(QStringView text) { return CarriedText(text, m_cleaned); }

    QByteArray m_buf;
    qsizetype m_pos = 0;
    QString m_cleaned;
};

}  // namespace

QByteArray EncodeListFile(const AccessListModel& list, QChar delimiter, QChar quote)
{
    return EncodeListFile(list.entries(), delimiter, quote);
}

QByteArray EncodeListFile(const ListRows& rows, QChar delimiter, QChar quote)
{
    qsizetype total = 0;
    for (const ListEntry& e : rows)
        total += e.first.size() + e.second.size() + 3;

    // Characters a list file cannot carry are left out, as CarriedText says.
    QString cleaned;
    const auto carried = [&cleaned](QStringView text) -> QStringView { return CarriedText(text, cleaned); };
    Cp1252RecordWriter writer(total + total / 8);
    const char16_t d = delimiter.unicode();
    const char16_t q = quote.unicode();
    bool fits = true;
    for (const ListEntry& e : rows) {
        fits = writer.field(e.first, d, q) && writer.put(d) && writer.field(e.second, d, q) && writer.put(u'\r')
            && writer.put(u'\n');
        if (!fits)
            break;
    }
    if (fits) {
        QByteArray bytes = writer.take();
        if (!StartsWithByteOrderMark(bytes))
            return bytes;
    }

    QString text;
    text.reserve(total + 2 * qsizetype(rows.size()));
    for (const ListEntry& e : rows) {
        const QString first = carried(PackedText::View(e.first)).toString();
        AppendRecord2(text, first, carried(PackedText::View(e.second)), delimiter, quote);
        text.append(QLatin1String("\r\n"));
    }
    return EncodeUtf8WithMark(text);
}

FileResult SaveListFile(const AccessListModel& list, const QString& path, QChar delimiter, QChar quote)
{
    return SaveListFile(list.entries(), path, delimiter, quote);
}

FileResult SaveListFile(const ListRows& rows, const QString& path, QChar delimiter, QChar quote)
{
    FileResult result;
    QString error;
    if (!WriteFileAtomic(path, EncodeListFile(rows, delimiter, quote), &error)) {
        result.ok = false;
        result.error = error;
    }
    return result;
}
