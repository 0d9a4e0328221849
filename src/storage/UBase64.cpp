#include "storage/UBase64.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr int kLineLength = 40;

constexpr int kChunkBytes = 510;  // 170 groups of three: padding can only end the input
constexpr int kChunkText = kChunkBytes / 3 * 4 + (kChunkBytes / 3 * 4 / kLineLength) * 2;
constexpr int kBlockChars = 76;  // 19 groups of four
constexpr int kBlockBytes = kBlockChars / 4 * 3;

// Value of each accepted character ("=" counts 0); -1 for bytes the decoder skips.
constexpr std::array<std::int8_t, 256> makeReverse()
{
    std::array<std::int8_t, 256> t{};
    for (auto& v : t)
        v = -1;
    for (int i = 0; i < 64; ++i)
        t[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    t[static_cast<std::uint8_t>(kPad)] = 0;
    return t;
}
constexpr std::array<std::int8_t, 256> kReverse = makeReverse();

inline bool accepted(char c)
{
    return kReverse[static_cast<std::uint8_t>(c)] >= 0;
}

// Drops the bytes outside the accepted set from buf[0, n) and returns how many remain.
int compact(char* buf, int n)
{
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (accepted(buf[i]))
            buf[kept++] = buf[i];
    }
    return kept;
}

// Decodes n accepted characters into out, returning the byte count. A group ends at its
// first "=", and a short last group is read as if padded: each character before the end
// carries six bits and only whole bytes come out, so "x===" or a lone last character
// yields nothing, and "xy=z" yields what "xy==" does.
int decodeBlock(const char* in, int n, std::uint8_t* out)
{
    int w = 0;
    for (int g = 0; g < n; g += 4) {
        int len = 0;
        int s[4] = {0, 0, 0, 0};
        while (len < 4 && g + len < n && in[g + len] != kPad) {
            s[len] = kReverse[static_cast<std::uint8_t>(in[g + len])];
            ++len;
        }
        if (len >= 2)
            out[w++] = static_cast<std::uint8_t>((s[0] << 2) | (s[1] >> 4));
        if (len >= 3)
            out[w++] = static_cast<std::uint8_t>(((s[1] << 4) | (s[2] >> 2)) & 255);
        if (len >= 4)
            out[w++] = static_cast<std::uint8_t>(((s[2] << 6) | s[3]) & 255);
    }
    return w;
}

}  // namespace

void EncodeBase64Stream(QIODevice& source, QIODevice& dest)
{
    std::uint8_t chunk[kChunkBytes];
    char text[kChunkText];
    int column = 0;
    for (;;) {
        const qint64 got = source.read(reinterpret_cast<char*>(chunk), kChunkBytes);
        if (got <= 0)
            break;
        const int n = int(got);
        int w = 0;
        for (int start = 0; start < n; start += 3) {
            const int k = std::min(3, n - start);
            const std::uint8_t b0 = chunk[start];
            const std::uint8_t b1 = k > 1 ? chunk[start + 1] : 0;
            const std::uint8_t b2 = k > 2 ? chunk[start + 2] : 0;
            text[w++] = kAlphabet[b0 >> 2];
            text[w++] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
            text[w++] = k < 2 ? kPad : kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
            text[w++] = k < 3 ? kPad : kAlphabet[b2 & 63];
            column += 4;
            if (column == kLineLength) {
                text[w++] = '\r';
                text[w++] = '\n';
                column = 0;
            }
        }
        dest.write(text, w);
    }
}

void DecodeBase64Stream(QIODevice& source, QIODevice& dest)
{
    char block[kBlockChars];
    std::uint8_t bytes[kBlockBytes];
    for (;;) {
        // Skip to the next accepted byte and leave it to be read with the block.
        char c;
        while (source.read(&c, 1) == 1) {
            if (accepted(c)) {
                source.seek(source.pos() - 1);
                break;
            }
        }

        int filled = 0;
        while (filled < kBlockChars) {
            const int want = kBlockChars - filled;
            const qint64 got = source.read(block + filled, want);
            if (got <= 0)
                break;
            filled += compact(block + filled, int(got));
            if (got < want)
                break;  // end of the source
        }
        if (filled == 0)
            break;
        const int n = decodeBlock(block, filled, bytes);
        dest.write(reinterpret_cast<const char*>(bytes), n);
    }
}

namespace {

// The string wrappers run the stream routines over in-memory buffers.
QByteArray runOnBuffers(void (*routine)(QIODevice&, QIODevice&), const QByteArray& input)
{
    QByteArray in = input;
    QBuffer source(&in);
    source.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer dest(&out);
    dest.open(QIODevice::WriteOnly);
    routine(source, dest);
    dest.close();
    return out;
}

}  // namespace

QByteArray EncodeBase64(const QByteArray& bytes)
{
    return runOnBuffers(&EncodeBase64Stream, bytes);
}

QByteArray DecodeBase64(const QByteArray& text)
{
    return runOnBuffers(&DecodeBase64Stream, text);
}
