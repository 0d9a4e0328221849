#pragma once
// The sealed text container of the settings file: a header line, then the Base64 text of
// the AES-128-CBC ciphertext (zero IV, zero padding) of the lines in Windows-1252, each
// line followed by CR LF. There is no integrity check: a wrong key gives unreadable lines.

#include "storage/UAES.h"

#include <QString>
#include <QStringList>

// Replaces lines by the container: the header line, then the Base64 text as one item
// (it carries its own CR LF breaks, so written out it becomes lines of 40 characters).
void EncryptStrings(QStringList& lines, const TAESKey& key);

// When lines is a container (at least two lines, a sealed header), replaces it by the
// plain lines; otherwise leaves it untouched. damage, when given, is set to why the opened
// bytes cannot be a sealed text (cut short, a character no text holds, a zero inside the text,
// no line end at its end) and cleared otherwise: there is no checksum, but a damaged or
// wrongly keyed block shows as such bytes with high probability.
// With damage given and found, the lines are those that can still be read: a changed cipher
// character garbles its block and the next, so the lines touching such blocks are left out (each
// run of them replaced by an "[unreadable]" section line, so that the keys after it are never
// taken for those of the section before), and skippedLines, when given, counts them.
void DecryptStrings(
    QStringList& lines, const TAESKey& key, QString* damage = nullptr, qsizetype* skippedLines = nullptr);

// Whether a first line marks a container: upper-cased, it contains "ENCRYPT".
bool IsSealedHeader(const QString& firstLine);

// The header line EncryptStrings writes for the current year.
QString SealedHeader();
