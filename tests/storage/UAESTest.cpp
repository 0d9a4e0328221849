/*
 * Checks the block cipher and CBC functions against published vectors. It also checks how they use
 * the shared chain vector AESChainVector. Each CBC call starts from the current chain and leaves
 * the last ciphertext block in it, so tests set the chain before every call. The chain is read and
 * set through small helpers that copy 16 bytes. Further tests pin down edge cases: a count of
 * zero, a count short of a block, calls split across a buffer, round trips under many keys, and a
 * separate chain per thread.
 */
#include "storage/UAES.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

// Copies as many bytes as the key holds from the decoded hex, so the hex must supply at least that
// many.
TAESKey keyFromHex(const char* hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    TAESKey k{};
    std::memcpy(k.data(), b.constData(), k.size());
    return k;
}

QByteArray bytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Views a QByteArray's storage as the byte pointers the cipher functions take, so they work in
// place on the array.
std::uint8_t* u8(QByteArray& b)
{
    return reinterpret_cast<std::uint8_t*>(b.data());
}

const std::uint8_t* u8(const QByteArray& b)
{
    return reinterpret_cast<const std::uint8_t*>(b.constData());
}

// Reads or sets the first 16 bytes of AESChainVector, the chain that CBC calls start from and
// update.
QByteArray chain()
{
    return QByteArray(reinterpret_cast<const char*>(AESChainVector.data()), 16);
}

void setChain(const QByteArray& v)
{
    std::memcpy(AESChainVector.data(), v.constData(), 16);
}

struct BlockCase {
    const char* name;
    const char* key;
    const char* plain;
    const char* cipher;
};

