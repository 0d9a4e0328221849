#pragma once
// Bytes that are not UTF-8 in an answer that declares UTF-8: left out, so that the readers of a
// camera's answer agree and can count the entries that held some.

#include <QByteArray>
#include <QByteArrayView>

// The bytes without those that start no valid UTF-8 sequence (no overlong forms, no surrogates,
// nothing above U+10FFFF); false, with out untouched, when there were none.
bool DropInvalidUtf8(QByteArrayView bytes, QByteArray& out);
