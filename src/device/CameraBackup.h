#pragma once
// Copies of a camera's four list files kept before a send replaces them, in the state folder:
// "backup/cameras/<host>/<yyyyMMdd-HHmmss>/<file>", owner-only, the newest few per camera. The
// state files' own kept copies lie directly in "backup", so the two never meet.

#include "device/DeviceTransfer.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>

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
// taken), then drops the oldest beyond kKeptCameraCopies. The copy appears whole or not at all.
// Returns its name, empty (with the words in error) on failure.
QString KeepCameraCopy(const QString& stateFolder, const QString& host, const DeviceFiles& files, const QDateTime& now,
    QString* error = nullptr);
// The names of a camera's kept copies, oldest first.
QStringList CameraCopies(const QString& stateFolder, const QString& host);
bool ReadCameraCopy(
    const QString& stateFolder, const QString& host, const QString& name, DeviceFiles& files, QString* error = nullptr);
// A kept copy's files as the lines a send writes back: UTF-8 when the bytes are valid UTF-8,
// else ISO-8859-1, split as a download is.
std::array<QStringList, kDevicePageCount> CameraCopyLines(const DeviceFiles& files);
// yyyyMMdd-HHmmss, with an optional "-N".
bool IsCameraCopyName(const QString& name);
