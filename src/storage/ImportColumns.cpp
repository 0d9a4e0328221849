/*
 * Takes entries out of delimited text by column, both for whole texts and for single lines of a
 * preview. RoleOfColumn and ColumnRoleName label the preview's columns, while SplitColumns and
 * PickColumns split one line with the record reader. ReadListBytes reads a whole text into rows.
 * When the columns are in list form and the text is single-byte, it reads in parts; otherwise it
 * goes line by line through ListLineReader or ColumnEntryReader and collects that reader's counts.
 */
#include "storage/ImportColumns.h"

#include "lists/EntryRules.h"
#include "lists/RowBudget.h"
#include "storage/ColumnEntryReader.h"
#include "storage/ListFileParts.h"
#include "storage/ListLineReader.h"
#include "storage/RecordFormat.h"
#include "storage/TextFile.h"

#include <new>

ColumnRole RoleOfColumn(const ImportColumns& columns, int column)
{
    // Plate is tested first, so if both columns were equal the column would count as the plate;
    // isValid refuses such columns.
    if (column == columns.plate)
        return ColumnRole::Plate;
    if (column == columns.second)
        return ColumnRole::Second;
    return ColumnRole::None;
}

QString ColumnRoleName(ColumnRole role, bool wiegand)
{
    switch (role) {
    case ColumnRole::Plate: return QStringLiteral("plate");
    case ColumnRole::Second: return wiegand ? QStringLiteral("Wiegand id-number") : QStringLiteral("validity");
    case ColumnRole::None: break;
    }
    return {};
}

QStringList SplitColumns(QStringView line, QChar delimiter, QChar quote, const ImportColumns& columns)
{
    // columns is used only to choose whether blanks separate fields.
    return ReadRecord(line, delimiter, quote, columns.blanksSeparate());
}

bool PickColumns(
    QStringView line, QChar delimiter, QChar quote, const ImportColumns& columns, QString& plate, QString& second)
{
    // The walk goes no further than the later of the two columns: the callback returns false on
    // reaching it.
    const int last = qMax(columns.plate, columns.second);
    int column = 0;
    bool havePlate = false;
    // second is cleared because a line shorter than its column never assigns it; plate is not, so
    // on false the caller's plate keeps its old value. Example: with plate 3, second 1 and
    // "a;b;c;d", second is "a", plate is "c", and the walk ends at column 3.
    second.clear();
    ForEachRecordField(line, delimiter, quote, columns.blanksSeparate(), [&](QStringView field) {
        ++column;
        if (column == columns.plate) {
            plate = field.toString();
            havePlate = true;
        } else if (column == columns.second) {
            second = field.toString();
        }
        return column < last;
    });
    return havePlate;
}

FileResult ReadListBytes(const QByteArray& bytes, bool wiegand, int firstLine, QChar delimiter, QChar quote,
    const ImportColumns& columns, ListRows& rows, bool blanksSeparate, bool importChecks)
{
    FileResult result;
    rows.clear();
    // A firstLine of 0 or below reads from the first line.
    const qsizetype first = qMax(firstLine, 1);
    try {
        if (columns.isListForm() && IsSingleByteText(bytes)) {
            // The list file's own reader, in parts side by side; the lines before the first one
            // to read are passed over as bytes.
            QByteArrayView text = SingleByteTextPart(bytes);
            qsizetype start = 0;
            for (qsizetype line = 1; line < first && start < text.size(); ++line)
                start = NextLineStart(text, start);
            ReadSingleByteLines(
                text.sliced(start), wiegand, delimiter, quote, blanksSeparate, rows, result, {}, importChecks);
        } else {
            // The reservation is made from the line count and byte size before any entry is read;
            // running out of memory here is caught below as well.
            RowBudget::Reserve(rows, static_cast<size_t>(CountContentLines(bytes)), static_cast<size_t>(bytes.size()));
            ListLineReader listReader(wiegand, delimiter, quote, blanksSeparate);
            listReader.setImportChecks(importChecks);
            ColumnEntryReader columnReader(wiegand, delimiter, quote, columns);
            columnReader.setImportChecks(importChecks);
            const bool listForm = columns.isListForm();
            ForEachFileLine(bytes, [&](QStringView line, qsizetype number) {
                // Lines before first never reach a reader, so they are not counted as considered.
                if (number < first)
                    return;
                ListEntry e;
                if (!(listForm ? listReader.read(line, e) : columnReader.read(line, e)))
                    return;
                // rowNumber is the row's place in rows, not its file line, so skipped lines leave
                // no gap in the numbering.
                e.rowNumber = static_cast<qint32>(rows.size() + 1);
                rows.push_back(std::move(e));
            });
            result.linesConsidered = listForm ? listReader.considered() : columnReader.considered();
            result.entriesCleaned = listForm ? listReader.entriesCleaned() : columnReader.cleaned();
            result.skippedBy = listForm ? listReader.skippedBy() : columnReader.skippedBy();
        }
        // Example: 10 lines considered and 7 rows taken gives 3 skipped; this holds for both
        // reading paths.
        result.linesSkipped = result.linesConsidered - static_cast<qsizetype>(rows.size());
    } catch (const std::bad_alloc&) {
        rows = ListRows();
        result = FileResult();
        result.ok = false;
        // All rows and counts are reset, and the size is given in whole MiB, so a text under 1 MiB
        // shows 0.
        result.error = QStringLiteral("Not enough memory to read %1 MB of entries").arg(bytes.size() / (1024 * 1024));
    }
    return result;
}
