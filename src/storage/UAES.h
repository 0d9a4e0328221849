#pragma once
// AES-128 (FIPS-197) block cipher with the key schedule computed on the fly, and CBC
// chaining over a buffer in place. Byte-oriented and table-driven.

#include <array>
#include <cstddef>
#include <cstdint>

// The 16-byte cipher key, key byte 0 first.
using TAESKey = std::array<std::uint8_t, 16>;
using TAESBlock = std::array<std::uint8_t, 16>;

// Chaining value of the CBC routines: read for the first block, left holding the last
// ciphertext block processed. Callers set it before each CBC call. One per thread, so
// that two threads sealing at once do not mix their chains; zero when a thread starts.
extern thread_local TAESBlock AESChainVector;

// Enciphers the 16 bytes at input into the 16 bytes at output; both may be the same block.
void AESEncryptBlock(std::uint8_t* output, const std::uint8_t* input, TAESKey key);
// Deciphers the 16 bytes at input into the 16 bytes at output; both may be the same block.
void AESDecryptBlock(std::uint8_t* output, const std::uint8_t* input, TAESKey key);

// CBC in place over every block that begins below count: buffer must hold count rounded
// up to a multiple of 16 bytes. No padding is added or removed.
void AESEncryptCBC(TAESKey key, std::uint8_t* buffer, std::size_t count);
void AESDecryptCBC(TAESKey key, std::uint8_t* buffer, std::size_t count);
