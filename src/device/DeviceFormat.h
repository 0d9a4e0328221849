#pragma once
// What goes over the wire to a camera and back: the list files and their line formats, the login
// form, the multipart upload body, the status answer and the version rule, and response text.

#include "lists/ListEntry.h"
#include "lists/MergedLists.h"

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

// Page index 0..3: Wiegand match list, white list, black list, ignore list.
constexpr int kDevicePageCount = 4;
inline constexpr std::array<const char*, kDevicePageCount> DeviceListFiles{
    "wiegandlist.txt", "white.txt", "black.txt", "ignore.txt"};
inline constexpr std::array<char, kDevicePageCount> DeviceListSeparators{'$', ';', ';', ';'};
// Every list file lives under this path segment: /access/<file>/file.
inline constexpr const char* kDeviceListSegment = "access";
// The largest answers taken from a camera: the status query and one list file (a build setting).
inline constexpr qint64 kMaxStatusBytes = qint64(1) << 20;
#ifndef KOVA_MAX_LIST_BYTES
#define KOVA_MAX_LIST_BYTES (qint64(512) << 20)
#endif
inline constexpr qint64 kMaxListBytes = KOVA_MAX_LIST_BYTES;
// The oldest camera software that understands the list files.
inline constexpr const char* kMinimumDeviceVersion = "4.3.2";

namespace DeviceFormat {

// application/x-www-form-urlencoded (WHATWG): space as "+", A-Z a-z 0-9 * - . _ kept,
// everything else as %XX of its UTF-8 bytes.
QByteArray FormUrlEncode(QStringView text);
QByteArray LoginBody(const QString& username, const QString& password);

// "--------" and fifteen digits of the local time: MMddyyHHmmsszzz.
QByteArray MultipartBoundary(const QDateTime& localTime);
QByteArray MultipartContentType(const QByteArray& boundary);
// One part "list" holding every line followed by CR LF, as UTF-8.
QByteArray MultipartBody(const QByteArray& boundary, const QString& fileName, const QStringList& lines);

// The software version in a status answer: member "dedized", in it "lpr"; empty when absent.
// The body is read as text in the charset its content type declares (ISO-8859-1 when none).
QString StatusVersion(const QByteArray& body, const QByteArray& contentType = QByteArray());
// Dot-separated numbers compared one by one as numbers; a part counts by its leading digits
// (4.3.2-rc1 reads as 4.3.2) and missing parts count as 0. Negative: a is older.
int CompareVersions(QStringView a, QStringView b);
// An empty version never passes.
bool IsVersionAccepted(QStringView version);

// Response text in the charset the answer declares (XML: its prolog), ISO-8859-1 otherwise;
// bytes that are not UTF-8 in a UTF-8 answer are left out.
QString DecodeBody(const QByteArray& body, const QByteArray& contentType);
// The encoding an answer declares and Qt knows; none means ISO-8859-1.
std::optional<QStringConverter::Encoding> BodyEncoding(const QByteArray& body, const QByteArray& contentType);
// Lines split at CR LF, lone CR and lone LF; a break at the very end adds no empty line.
QStringList SplitLines(QStringView text);

// A page's lines on the device: plate, or plate + separator + second cell when that is not empty.
QStringList DeviceLines(int page, const ListRows& entries);
// The same for a merged list, read where its rows lie.
QStringList DeviceLines(int page, const MergedRows& entries);

// Fields of a received line: every separator ends a field, a trailing separator adds an empty
// field, an empty line has none; a field starting with '"' is quoted ("" stands for one quote).
QStringList SplitDeviceLine(QStringView line, QChar separator);
// The entries a received page yields, numbered 1, 2, ... in file order; lines that break the
// entry rules are skipped. Characters below 32 other than tab are removed from plates and second
// fields first (a list file could not carry them); cleaned, when given, counts the entries that
// lost some. Throws std::bad_alloc when the entries cannot fit in memory.
ListRows ParseDeviceLines(int page, const QStringList& lines, qsizetype* cleaned = nullptr);
// The same straight from the received text, without a copy of each line.
ListRows ParseDeviceText(int page, QStringView text, qsizetype* cleaned = nullptr);
// The same from a received answer, read as DecodeBody reads it; ISO-8859-1 and UTF-8 answers are
// read from their bytes without decoding the whole. In a UTF-8 answer, bytes that are not UTF-8
// are removed, not replaced; invalid, when given, counts the entries that lost some.
ListRows ParseDeviceBody(int page, const QByteArray& body, const QByteArray& contentType, qsizetype* cleaned = nullptr,
    qsizetype* invalid = nullptr);

}  // namespace DeviceFormat
