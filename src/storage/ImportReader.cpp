/*
 * Reads an import and builds the text reported on it. BytesForEncoding adds a UTF-8 byte-order
 * mark when UTF-8 is chosen or detected, so that text without a mark is not read as Windows-1252.
 * ReadImport reads through ReadListBytes with import checks on. When lines were skipped, it walks
 * the text again with an ImportLineJudge only to collect the first few skipped lines with their
 * reasons. The text functions then turn those counts and lines into the report's sentences.
 */
#include "storage/ImportReader.h"

#include "lists/EntryRules.h"
#include "storage/ColumnEntryReader.h"
#include "storage/ListLineReader.h"
#include "storage/TextFile.h"

QStringList EncodingCaptions()
{
    return {QStringLiteral("Automatic"), QStringLiteral("UTF-8"), QStringLiteral("Windows-1252")};
}

std::optional<TextEncoding> EncodingFromName(QStringView name)
{
    // Names are matched regardless of case; any other name gives nullopt for the caller to refuse.
    if (name.compare(u"auto", Qt::CaseInsensitive) == 0)
        return TextEncoding::Automatic;
    if (name.compare(u"utf-8", Qt::CaseInsensitive) == 0 || name.compare(u"utf8", Qt::CaseInsensitive) == 0)
        return TextEncoding::Utf8;
    if (name.compare(u"windows-1252", Qt::CaseInsensitive) == 0 || name.compare(u"cp1252", Qt::CaseInsensitive) == 0)
        return TextEncoding::Windows1252;
    return std::nullopt;
}

