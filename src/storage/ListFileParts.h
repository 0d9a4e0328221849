#pragma once
// A large list file in single-byte text read in parts side by side: each part counts the lines
// that hold something, then fills its own stretch of the rows sized by that count.

#include "lists/ListEntry.h"
#include "storage/ListFiles.h"

#include <QByteArrayView>
#include <QChar>
#include <functional>

// The start of the line after the one that holds position from (or the end).
qsizetype NextLineStart(QByteArrayView bytes, qsizetype from);

// How many lines of a part may give an entry; CountContentLines unless a test says otherwise.
using PartLineCounter = std::function<qsizetype(QByteArrayView part)>;

// Reads single-byte text from its first line on into rows (numbered from 1), with the lines
// considered and entries cleaned added to result. The same as reading line after line: parts
// after one that skipped lines close up and are numbered again, and a part that gives more
// entries than its count made room for is read again on its own instead of writing past its
// stretch. importChecks: as ListLineReader::setImportChecks.
void ReadSingleByteLines(QByteArrayView text, bool wiegand, QChar delimiter, QChar quote, bool blanksSeparate,
    ListRows& rows, FileResult& result, const PartLineCounter& countLines = {}, bool importChecks = false);
