#pragma once
// What the import dialog shows without being a window: the separator and quote choices,
// and the preview rows, split exactly as the import itself splits the lines.

#include "storage/ImportColumns.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace ImportChoices {

// Item index = position of the character in these texts.
inline constexpr QStringView kDelimiters = u";,\t ";
inline constexpr QStringView kQuotes = u"\"'";

// Texts of the drop-down items, in index order.
QStringList DelimiterItems();
QStringList QuoteItems();

// Item index of a character, -1 when it is not among the choices.
int DelimiterIndex(QChar c);
int QuoteIndex(QChar c);

// Character of an item index, nullopt for no item (-1) or an index out of range.
std::optional<QChar> DelimiterAt(int index);
std::optional<QChar> QuoteAt(int index);

}  // namespace ImportChoices

// Number of preview rows under the heading row.
inline constexpr int kImportPreviewRows = 30;

struct ImportPreviewRow {
    int lineNumber = 0;  // file line shown (from 1); 0 for a row past the end of the file
    QString first;       // plate
    QString second;      // Wiegand id-number or validity
    bool operator==(const ImportPreviewRow&) const = default;
};

// Up to `rows` consecutive lines from firstLine (below 1 counts as 1), split into their first
// two fields. The entry rules are not applied: lines the import will skip are shown too.
// Always returns `rows` rows; those past the end of the file are empty. blanksSeparate: whether
// blanks split unquoted fields (as in list files) or stay inside them.
std::vector<ImportPreviewRow> BuildImportPreview(const QStringList& lines, int firstLine, QChar delimiter, QChar quote,
    int rows = kImportPreviewRows, bool blanksSeparate = true);

// The same over lines that are cut out on demand: lineAt(i) gives line i (from 0).
using ImportLineSource = std::function<QStringView(qsizetype index)>;
std::vector<ImportPreviewRow> BuildImportPreview(qsizetype lineCount, const ImportLineSource& lineAt, int firstLine,
    QChar delimiter, QChar quote, int rows = kImportPreviewRows, bool blanksSeparate = true);

// One preview line with every field it holds (field n of the file is fields[n - 1]).
struct ImportColumnsRow {
    int lineNumber = 0;  // file line shown (from 1); 0 for a row past the end of the file
    QStringList fields;
    bool operator==(const ImportColumnsRow&) const = default;
};

// Up to `rows` consecutive lines from firstLine, each split into all its fields as the import
// splits it under `columns` (blanksSeparate only counts for the list form, as in the import).
// Always returns `rows` rows; those past the end of the file are empty.
std::vector<ImportColumnsRow> BuildColumnsPreview(qsizetype lineCount, const ImportLineSource& lineAt, int firstLine,
    QChar delimiter, QChar quote, const ImportColumns& columns, bool blanksSeparate, int rows = kImportPreviewRows);
