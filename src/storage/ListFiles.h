#pragma once
// Plate list text files: one delimited record (plate, second column) per line.

#include "lists/ListEntry.h"

#include <QChar>
#include <QString>

#include <array>

class ListStore;

// Why a line gave no entry. The last two only on import, whose lines come from other programs.
enum class SkipReason {
    NoPlate,        // empty, or nothing but blanks and punctuation
    PlateTooLong,   // longer than the longest plate a camera takes
    NoSecond,       // a Wiegand line without its id-number
    BadNumber,      // a Wiegand id-number that does not read as one
    BadValidity,    // a second column that is no validity (a card number, a date of another form)
    TooManyFields,  // more fields than the list takes: a blank or separator inside a field split it
};
inline constexpr size_t kSkipReasonCount = 6;
using SkipCounts = std::array<qsizetype, kSkipReasonCount>;
// The reason in words, for a count ("3 lines: plate longer than 64 characters").
QString SkipReasonText(SkipReason reason);

struct FileResult {
    bool ok = true;
    QString error;  // the message for the operator when ok is false
    // Loads only: the lines from the first line on, and how many of them were skipped.
    qsizetype linesConsidered = 0;
    qsizetype linesSkipped = 0;
    // Entries taken with characters removed that a list file cannot carry (codes below 32 but tab).
    qsizetype entriesCleaned = 0;
    // The skipped lines by reason (SkipReason as index).
    SkipCounts skippedBy{};
};

// Tells the operator that n entries lost characters a list file cannot carry.
QString CleanedEntriesMessage(qsizetype n);

// Replaces the list with the entries of the file from line firstLine (counted from 1) on.
// A missing file leaves the list as it is; so does a file that cannot be read (error).
// Lines whose plate, or (Wiegand list) whose Wiegand id-number, breaks the entry rules are
// skipped; other lists take the second field as validity, empty when there is none.
// blanksSeparate: as ReadRecord (false only for imports of files with blanks inside fields).
FileResult LoadListFile(
    ListStore& list, const QString& path, int firstLine, QChar delimiter, QChar quote, bool blanksSeparate = true);

// How the first lines of a list file (up to kFormSampleLines, within its first 64 KiB) read in a
// separator and quote: a line written in that form holds a plate and at most one more field (on
// the Wiegand list exactly one, a valid Wiegand id-number), and no plate holding a separator or
// quote character (which only a field of another form carries).
struct FormSample {
    qsizetype lines = 0;
    qsizetype misread = 0;  // lines that do not read as written in the form
    bool mostMisread() const { return lines > 0 && misread * 2 >= lines; }
};
inline constexpr qsizetype kFormSampleLines = 1000;
FormSample SampleListForm(const QString& path, bool wiegand, QChar delimiter, QChar quote);

// Writes every entry in row order, one record per line; the old file stays whole on failure.
FileResult SaveListFile(const ListStore& list, const QString& path, QChar delimiter, QChar quote);
// The same from the rows alone (a snapshot taken for a save off the window's thread).
FileResult SaveListFile(const ListRows& rows, const QString& path, QChar delimiter, QChar quote);

// The bytes SaveListFile writes for the list.
QByteArray EncodeListFile(const ListStore& list, QChar delimiter, QChar quote);
QByteArray EncodeListFile(const ListRows& rows, QChar delimiter, QChar quote);
