#pragma once
// An import: a file another program wrote, read into the entries of one list. Its encoding is
// chosen or told from its bytes, every line is judged by the entry rules and the import's own
// (a second column that is no validity, more fields than the list takes), and what was skipped
// is counted by reason with the first skipped lines for the operator to read.

#include "lists/ListEntry.h"
#include "storage/ImportColumns.h"
#include "storage/ListFiles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

enum class TextEncoding { Automatic, Utf8, Windows1252 };
// "Automatic", "UTF-8", "Windows-1252": the dialog's items, in the enum's order.
QStringList EncodingCaptions();
// "auto", "utf-8", "windows-1252" on the command line; nullopt for any other word.
std::optional<TextEncoding> EncodingFromName(QStringView name);

// Valid UTF-8 that holds at least one byte above 127 and no byte-order mark: such a file is
// UTF-8 (a Windows-1252 text with letters beyond ASCII almost never reads as valid UTF-8).
bool IsUtf8WithoutMark(QByteArrayView bytes);
// The bytes as the list readers take them: a file read as UTF-8 gets the byte-order mark they
// read UTF-8 by; any other is left as it is (a mark in the file still decides).
QByteArray BytesForEncoding(QByteArray bytes, TextEncoding encoding);

struct ImportSettings {
    bool wiegand = false;
    int firstLine = 1;
    QChar delimiter = u';';
    QChar quote = u'"';
    ImportColumns columns;
    bool blanksSeparate = true;  // the list form's blank rule ("Blanks separate fields")
};

struct SkippedLine {
    qsizetype line = 0;  // from 1
    QString text;
    SkipReason reason = SkipReason::NoPlate;
    QString field;  // the field the reason is about, when there is one
};
inline constexpr int kSkippedLinesShown = 10;

// Judges lines one at a time by the rules the import reads them with: the preview's marks and
// the list of skipped lines.
class ImportLineJudge
{
public:
    explicit ImportLineJudge(const ImportSettings& settings);
    ~ImportLineJudge();
    // True when the line gives an entry; otherwise why not, and the field it is about.
    bool takes(QStringView line, SkipReason* reason = nullptr, QString* field = nullptr);

private:
    struct Readers;
    std::unique_ptr<Readers> m_readers;
};

struct ImportResult {
    FileResult file;  // counts of lines taken and skipped by reason; ok false when memory ran out
    qsizetype taken = 0;
    qsizetype longPlates = 0;  // taken entries whose plate the editor's field would cut
    std::vector<SkippedLine> firstSkipped;
};

// The entries of an import's bytes (in the encoding chosen: BytesForEncoding), in one pass over
// the lines; only when lines were skipped is the file walked again up to the last one listed.
ImportResult ReadImport(const QByteArray& bytes, const ImportSettings& settings, ListRows& rows);

// Entries whose plate is longer than the editor's plate field (EntryRules::kPlateFieldLength).
qsizetype CountPlatesLongerThanTheField(const ListRows& rows);
// "3 plates are longer than the 10 characters the plate field holds: ..."; empty for none.
QString LongPlatesText(qsizetype count);

// "line 7: "AB1;100000" (not a validity: "100000")"
QString SkippedLineText(const SkippedLine& skipped);
// The counts by reason: "2 not a validity, 1 plate longer than 64 characters"; empty for none.
QString SkipCountsText(const SkipCounts& counts);
// What the operator reads after an import: the lines taken and skipped, why, and the first
// skipped lines.
QString ImportReportText(const ImportResult& result, const QString& listTitle);
