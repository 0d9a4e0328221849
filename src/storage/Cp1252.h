#pragma once
// Windows-1252, the single-byte code page used for every conversion between text and
// 8-bit strings (files without a byte-order mark, the sealed settings text).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text to Windows-1252 bytes. A character the code page cannot hold becomes "?" (one per
// code point) and, when lossless is given, sets *lossless to false (true otherwise).
QByteArray ToCp1252(QStringView text, bool* lossless = nullptr);

// Windows-1252 bytes to text. Every byte maps to one character; the five bytes the code
// page leaves undefined (81, 8D, 8F, 90, 9D) map to the control characters of the same
// code, as Windows does, so any byte string survives FromCp1252 then ToCp1252 unchanged.
QString FromCp1252(QByteArrayView bytes);

// The same into out, reusing its buffer: for decoding line after line without an allocation each.
void FromCp1252(QByteArrayView bytes, QString& out);
