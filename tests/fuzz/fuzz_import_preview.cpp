// The Import preview's line cutting: always the asked number of rows, each showing the first two
// fields of its line exactly as the import reads them.
#include "FuzzSupport.h"
#include "import/ImportPreview.h"
#include "storage/RecordFormat.h"
#include "storage/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t choice = in.byte();
    // Bits 0-1 of the first byte pick one of four delimiters, and bit 2 picks one of two quotes.
    const QChar delimiter = ImportChoices::kDelimiters[choice & 3];
    const QChar quote = ImportChoices::kQuotes[(choice >> 2) & 1];
    // Subtracting 8 gives firstLine a range of -8 to 247, so starts below 1 are exercised too.
    const int firstLine = static_cast<int>(in.byte()) - 8;
    // rowCount runs from 1 to 40 and is never 0.
    const int rowCount = 1 + (in.byte() % 40);
    const QStringList lines = DecodeTextLines(in.rest());

    const std::vector<ImportPreviewRow> rows = BuildImportPreview(lines, firstLine, delimiter, quote, rowCount);
    fuzz::require(static_cast<int>(rows.size()) == rowCount, "always the asked number of rows");
    // The overload that takes a count and a per-line accessor must build rows equal to those built
    // from the whole list.
    const std::vector<ImportPreviewRow> cut = BuildImportPreview(
        lines.size(), [&](qsizetype i) { return QStringView(lines[i]); }, firstLine, delimiter, quote, rowCount);
    fuzz::require(cut == rows, "lines cut on demand show the same rows");
    for (int i = 0; i < rowCount; ++i) {
        const ImportPreviewRow& row = rows[static_cast<size_t>(i)];
        const int number = qMax(firstLine, 1) + i;
        // Rows past the last line are padding, with lineNumber 0 and both fields empty.
        if (number > lines.size()) {
            fuzz::require(
                row.lineNumber == 0 && row.first.isEmpty() && row.second.isEmpty(), "rows past the end are empty");
            continue;
        }
        fuzz::require(row.lineNumber == number, "rows show consecutive lines");
        // ReadRecord on the same line is the reference; value() gives an empty string when the
        // line has fewer than two fields.
        const QStringList fields = ReadRecord(lines[number - 1], delimiter, quote);
        fuzz::require(row.first == fields.value(0) && row.second == fields.value(1), "the import's own fields",
            lines[number - 1]);
    }
    return 0;
}