const BlockCase kBlocks[] = {
    // FIPS-197 Appendix C.1 (AES-128) and the worked example of Appendix B.
    {"C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"B", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
};

TEST(AES, Fips197VectorsSeparateAndInPlace)
{
    for (const auto& c : kBlocks) {
        SCOPED_TRACE(c.name);
        const TAESKey key = keyFromHex(c.key);
        const QByteArray plain = bytes(c.plain);
        const QByteArray cipher = bytes(c.cipher);

        QByteArray out(16, '\0');
        AESEncryptBlock(u8(out), u8(plain), key);
        EXPECT_EQ(out.toHex(), cipher.toHex());
        AESDecryptBlock(u8(out), u8(cipher), key);
        EXPECT_EQ(out.toHex(), plain.toHex());

        // In-place case: the same buffer is passed as both output and input, and the result must
        // match the separate-buffer run.
        QByteArray same = plain;
        AESEncryptBlock(u8(same), u8(same), key);
        EXPECT_EQ(same.toHex(), cipher.toHex());
        AESDecryptBlock(u8(same), u8(same), key);
        EXPECT_EQ(same.toHex(), plain.toHex());

        // The functions must not alter the key they are given.
        EXPECT_EQ(key, keyFromHex(c.key));
    }
}

// NIST SP 800-38A F.2.1 / F.2.2, CBC-AES128.
const char* const kCbcKey = "2b7e151628aed2a6abf7158809cf4f3c";
const char* const kCbcIv = "000102030405060708090a0b0c0d0e0f";
const char* const kCbcPlain = "6bc1bee22e409f96e93d7e117393172a"
                              "ae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52ef"
                              "f69f2445df4f9b17ad2b417be66c3710";
const char* const kCbcCipher = "7649abac8119b246cee98e9b12e9197d"
                               "5086cb9b507219ee95db113a917678b2"
                               "73bed6b8e3c1743b7116e69e22229516"
                               "3ff1caa1681fac09120eca307586e1a7";

TEST(AES, Sp800_38aCbcEncrypt)
{
    const TAESKey key = keyFromHex(kCbcKey);
    QByteArray buf = bytes(kCbcPlain);
    setChain(bytes(kCbcIv));
    AESEncryptCBC(key, u8(buf), std::size_t(buf.size()));
    EXPECT_EQ(buf.toHex(), bytes(kCbcCipher).toHex());
    // After encrypting, the chain holds the last ciphertext block, so a following call continues
    // the same CBC stream.
    EXPECT_EQ(chain().toHex(), buf.right(16).toHex());
    EXPECT_EQ(key, keyFromHex(kCbcKey));
}

TEST(AES, Sp800_38aCbcDecrypt)
{
    const TAESKey key = keyFromHex(kCbcKey);
    QByteArray buf = bytes(kCbcCipher);
    setChain(bytes(kCbcIv));
    AESDecryptCBC(key, u8(buf), std::size_t(buf.size()));
    EXPECT_EQ(buf.toHex(), bytes(kCbcPlain).toHex());
    // After decrypting, the chain holds the last block of the ciphertext input, not of the
    // plaintext output.
    EXPECT_EQ(chain().toHex(), bytes(kCbcCipher).right(16).toHex());
    EXPECT_EQ(key, keyFromHex(kCbcKey));
}

TEST(AES, CountZeroChangesNothing)
{
    const TAESKey key = keyFromHex(kCbcKey);
    const QByteArray iv = bytes(kCbcIv);
    // Both CBC functions share one signature, so one loop checks that a count of zero leaves both
    // the buffer and the chain untouched.
    for (auto cbc : {&AESEncryptCBC, &AESDecryptCBC}) {
        QByteArray buf = bytes(kCbcPlain);
        setChain(iv);
        cbc(key, u8(buf), 0);
        EXPECT_EQ(buf, bytes(kCbcPlain));
        EXPECT_EQ(chain(), iv);
    }
}

TEST(AES, CountBelowSixteenProcessesOneWholeBlock)
{
    const TAESKey key = keyFromHex(kCbcKey);
    const QByteArray plain = bytes(kCbcPlain).left(32);
    // Every count from 1 to 16 processes exactly the first whole block. The second block stays as
    // it was, and the chain becomes that first ciphertext block.
    for (std::size_t count = 1; count <= 16; ++count) {
        SCOPED_TRACE(count);
        QByteArray buf = plain;
        AESChainVector.fill(0);
        AESEncryptCBC(key, u8(buf), count);
        QByteArray first(16, '\0');
        AESEncryptBlock(u8(first), u8(plain), key);  // zero chain: CBC's first block is ECB
        EXPECT_EQ(buf.left(16), first);
        EXPECT_EQ(buf.mid(16), plain.mid(16));
        EXPECT_EQ(chain(), first);

        AESChainVector.fill(0);
        AESDecryptCBC(key, u8(buf), count);
        EXPECT_EQ(buf, plain);
    }
}

TEST(AES, TwoCallsInARowChainLikeOne)
{
    const TAESKey key = keyFromHex(kCbcKey);
    QByteArray whole = bytes(kCbcPlain);
    setChain(bytes(kCbcIv));
    AESEncryptCBC(key, u8(whole), 64);

    QByteArray parts = bytes(kCbcPlain);
    setChain(bytes(kCbcIv));
    AESEncryptCBC(key, u8(parts), 32);
    // Because the chain carries across calls, 32 plus 32 bytes, and on decryption 16 plus 48
    // bytes, give the same result as one call over all 64.
    AESEncryptCBC(key, u8(parts) + 32, 32);
    EXPECT_EQ(parts.toHex(), bytes(kCbcCipher).toHex());
    EXPECT_EQ(whole.toHex(), bytes(kCbcCipher).toHex());

    setChain(bytes(kCbcIv));
    AESDecryptCBC(key, u8(parts), 16);
    AESDecryptCBC(key, u8(parts) + 16, 48);
    EXPECT_EQ(parts, bytes(kCbcPlain));
}

TEST(AES, RoundTripUnderManyKeys)
{
    QByteArray plain(160, '\0');
    for (int i = 0; i < plain.size(); ++i)
        plain[i] = char(i * 7 + 3);
    for (int k = 0; k < 64; ++k) {
        TAESKey key{};
        for (int i = 0; i < 16; ++i)
            key[i] = std::uint8_t(k * 31 + i * 17);
        QByteArray buf = plain;
        // The 160-byte buffer is ten blocks. The chain is filled with k so that each key also
        // starts from a different chain. ASSERT_NE guards against a call that changes nothing.
        AESChainVector.fill(std::uint8_t(k));
        AESEncryptCBC(key, u8(buf), std::size_t(buf.size()));
        ASSERT_NE(buf, plain);
        AESChainVector.fill(std::uint8_t(k));
        AESDecryptCBC(key, u8(buf), std::size_t(buf.size()));
        ASSERT_EQ(buf, plain) << "key " << k;
    }
}

TEST(AES, EachThreadHasItsOwnChain)
{
    AESChainVector.fill(0xAB);
    TAESBlock seen{};
    std::thread t([&seen] {
        // A new thread sees its own zero-filled chain rather than this thread's 0xAB bytes. Its
        // own writes do not reach this thread either.
        seen = AESChainVector;
        AESChainVector.fill(0x11);
    });
    t.join();
    EXPECT_EQ(seen, TAESBlock{});
    EXPECT_EQ(AESChainVector[0], 0xAB);
}

}  // namespace
