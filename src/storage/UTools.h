#pragma once
// Key derivation for the sealed settings file, the hexadecimal parser it uses, the
// passphrase build setting and the per-user state folder.

#include "storage/UAES.h"

#include <QString>

#include <cstdint>
#include <span>

// The passphrase the settings-file key is derived from, fixed when the program is built.
QString SettingsPassphrase();

// The key is the MD5 digest of the Base64-decoded passphrase, each byte of 128 or above
// hashed as "?". Derived afresh on every call; no salt, no iterations.
void DeriveFileKey(const QString& passphrase, TAESKey& key);

// Parses hexadecimal text into dest, two digits a byte, and sets count to the number of
// bytes written. Every "0x" (lower-case x) and every blank is removed first; a pair that
// is not hexadecimal gives 0; an odd last digit gives a byte of its own. Writing stops
// when dest is full.
void HexToBytes(const QString& text, std::span<std::uint8_t> dest, int& count);

// The user's configuration folder, then first, then second, with a trailing "/".
// With create set, missing folders are made (private to the owner); failure is not
// reported, the caller's later file access will fail instead.
QString GetAppDataFolder(const QString& first, const QString& second, bool create);

// The programs hold device passwords in memory: no core file may carry them to disk. Switches
// core dumps off for this process (core size limit 0, not dumpable); call first thing in main.
void KeepSecretsOutOfCoreDumps();
