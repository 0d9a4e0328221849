/*
 * Gives the import dialog its separator and quote choices and its preview rows. The drop-down
 * items and the character lookups share the order of kDelimiters and kQuotes, so an item index
 * maps to a character and back. The preview builders read lines through a source function, from
 * firstLine on, with the same record readers the import uses. Each returns a fixed number of rows,
 * and rows past the end of the file keep line number 0.
 */
#include "import/ImportPreview.h"

#include "storage/RecordFormat.h"

namespace ImportChoices {

QStringList DelimiterItems()
{
    // Item order must match kDelimiters: semicolon, comma, tab, space.
    return {QStringLiteral("; <semicolon>"), QStringLiteral(", <comma>"), QStringLiteral("  <tab>"),
        QStringLiteral("  <space>")};
}

QStringList QuoteItems()
{
    return {QStringLiteral("\""), QStringLiteral("'")};
}

int DelimiterIndex(QChar c)
{
    // indexOf yields -1 for a character not among the choices, which means no item is selected.
    return static_cast<int>(kDelimiters.indexOf(c));
}

int QuoteIndex(QChar c)
{
    return static_cast<int>(kQuotes.indexOf(c));
}

std::optional<QChar> DelimiterAt(int index)
{
    if (index < 0 || index >= kDelimiters.size())
        return std::nullopt;
    return kDelimiters[index];
}

std::optional<QChar> QuoteAt(int index)
{
    if (index < 0 || index >= kQuotes.size())
        return std::nullopt;
    return kQuotes[index];
}

}  // namespace ImportChoices

std::vector<ImportPreviewRow> BuildImportPreview(
    const QStringList& lines, int firstLine, QChar delimiter, QChar quote, int rows, bool blanksSeparate)
{
    // Adapts a string list to the line source, indexed from 0.
    return BuildImportPreview(
        lines.size(), [&lines](qsizetype i) { return QStringView(lines[i]); }, firstLine, delimiter, quote, rows,
        blanksSeparate);
}

std::vector<ImportPreviewRow> BuildImportPreview(qsizetype lineCount, const ImportLineSource& lineAt, int firstLine,
    QChar delimiter, QChar quote, int rows, bool blanksSeparate)
{
    // Rows are sized up front, with a negative count giving none, so rows past the file's end stay
    // default.
    std::vector<ImportPreviewRow> out(static_cast<size_t>(qMax(rows, 0)));
    const qint64 first = qMax(firstLine, 1);
    QString fields[2];
    for (int r = 0; r < rows; ++r) {
        // n is the file line counted from 1, so lineAt gets n - 1. Example: firstLine 5 and r 0
        // read lineAt(4).
        const qint64 n = first + r;
        // Lines are consecutive, so the first one beyond the file ends the loop.
        if (n > lineCount)
            break;
        ImportPreviewRow& row = out[static_cast<size_t>(r)];
        row.lineNumber = static_cast<int>(n);
        // The same reader, with the same field limit, as the import itself.
        const int count = ReadRecordFields(lineAt(n - 1), delimiter, quote, fields, 2, blanksSeparate);
        if (count >= 1)
            row.first = std::move(fields[0]);
        if (count >= 2)
            row.second = std::move(fields[1]);
        // Both slots are cleared, since a moved-from QString need not be empty, before the next
        // line is read into them.
        fields[0] = QString();
        fields[1] = QString();
    }
    return out;
}

std::vector<ImportColumnsRow> BuildColumnsPreview(qsizetype lineCount, const ImportLineSource& lineAt, int firstLine,
    QChar delimiter, QChar quote, const ImportColumns& columns, bool blanksSeparate, int rows)
{
    std::vector<ImportColumnsRow> out(static_cast<size_t>(qMax(rows, 0)));
    const qint64 first = qMax(firstLine, 1);
    // A list file is read with the dialog's blank rule; an export picked by column by its own.
    const bool blanks = columns.isListForm() ? blanksSeparate : columns.blanksSeparate();
    for (int r = 0; r < rows; ++r) {
        const qint64 n = first + r;
        if (n > lineCount)
            break;
        ImportColumnsRow& row = out[static_cast<size_t>(r)];
        row.lineNumber = static_cast<int>(n);
        // Every field of the line is kept, so the columns dialog can offer any of them.
        row.fields = ReadRecord(lineAt(n - 1), delimiter, quote, blanks);
    }
    return out;
}
