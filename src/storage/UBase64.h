#pragma once
// Base64 with the standard alphabet and "=" padding, broken into lines of 40 characters
// joined by CR LF; the decoder skips every byte outside the alphabet and "=".

#include <QByteArray>

class QIODevice;

// Reads source from its current position to its end and appends the Base64 text to dest.
void EncodeBase64Stream(QIODevice& source, QIODevice& dest);
// Reads Base64 text from source's current position to its end and appends the decoded
// bytes to dest. Source must be seekable: the skip step steps back one byte.
void DecodeBase64Stream(QIODevice& source, QIODevice& dest);

// Encodes all of bytes; the text carries its line breaks.
QByteArray EncodeBase64(const QByteArray& bytes);
// Decodes text into raw bytes.
QByteArray DecodeBase64(const QByteArray& text);
