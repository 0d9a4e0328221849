#include "storage/UBase64.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Deterministic bytes for round trips.
QByteArray patternBytes(int n, std::uint32_t seed)
{
    QByteArray out(n, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (int i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        out[i] = char(x >> 24);
    }
    return out;
}

// Independent oracle for the line layout: Qt's single-line Base64 cut into lines of 40,
// a CR LF after each full line.
QByteArray expectedLines(const QByteArray& bytes)
{
    const QByteArray flat = bytes.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < flat.size(); i += 40) {
        out += flat.mid(i, 40);
        if (i + 40 <= flat.size())
            out += "\r\n";
    }
    return out;
}

struct Rfc4648Case {
    const char* bytes;
    const char* text;
};

const Rfc4648Case kRfc4648[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64, Rfc4648TestVectorsEncodeAndDecode)
{
    for (const auto& c : kRfc4648) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(EncodeBase64(QByteArray(c.bytes)), QByteArray(c.text));
        EXPECT_EQ(DecodeBase64(QByteArray(c.text)), QByteArray(c.bytes));
    }
}

TEST(Base64, LinesOfFortyWithBreakAfterEveryFullLine)
{
    EXPECT_EQ(EncodeBase64(patternBytes(30, 1)).size(), 42);
    EXPECT_TRUE(EncodeBase64(patternBytes(30, 1)).endsWith("\r\n"));

    const QByteArray t31 = EncodeBase64(patternBytes(31, 2));
    EXPECT_EQ(t31.size(), 40 + 2 + 4);
    EXPECT_EQ(t31.indexOf("\r\n"), 40);
    EXPECT_TRUE(t31.endsWith("=="));

    const QByteArray t60 = EncodeBase64(patternBytes(60, 3));
    EXPECT_EQ(t60.size(), 2 * 42);
    EXPECT_EQ(t60.indexOf("\r\n"), 40);
    EXPECT_EQ(t60.mid(82), QByteArray("\r\n"));

    // Across the 510-byte chunk the column runs on, so lines never break early.
    for (int n : {0, 1, 2, 3, 29, 30, 31, 59, 60, 61, 509, 510, 511, 540, 1020, 1021, 2000}) {
        SCOPED_TRACE(n);
        const QByteArray bytes = patternBytes(n, std::uint32_t(n));
        EXPECT_EQ(EncodeBase64(bytes), expectedLines(bytes));
    }
}

TEST(Base64, AllByteValuesSurvive)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    EXPECT_EQ(DecodeBase64(EncodeBase64(all)), all);
}

TEST(Base64, RoundTripOfEveryLengthAcrossChunkAndBlock)
{
    for (int n = 0; n <= 1100; ++n) {
        const QByteArray bytes = patternBytes(n, std::uint32_t(n) + 7);
        ASSERT_EQ(DecodeBase64(EncodeBase64(bytes)), bytes) << "length " << n;
    }
}

TEST(Base64, IgnoresBreaksAndBlanksWhereverTheyStand)
{
    const QByteArray bytes = patternBytes(200, 11);
    const QByteArray flat = bytes.toBase64();
    const char* separators[] = {"\r\n", "\n", " ", "\t", " \t\r\n\n "};
    for (const char* sep : separators) {
        QByteArray text;
        for (qsizetype i = 0; i < flat.size(); ++i) {
            text += flat[i];
            if (i % 3 == 1)
                text += sep;  // inside groups as well as between them
        }
        EXPECT_EQ(DecodeBase64(text), bytes) << "separator of " << std::strlen(sep);
    }
}

TEST(Base64, IgnoresEveryByteOutsideTheAcceptedSet)
{
    QByteArray junk;
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=')
            junk += c;
    }
    ASSERT_EQ(junk.size(), 256 - 65);
    const QByteArray bytes = patternBytes(300, 5);
    const QByteArray flat = bytes.toBase64();
    // Long runs of junk force the decoder to top its 76-character block up more than once.
    QByteArray text = junk;
    for (qsizetype i = 0; i < flat.size(); ++i) {
        text += flat[i];
        if (i % 17 == 0)
            text += junk;
    }
    text += junk;
    EXPECT_EQ(DecodeBase64(text), bytes);
    EXPECT_TRUE(DecodeBase64(junk).isEmpty());
    EXPECT_TRUE(DecodeBase64(QByteArray()).isEmpty());
}

