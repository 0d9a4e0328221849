/*
 * Implements AES-128 on 16-byte blocks with compile-time tables, plus CBC chaining over a caller's
 * buffer in place. The S-boxes and GF(2^8) multiplication tables come from constexpr functions.
 * Encryption derives each round key from the previous one as it goes. Decryption first runs the
 * schedule forward to the last round key and then steps back one round at a time. Each routine
 * wipes its by-value key copy before returning, and the CBC routines keep their chain in the
 * per-thread AESChainVector.
 */
#include "storage/UAES.h"

#include <cstring>
#ifdef _WIN32
#include "storage/PlatformWin.h"
#else
#include <string.h>  // explicit_bzero
#endif

// Zero in each new thread; the CBC routines both read and overwrite it.
thread_local TAESBlock AESChainVector{};

namespace {

using Table = std::array<std::uint8_t, 256>;

// Product in GF(2^8) modulo the AES polynomial x^8 + x^4 + x^3 + x + 1; used only to
// build the tables at compile time.
constexpr std::uint8_t gfMul(std::uint8_t a, std::uint8_t b)
{
    // Shift-and-add: each set bit of b adds the current a, and a is doubled with reduction 0x1B
    // when its top bit falls off, so 0x80 times 2 gives 0x1B.
    std::uint8_t p = 0;
    while (b) {
        if (b & 1)
            p ^= a;
        a = static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
        b >>= 1;
    }
    return p;
}

constexpr Table makeMul(std::uint8_t factor)
{
    Table t{};
    for (int i = 0; i < 256; ++i)
        t[i] = gfMul(static_cast<std::uint8_t>(i), factor);
    return t;
}

constexpr std::uint8_t rotl8(std::uint8_t x, int s)
{
    return static_cast<std::uint8_t>((x << s) | (x >> (8 - s)));
}

// Multiplicative inverse followed by the affine transformation.
constexpr Table makeSBox()
{
    Table t{};
    for (int i = 0; i < 256; ++i) {
        std::uint8_t inv = 0;
        // Zero has no inverse and is taken as 0. Each other byte finds its inverse by trying every
        // j, which is affordable only at compile time.
        if (i != 0) {
            for (int j = 1; j < 256; ++j) {
                if (gfMul(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j)) == 1) {
                    inv = static_cast<std::uint8_t>(j);
                    break;
                }
            }
        }
        t[i] = static_cast<std::uint8_t>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
    }
    return t;
}

constexpr Table makeInverse(const Table& s)
{
    Table t{};
    for (int i = 0; i < 256; ++i)
        t[s[i]] = static_cast<std::uint8_t>(i);
    return t;
}

constexpr Table kSBox = makeSBox();
constexpr Table kInvSBox = makeInverse(kSBox);
constexpr Table kMul2 = makeMul(2);
constexpr Table kMul3 = makeMul(3);
constexpr Table kMul9 = makeMul(9);
constexpr Table kMul11 = makeMul(11);
constexpr Table kMul13 = makeMul(13);
constexpr Table kMul14 = makeMul(14);
constexpr std::uint8_t kRcon[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};

static_assert(kSBox[0x00] == 0x63 && kSBox[0x53] == 0xED && kSBox[0xFF] == 0x16);
static_assert(kInvSBox[0x63] == 0x00);

// One step of the key expansion: round key r to round key r + 1, in place.
void nextRoundKey(std::uint8_t* k, int r)
{
    // Bytes 12..15 are the last word, and reading them as 13, 14, 15, 12 rotates it one byte
    // before substitution. The round constant enters only byte 0.
    k[0] ^= kSBox[k[13]] ^ kRcon[r];
    k[1] ^= kSBox[k[14]];
    k[2] ^= kSBox[k[15]];
    k[3] ^= kSBox[k[12]];
    // Each later byte XORs the byte four back, already updated, so the loop must run upward.
    for (int i = 4; i < 16; ++i)
        k[i] ^= k[i - 4];
}

// The step back: round key r + 1 to round key r, in place.
void previousRoundKey(std::uint8_t* k, int r)
{
    // Running downward restores byte i while byte i − 4 still holds the new value it was XORed
    // with. Word 0 comes last because its S-box input, bytes 12..15, must already be restored.
    for (int i = 15; i >= 4; --i)
        k[i] ^= k[i - 4];
    k[0] ^= kSBox[k[13]] ^ kRcon[r];
    k[1] ^= kSBox[k[14]];
    k[2] ^= kSBox[k[15]];
    k[3] ^= kSBox[k[12]];
}

void addRoundKey(std::uint8_t* s, const std::uint8_t* k)
{
    for (int i = 0; i < 16; ++i)
        s[i] ^= k[i];
}

// State byte i is row i % 4, column i / 4; row r rotates left by r.
void subBytesShiftRows(std::uint8_t* s)
{
    std::uint8_t t;
    s[0] = kSBox[s[0]];
    s[4] = kSBox[s[4]];
    s[8] = kSBox[s[8]];
    s[12] = kSBox[s[12]];

    t = s[1];
    s[1] = kSBox[s[5]];
    s[5] = kSBox[s[9]];
    s[9] = kSBox[s[13]];
    s[13] = kSBox[t];

    t = s[2];
    s[2] = kSBox[s[10]];
    s[10] = kSBox[t];
    t = s[6];
    s[6] = kSBox[s[14]];
    s[14] = kSBox[t];

    t = s[15];
    s[15] = kSBox[s[11]];
    s[11] = kSBox[s[7]];
    s[7] = kSBox[s[3]];
    s[3] = kSBox[t];
}

