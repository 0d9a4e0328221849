#include "storage/ListFiles.h"

#include "lists/EntryRules.h"
#include "lists/ListStore.h"
#include "lists/RowBudget.h"
#include "storage/Cp1252.h"
#include "storage/ListFileParts.h"
#include "storage/ListLineReader.h"
#include "storage/RecordFormat.h"
#include "storage/TextFile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace {

QString noMemoryMessage(const QString& path, qsizetype bytes)
{
    return QStringLiteral("Not enough memory to read %1 (%2 MB); the list stays as it was.")
        .arg(path)
        .arg(bytes / (1024 * 1024));
}

}  // namespace

QString SkipReasonText(SkipReason reason)
{
    switch (reason) {
    case SkipReason::NoPlate: return QStringLiteral("no plate");
    case SkipReason::PlateTooLong:
        return QStringLiteral("plate longer than %1 characters").arg(EntryRules::kMaxPlateLength);
    case SkipReason::NoSecond: return QStringLiteral("no Wiegand id-number");
    case SkipReason::BadNumber: return QStringLiteral("not a Wiegand id-number");
    case SkipReason::BadValidity: return QStringLiteral("not a validity");
    case SkipReason::TooManyFields: return QStringLiteral("more fields than the list takes");
    }
    return {};
}

QString CleanedEntriesMessage(qsizetype n)
{
    return QStringLiteral("%1 %2 control characters that a list file cannot hold; they were removed.")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("entry held") : QStringLiteral("entries held"));
}

FileResult LoadListFile(
    ListStore& list, const QString& path, int firstLine, QChar delimiter, QChar quote, bool blanksSeparate)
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

        const bool wiegand = list.kind() == ListStore::Kind::Wiegand;
        const qsizetype first = qMax(firstLine, 1);
        ListRows rows;
        if (IsSingleByteText(read.bytes)) {
            // The lines before the first one to read are passed over as bytes.
            QByteArrayView text = SingleByteTextPart(read.bytes);
            qsizetype start = 0;
            for (qsizetype line = 1; line < first && start < text.size(); ++line)
                start = NextLineStart(text, start);
            ReadSingleByteLines(text.sliced(start), wiegand, delimiter, quote, blanksSeparate, rows, result);
        } else {
            RowBudget::Reserve(rows, static_cast<size_t>(CountContentLines(read.bytes)), static_cast<size_t>(size));
            ListLineReader reader(wiegand, delimiter, quote, blanksSeparate);
            ForEachFileLine(read.bytes, [&](QStringView line, qsizetype number) {
                if (number < first)
                    return;
                ListEntry e;
                if (!reader.read(line, e))
                    return;
                e.rowNumber = static_cast<qint32>(rows.size() + 1);
                rows.push_back(std::move(e));
            });
            result.linesConsidered = reader.considered();
            result.entriesCleaned = reader.entriesCleaned();
            result.skippedBy = reader.skippedBy();
        }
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

FormSample SampleListForm(const QString& path, bool wiegand, QChar delimiter, QChar quote)
{
    FormSample sample;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return sample;
    QByteArray bytes = file.read(64 * 1024);
    // A line cut by the sample's end is left out.
    if (!file.atEnd()) {
        const qsizetype end = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        bytes.truncate(end < 0 ? 0 : end + 1);
    }
    ForEachFileLine(bytes, [&](QStringView line, qsizetype) {
        if (sample.lines >= kFormSampleLines || EntryRules::TrimBlanks(line).isEmpty())
            return;
        ++sample.lines;
        int fields = 0;
        bool ok = true;
        ForEachRecordField(line, delimiter, quote, true, [&](QStringView field) {
            if (fields == 0) {
                ok = EntryRules::IsValidPlate(field);
                for (const QChar c : field)
                    ok = ok && c != u';' && c != u',' && c != u'\t' && c != u'"' && c != u'\'';
            } else if (fields == 1 && wiegand) {
                ok = ok && EntryRules::IsValidWiegandNumber(field);
            }
            return ++fields <= 2 && ok;
        });
        // A plate list's line may end without the delimiter (a tab or space is taken for a blank).
        if (!ok || fields > 2 || (wiegand && fields != 2))
            ++sample.misread;
    });
    return sample;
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
        // A text shared by many entries (one validity period) is encoded once.
        if (t.sharedId() == m_lastShared && m_lastShared) {
            std::memcpy(reserve(m_lastBytes.size()), m_lastBytes.constData(), size_t(m_lastBytes.size()));
            m_pos += m_lastBytes.size();
            return true;
        }
        const qsizetype start = m_pos;
        if (!field(carried(PackedText::View(t)), delimiter, quote))
            return false;
        m_lastShared = t.sharedId();
        m_lastBytes = QByteArray(m_buf.constData() + start, m_pos - start);
        return true;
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

    QByteArrayView pending() const { return QByteArrayView(m_buf.constData(), m_pos); }
    void clear() { m_pos = 0; }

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
    // Separator and quote stay the same for a writer, and the rows live while it writes them.
    const void* m_lastShared = nullptr;
    QByteArray m_lastBytes;
};

