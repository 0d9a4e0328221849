#pragma once
// Copies of a camera's four list files kept before a send replaces them, in the state folder:
// "backup/cameras/<host>/<yyyyMMdd-HHmmss>/<file>", owner-only, the newest few per camera. The
// state files' own kept copies lie directly in "backup", so the two never meet.

#include "device/DeviceTransfer.h"
#include "storage/SettingsFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

constexpr int kKeptCameraCopies = 10;

// The host name as one folder name: lower case (host names match without letter case); letters,
// digits, "-", "_" and "." stay, everything else (":", "/", "\", "%" ...) becomes %XX of its
// UTF-8 bytes, and a leading "." too, so no host name can name another folder than its own.
QString CameraFolderName(const QString& host);
// "<state>/backup/cameras".
QString CameraCopiesRoot(const QString& stateFolder);
// "<state>/backup/cameras/<CameraFolderName(host)>".
QString CameraCopiesFolder(const QString& stateFolder, const QString& host);

// Writes the files as a new copy named after now (a "-2", "-3" ... is added when that second is
// taken, also by another program), then drops the oldest beyond kKeptCameraCopies. The copy is
// written in a folder of this process's own and appears whole or not at all; broken-off copies
// of programs that were killed are removed first. Returns its name, empty (with the words in
// error) on failure.
QString KeepCameraCopy(const QString& stateFolder, const QString& host, const DeviceFiles& files, const QDateTime& now,
    QString* error = nullptr);
// The names of a camera's kept copies, oldest first.
QStringList CameraCopies(const QString& stateFolder, const QString& host);
// The four files of a kept copy. Refused (false, the words in error) when a folder on the way from
// the state folder's backup is a link or a file is not a regular file (a link, FIFO, folder ...):
// such a copy was not made here. A FIFO is never waited on.
bool ReadCameraCopy(
    const QString& stateFolder, const QString& host, const QString& name, DeviceFiles& files, QString* error = nullptr);
// Whether a kept copy's files read as lists: no zero bytes, and at least half the lines of each
// file are entries. entries: each list's entry count in the copy.
bool CheckCameraCopy(
    const DeviceFiles& files, std::array<qsizetype, kDevicePageCount>& entries, QString* error = nullptr);
// A kept copy's files as the lines a send writes back: UTF-8 when the bytes are valid UTF-8,
// else ISO-8859-1, split as a download is.
std::array<QStringList, kDevicePageCount> CameraCopyLines(const DeviceFiles& files);
// yyyyMMdd-HHmmss, with an optional "-N".
bool IsCameraCopyName(const QString& name);

// Folders ".partial-<process id>-<name>" in a camera's folder whose process is gone (a copy that a
// kill broke off), and those of older programs without a process id: removed; their names.
QStringList RemoveStalePartialCopies(const QString& cameraFolder);

// The cap on all cameras' kept copies together (a setting).
struct CameraCopyLimits {
    qint64 maxBytes = qint64(2048) << 20;  // 2 GB
    int maxDays = 90;
};

// What the kept copies take. Cameras no longer in the device list are counted apart; their copies
// are kept like the others.
struct CameraCopyUsage {
    qint64 bytes = 0;
    int copies = 0;
    int cameras = 0;
    int unlistedCameras = 0;
    qint64 unlistedBytes = 0;
};
// hosts: the device list's host names.
CameraCopyUsage CameraCopiesUsage(const QString& stateFolder, const QStringList& hosts);
// "12 copies of 3 cameras, 4.2 MB (1 camera no longer in the device list: 1.1 MB)".
QString DescribeCameraCopyUsage(const CameraCopyUsage& usage);

struct PrunedCameraCopy {
    QString camera;  // the camera's folder name
    QString name;    // the copy's name
    qint64 bytes = 0;
    QString why;  // "older than 90 days" or "over the size cap of 2048 MB"
};
struct CameraCopyPrune {
    std::vector<PrunedCameraCopy> removed;  // oldest first; with dryRun what would be removed
    QStringList partials;                   // broken-off copies removed ("<camera>/<folder>")
    QStringList errors;                     // what could not be removed
    qint64 bytesBefore = 0;
    qint64 bytesAfter = 0;
};
// Removes copies older than the age cap, then the oldest copies until all of them fit the size
// cap; the newest copy of each camera always stays. dryRun: only says what it would remove.
CameraCopyPrune PruneCameraCopies(
    const QString& stateFolder, const CameraCopyLimits& limits, const QDateTime& now, bool dryRun = false);

// The cap as the settings give it.
CameraCopyLimits CameraCopyLimitsOf(const TOptions& options);

// What a restore's confirmation shows per list: "white.txt: 120 entries in the copy, 118 on the
// camera now".
QStringList RestoreCountLines(
    const std::array<qsizetype, kDevicePageCount>& copy, const std::array<int, kDevicePageCount>& camera);

// A send's keep step (SendOptions::keep): the camera's files as a new copy, then the cap applied.
std::function<bool(const THostInfo& device, const DeviceFiles& files, QString* error)> KeepCopiesWithin(
    const QString& stateFolder, const CameraCopyLimits& limits);