void invShiftRowsSubBytes(std::uint8_t* s)
{
    std::uint8_t t;
    s[0] = kInvSBox[s[0]];
    s[4] = kInvSBox[s[4]];
    s[8] = kInvSBox[s[8]];
    s[12] = kInvSBox[s[12]];

    t = s[13];
    s[13] = kInvSBox[s[9]];
    s[9] = kInvSBox[s[5]];
    s[5] = kInvSBox[s[1]];
    s[1] = kInvSBox[t];

    t = s[2];
    s[2] = kInvSBox[s[10]];
    s[10] = kInvSBox[t];
    t = s[6];
    s[6] = kInvSBox[s[14]];
    s[14] = kInvSBox[t];

    t = s[3];
    s[3] = kInvSBox[s[7]];
    s[7] = kInvSBox[s[11]];
    s[11] = kInvSBox[s[15]];
    s[15] = kInvSBox[t];
}

void mixColumns(std::uint8_t* s)
{
    for (int c = 0; c < 16; c += 4) {
        const std::uint8_t a0 = s[c], a1 = s[c + 1], a2 = s[c + 2], a3 = s[c + 3];
        s[c] = kMul2[a0] ^ kMul3[a1] ^ a2 ^ a3;
        s[c + 1] = a0 ^ kMul2[a1] ^ kMul3[a2] ^ a3;
        s[c + 2] = a0 ^ a1 ^ kMul2[a2] ^ kMul3[a3];
        s[c + 3] = kMul3[a0] ^ a1 ^ a2 ^ kMul2[a3];
    }
}

void invMixColumns(std::uint8_t* s)
{
    for (int c = 0; c < 16; c += 4) {
        const std::uint8_t a0 = s[c], a1 = s[c + 1], a2 = s[c + 2], a3 = s[c + 3];
        s[c] = kMul14[a0] ^ kMul11[a1] ^ kMul13[a2] ^ kMul9[a3];
        s[c + 1] = kMul9[a0] ^ kMul14[a1] ^ kMul11[a2] ^ kMul13[a3];
        s[c + 2] = kMul13[a0] ^ kMul9[a1] ^ kMul14[a2] ^ kMul11[a3];
        s[c + 3] = kMul11[a0] ^ kMul13[a1] ^ kMul9[a2] ^ kMul14[a3];
    }
}

}  // namespace

void AESEncryptBlock(std::uint8_t* output, const std::uint8_t* input, TAESKey key)
{
    // memmove lets output and input be the same block; every later step works in place on output.
    std::memmove(output, input, 16);  // same block allowed
    std::uint8_t* s = output;
    std::uint8_t* k = key.data();  // the copy taken by value is the working round key
    addRoundKey(s, k);
    // The key advances before use, so round r applies round key r + 1; the last round skips
    // MixColumns.
    for (int r = 0; r < 10; ++r) {
        nextRoundKey(k, r);
        subBytesShiftRows(s);
        if (r != 9)
            mixColumns(s);
        addRoundKey(s, k);
    }
    explicit_bzero(key.data(), key.size());
}

void AESDecryptBlock(std::uint8_t* output, const std::uint8_t* input, TAESKey key)
{
    std::uint8_t* k = key.data();
    // The schedule only runs forward, so all ten steps run before any block byte is touched.
    for (int r = 0; r < 10; ++r)
        nextRoundKey(k, r);
    std::memmove(output, input, 16);
    std::uint8_t* s = output;
    // Iteration r applies round key 10 − r and then steps back. Skipping invMixColumns at r = 0
    // mirrors the last encryption round, and round key 0 is added after the loop.
    for (int r = 0; r < 10; ++r) {
        addRoundKey(s, k);
        previousRoundKey(k, 9 - r);
        if (r != 0)
            invMixColumns(s);
        invShiftRowsSubBytes(s);
    }
    addRoundKey(s, k);
    explicit_bzero(key.data(), key.size());
}

void AESEncryptCBC(TAESKey key, std::uint8_t* buffer, std::size_t count)
{
    // A count that is not a multiple of 16 still processes its last block whole: count 20
    // enciphers bytes 0..31.
    for (std::size_t off = 0; off < count; off += 16) {
        std::uint8_t* block = buffer + off;
        for (int i = 0; i < 16; ++i)
            block[i] ^= AESChainVector[i];
        AESEncryptBlock(block, block, key);
        std::memcpy(AESChainVector.data(), block, 16);
    }
    explicit_bzero(key.data(), key.size());
}

void AESDecryptCBC(TAESKey key, std::uint8_t* buffer, std::size_t count)
{
    std::uint8_t kept[16];
    for (std::size_t off = 0; off < count; off += 16) {
        std::uint8_t* block = buffer + off;
        // Decrypting in place overwrites the ciphertext, which is the next block's chain value, so
        // it is saved first.
        std::memcpy(kept, block, 16);
        AESDecryptBlock(block, block, key);
        for (int i = 0; i < 16; ++i)
            block[i] ^= AESChainVector[i];
        std::memcpy(AESChainVector.data(), kept, 16);
    }
    explicit_bzero(key.data(), key.size());
}