// Pieces of this size keep the buffer of a save in the cache and its memory small.
constexpr qsizetype kPieceBytes = 256 * 1024;

// The bytes of a list file, handed to put piece by piece. restart drops the pieces handed so
// far: a character Windows-1252 lacks turns the whole file into UTF-8. Stops at the first put or
// restart that fails.
void streamListFile(const ListRows& rows, QChar delimiter, QChar quote, const std::function<bool(QByteArrayView)>& put,
    const std::function<bool()>& restart)
{
    Cp1252RecordWriter writer(kPieceBytes + kPieceBytes / 8);
    const char16_t d = delimiter.unicode();
    const char16_t q = quote.unicode();
    bool handed = false;
    bool fits = true;
    for (const ListEntry& e : rows) {
        fits = writer.field(e.first, d, q) && writer.put(d) && writer.field(e.second, d, q) && writer.put(u'\r')
            && writer.put(u'\n');
        if (!fits)
            break;
        if (writer.pending().size() >= kPieceBytes) {
            // A file that starts like a byte order mark would read back as another encoding.
            if (!handed && StartsWithByteOrderMark(writer.pending())) {
                fits = false;
                break;
            }
            if (!put(writer.pending()))
                return;
            writer.clear();
            handed = true;
        }
    }
    if (fits && !handed && StartsWithByteOrderMark(writer.pending()))
        fits = false;
    if (fits) {
        if (!writer.pending().isEmpty())
            put(writer.pending());
        return;
    }
    if (handed && !restart())
        return;

    // Characters a list file cannot carry are left out, as CarriedText says.
    QString cleaned;
    const auto carried = [&cleaned](QStringView text) -> QStringView { return CarriedText(text, cleaned); };
    QString text;
    for (const ListEntry& e : rows) {
        const QString first = carried(PackedText::View(e.first)).toString();
        AppendRecord2(text, first, carried(PackedText::View(e.second)), delimiter, quote);
        text.append(QLatin1String("\r\n"));
    }
    put(EncodeUtf8WithMark(text));
}

}  // namespace

QByteArray EncodeListFile(const ListStore& list, QChar delimiter, QChar quote)
{
    return EncodeListFile(list.entries(), delimiter, quote);
}

QByteArray EncodeListFile(const ListRows& rows, QChar delimiter, QChar quote)
{
    qsizetype total = 0;
    for (const ListEntry& e : rows)
        total += e.first.size() + e.second.size() + 3;
    QByteArray bytes;
    bytes.reserve(total + total / 8);
    streamListFile(
        rows, delimiter, quote,
        [&bytes](QByteArrayView piece) {
            bytes.append(piece);
            return true;
        },
        [&bytes] {
            bytes.clear();
            return true;
        });
    return bytes;
}

FileResult SaveListFile(const ListStore& list, const QString& path, QChar delimiter, QChar quote)
{
    return SaveListFile(list.entries(), path, delimiter, quote);
}

FileResult SaveListFile(const ListRows& rows, const QString& path, QChar delimiter, QChar quote)
{
    FileResult result;
    QString error;
    QSaveFile file(path);
    AtomicFileWriter out(file);
    // Written as encoded, piece by piece: the bytes of a whole large list are never held. A
    // failed write stops the stream, and commit reports it.
    const auto write = [&out](QByteArrayView piece) { return out.write(piece); };
    const auto restart = [&out] { return out.restart(); };
    // Owner-only whatever the umask: the plates are personal data.
    if (!out.open(&error, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || (streamListFile(rows, delimiter, quote, write, restart), !out.commit(&error))) {
        result.ok = false;
        result.error = error;
    }
    return result;
}