TEST(Base64, JoinedTextsDecodeToJoinedBytes)
{
    for (int first : {1, 2, 3, 4, 30, 31, 58}) {
        for (int second : {1, 2, 3, 60}) {
            const QByteArray a = patternBytes(first, 21);
            const QByteArray b = patternBytes(second, 22);
            EXPECT_EQ(DecodeBase64(EncodeBase64(a) + EncodeBase64(b)), a + b) << first << " + " << second;
        }
    }
}

TEST(Base64, StreamsWorkFromTheCurrentPositionAndAppend)
{
    QByteArray source("skip"
                      "foobar");
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    in.seek(4);
    QByteArray sink("kept:");
    QBuffer out(&sink);
    out.open(QIODevice::WriteOnly | QIODevice::Append);
    EncodeBase64Stream(in, out);
    out.close();
    EXPECT_EQ(sink, QByteArray("kept:Zm9vYmFy"));

    QByteArray text("ignored Zm9vYmFy");
    QBuffer tin(&text);
    tin.open(QIODevice::ReadOnly);
    tin.seek(8);
    QByteArray bytes("x");
    QBuffer tout(&bytes);
    tout.open(QIODevice::WriteOnly | QIODevice::Append);
    DecodeBase64Stream(tin, tout);
    tout.close();
    EXPECT_EQ(bytes, QByteArray("xfoobar"));
}

// Malformed text: a group ends at its first "=", a short last group counts as padded,
// and only whole bytes come out.
struct MalformedCase {
    const char* text;
    const char* bytes;
};

const MalformedCase kMalformed[] = {
    {"Z", ""},
    {"Zg", "f"},
    {"Zm8", "fo"},
    {"Zm9vY", "foo"},
    {"====", ""},
    {"Z===", ""},
    {"=Zg=", ""},
    {"Zg=A", "f"},
    {"Zg==Zm8=", "ffo"},
    {"Zm=vYmFy", "fbar"},
    {"=", ""},
    {"Zm9v=", "foo"},
};

TEST(Base64, MalformedTextHasADefinedResult)
{
    for (const auto& c : kMalformed)
        EXPECT_EQ(DecodeBase64(QByteArray(c.text)), QByteArray(c.bytes)) << c.text;
}

// Independent oracle for the decoding rules: bytes outside the alphabet and "=" are dropped,
// the rest is cut into groups of four, a group ends at its first "=", and its characters
// before that give whole bytes only.
QByteArray referenceDecode(const QByteArray& text)
{
    static const QByteArray alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QByteArray kept;
    for (const char c : text)
        if (c == '=' || alphabet.contains(c))
            kept += c;
    QByteArray out;
    for (qsizetype g = 0; g < kept.size(); g += 4) {
        std::uint32_t bits = 0;
        int chars = 0;
        while (chars < 4 && g + chars < kept.size() && kept[g + chars] != '=') {
            bits = bits << 6 | std::uint32_t(alphabet.indexOf(kept[g + chars]));
            ++chars;
        }
        const int bytes = chars * 6 / 8;
        bits <<= 6 * (4 - chars);
        for (int b = 0; b < bytes; ++b)
            out += char(bits >> (16 - 8 * b) & 0xFF);
    }
    return out;
}

TEST(Base64, ArbitraryBytesDecodeWithinBounds)
{
    // Run under the sanitizers: random text of every shape must neither crash nor overrun.
    for (int n = 0; n < 400; ++n) {
        QByteArray text = patternBytes(n, std::uint32_t(n) * 3 + 1);
        for (qsizetype i = 0; i < text.size(); i += 5)
            text[i] = "A=/+\n="[i % 6];  // plenty of padding in odd places
        const QByteArray out = DecodeBase64(text);
        EXPECT_LE(out.size(), (n + 3) / 4 * 3);
        EXPECT_EQ(out, referenceDecode(text)) << n;
    }
}

TEST(Base64, ReferenceDecoderAgreesWithTheKnownCases)
{
    for (const auto& c : kRfc4648)
        EXPECT_EQ(referenceDecode(QByteArray(c.text)), QByteArray(c.bytes)) << c.text;
    for (const auto& c : kMalformed)
        EXPECT_EQ(referenceDecode(QByteArray(c.text)), QByteArray(c.bytes)) << c.text;
}

}  // namespace
