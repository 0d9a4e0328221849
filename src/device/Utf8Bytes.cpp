/*
 * Removes from a byte buffer every byte that starts no well-formed UTF-8 sequence. A first pass
 * walks whole sequences until the first bad one. Only when one is found does it copy the good
 * prefix and continue byte by byte.
 */
#include "device/Utf8Bytes.h"

namespace {

// The length of the valid UTF-8 sequence at p (at most n bytes), 0 when none starts there:
// no overlong forms, no surrogates, nothing above U+10FFFF.
qsizetype utf8SequenceLength(const unsigned char* p, qsizetype n)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 would be overlong two-byte forms, and F5 and above lie past U+10FFFF, so they fall
    // to the rejecting branch.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // After E0 a second byte below A0 is overlong; after ED one above 9F is a surrogate.
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        // After F0 a second byte below 90 is overlong; after F4 one above 8F exceeds U+10FFFF.
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the buffer counts as invalid.
    if (n < length || p[1] < low || p[1] > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return length;
}

}  // namespace

bool DropInvalidUtf8(QByteArrayView bytes, QByteArray& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype length = utf8SequenceLength(p + i, n - i);
        if (length == 0)
            break;
        i += length;
    }
    // The whole buffer is valid, so out is left untouched.
    if (i == n)
        return false;
    out.resize(0);
    out.append(bytes.data(), i);
    while (i < n) {
        const qsizetype length = utf8SequenceLength(p + i, n - i);
        if (length == 0) {
            // Dropping one byte at a time keeps a valid sequence that starts right after a bad
            // byte.
            ++i;
            continue;
        }
        out.append(bytes.data() + i, length);
        i += length;
    }
    return true;
}
