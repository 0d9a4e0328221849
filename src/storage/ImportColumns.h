#pragma once
// Which columns of a delimited export give an entry: real exports carry more than two
// ("name;department;plate;card;valid until"), so the plate and the second cell (Wiegand
// id-number or validity) are picked by their column. Used by sync and by the Import dialog's
// preview, which marks the columns taken. No widgets.

#include "lists/ListEntry.h"
#include "storage/ListFiles.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

// Columns counted from 1, as the operator sees them in the preview.
struct ImportColumns {
    static constexpr int kMaxColumn = 999;

    int plate = 1;
    int second = 2;
    // Chosen by hand: counted by the separator alone even when they are 1 and 2.
    bool byColumn = false;

    // The columns of a list file: read by its own rules, the fastest way.
    bool isListForm() const { return plate == 1 && second == 2 && !byColumn; }
    // Both within 1..kMaxColumn and not the same column.
    bool isValid() const
    {
        return plate >= 1 && plate <= kMaxColumn && second >= 1 && second <= kMaxColumn && plate != second;
    }
    // Blanks stay inside fields of an export picked by column ("John Smith" is one column); a list
    // file read by its own rules has blanks between fields.
    bool blanksSeparate() const { return isListForm(); }
    bool operator==(const ImportColumns&) const = default;
};

// What a column of the preview is taken for.
enum class ColumnRole { None, Plate, Second };
ColumnRole RoleOfColumn(const ImportColumns& columns, int column);
// "plate", "second" or empty: the preview's column heading note.
QString ColumnRoleName(ColumnRole role, bool wiegand);

// All fields of one line, for a preview that shows every column (column n is index n - 1).
QStringList SplitColumns(QStringView line, QChar delimiter, QChar quote, const ImportColumns& columns);
// The two cells a line gives under the columns (before the entry rules); false when the line
// has no plate column. A missing second column gives an empty second cell.
bool PickColumns(
    QStringView line, QChar delimiter, QChar quote, const ImportColumns& columns, QString& plate, QString& second);

// The entries of a delimited text (a file's bytes as ReadFileBytes gives them) from line firstLine
// (from 1) on, by the entry rules of the list kind: lines without a valid plate, or on the Wiegand
// list without a valid id-number, are skipped and counted. Returns the counts; ok false (error set)
// only when memory runs out. Rows are numbered from 1. blanksSeparate: as ReadRecord, for the list
// form; importChecks: as ListLineReader::setImportChecks.
FileResult ReadListBytes(const QByteArray& bytes, bool wiegand, int firstLine, QChar delimiter, QChar quote,
    const ImportColumns& columns, ListRows& rows, bool blanksSeparate = true, bool importChecks = false);