bool IsUtf8WithoutMark(QByteArrayView bytes)
{
    // A text that already has a mark does not count as UTF-8 without one, however valid its bytes.
    if (StartsWithByteOrderMark(bytes))
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    bool beyondAscii = false;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        beyondAscii = true;
        int follow = 0;
        char32_t least = 0;
        // C0 and C1 could only begin overlong two-byte forms, so they fall to the refusal below,
        // with F5 to FF and any stray continuation byte (80 to BF).
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
            least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            least = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused.
        if (i + follow >= n)
            return false;
        // The mask keeps the lead byte's value bits: 1F for two bytes, 0F for three, 07 for four.
        // Example: C3 A9 gives (03 << 6) | 29 = E9.
        char32_t code = c & (0x3F >> follow);
        for (int k = 1; k <= follow; ++k) {
            const unsigned char b = p[i + k];
            if ((b & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and codes past U+10FFFF are no UTF-8.
        if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += follow + 1;
    }
    // Pure ASCII gives false: it reads the same in both encodings, so no mark is added.
    return beyondAscii;
}

QByteArray BytesForEncoding(QByteArray bytes, TextEncoding encoding)
{
    // UTF-8 adds the mark unless one is there, Automatic adds it only for valid non-ASCII UTF-8,
    // and Windows-1252 never adds it (an existing mark stays).
    const bool utf8 = encoding == TextEncoding::Utf8 ? !StartsWithByteOrderMark(bytes)
                                                     : encoding == TextEncoding::Automatic && IsUtf8WithoutMark(bytes);
    if (utf8)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

// Both readers are built, but takes uses only the one that listForm selects, always with import
// checks on, as ReadImport asks of ReadListBytes.
struct ImportLineJudge::Readers {
    Readers(const ImportSettings& s)
        : list(s.wiegand, s.delimiter, s.quote, s.blanksSeparate)
        , columns(s.wiegand, s.delimiter, s.quote, s.columns)
        , listForm(s.columns.isListForm())
    {
        list.setImportChecks(true);
        columns.setImportChecks(true);
    }
    ListLineReader list;
    ColumnEntryReader columns;
    bool listForm;
};

ImportLineJudge::ImportLineJudge(const ImportSettings& settings)
    : m_readers(std::make_unique<Readers>(settings))
{}

ImportLineJudge::~ImportLineJudge() = default;

// reason and field are written only for a refused line, and either may be null.
bool ImportLineJudge::takes(QStringView line, SkipReason* reason, QString* field)
{
    ListEntry e;
    Readers& r = *m_readers;
    if (r.listForm ? r.list.read(line, e) : r.columns.read(line, e))
        return true;
    if (reason)
        *reason = r.listForm ? r.list.lastReason() : r.columns.lastReason();
    if (field)
        *field = r.listForm ? r.list.lastField() : r.columns.lastField();
    return false;
}

ImportResult ReadImport(const QByteArray& bytes, const ImportSettings& settings, ListRows& rows)
{
    ImportResult result;
    result.file = ReadListBytes(bytes, settings.wiegand, settings.firstLine, settings.delimiter, settings.quote,
        settings.columns, rows, settings.blanksSeparate, true);
    if (!result.file.ok)
        return result;
    result.taken = static_cast<qsizetype>(rows.size());
    result.longPlates = CountPlatesLongerThanTheField(rows);
    const qsizetype skipped = result.file.linesSkipped;
    // With nothing skipped there is no second pass over the text.
    if (skipped <= 0)
        return result;
    // The lines themselves only for the few shown: the counts came with the read.
    const qsizetype wanted = qMin<qsizetype>(skipped, kSkippedLinesShown);
    ImportLineJudge judge(settings);
    ForEachFileLine(bytes, [&](QStringView line, qsizetype number) {
        // Once enough lines are collected, the callback returns at once for the rest of the text.
        if (number < settings.firstLine || qsizetype(result.firstSkipped.size()) >= wanted)
            return;
        SkippedLine s;
        if (judge.takes(line, &s.reason, &s.field))
            return;
        s.line = number;
        s.text = line.toString();
        result.firstSkipped.push_back(std::move(s));
    });
    return result;
}

qsizetype CountPlatesLongerThanTheField(const ListRows& rows)
{
    qsizetype count = 0;
    for (const ListEntry& e : rows)
        count += e.first.size() > EntryRules::kPlateFieldLength ? 1 : 0;
    return count;
}

QString LongPlatesText(qsizetype count)
{
    if (count <= 0)
        return {};
    // Example for 1: "1 plate is longer than the N characters the plate field holds: the list
    // keeps it whole, the editor would cut it."
    return QStringLiteral("%1 %2 longer than the %3 characters the plate field holds: the list keeps %4 whole, "
                          "the editor would cut %4.")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("plate is") : QStringLiteral("plates are"))
        .arg(EntryRules::kPlateFieldLength)
        .arg(count == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

namespace {

QString shortened(const QString& text)
{
    constexpr qsizetype kMost = 60;
    // A 75-character text shows its first 60 characters followed by "...".
    return text.size() <= kMost ? text : text.left(kMost) + QStringLiteral("...");
}

}  // namespace

QString SkippedLineText(const SkippedLine& skipped)
{
    QString why = SkipReasonText(skipped.reason);
    if (!skipped.field.isEmpty())
        why += QStringLiteral(": \"%1\"").arg(shortened(skipped.field));
    return QStringLiteral("line %1: \"%2\" (%3)").arg(skipped.line).arg(shortened(skipped.text), why);
}

QString SkipCountsText(const SkipCounts& counts)
{
    QStringList parts;
    // The index of counts is the SkipReason value; reasons with no lines are left out, so all
    // zeros give an empty text.
    for (size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > 0)
            parts.append(QStringLiteral("%1 %2").arg(counts[i]).arg(SkipReasonText(static_cast<SkipReason>(i))));
    return parts.join(QStringLiteral(", "));
}

QString ImportReportText(const ImportResult& result, const QString& listTitle)
{
    const qsizetype skipped = result.file.linesSkipped;
    // "line" or "lines" follows the taken count only; the skipped count has no noun of its own.
    QString text = QStringLiteral("Imported into the %1: %2 %3 taken, %4 skipped.")
                       .arg(listTitle)
                       .arg(result.taken)
                       .arg(result.taken == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                       .arg(skipped);
    if (skipped > 0) {
        text += QStringLiteral("\n\nSkipped: ") + SkipCountsText(result.file.skippedBy) + u'.';
        text += QStringLiteral("\n\nThe first skipped lines:");
        for (const SkippedLine& s : result.firstSkipped)
            text += u'\n' + SkippedLineText(s);
    }
    if (result.longPlates > 0)
        text += QStringLiteral("\n\n") + LongPlatesText(result.longPlates);
    if (result.file.entriesCleaned > 0)
        text += QStringLiteral("\n\n") + CleanedEntriesMessage(result.file.entriesCleaned);
    return text;
}
