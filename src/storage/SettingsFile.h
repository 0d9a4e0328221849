#pragma once
// The settings file: options and the device list with credentials, as INI text sealed in
// the encrypted container (a plain INI file is read too and sealed at the next save).

#include "lists/HostInfo.h"
#include "storage/ListFiles.h"

#include <QChar>
#include <QString>
#include <vector>

class AccessListModel;
class IniStore;

struct TOptions {
    QChar delimiter = u';';
    QChar quoteChar = u'"';
    bool uppercase = true;
    bool uppercase2 = true;
    bool always = true;
    // Send: failures go to the progress list and the summary instead of stopping at a box.
    bool continuePastErrors = false;
};

struct SettingsLoad {
    FileResult result;
    TOptions options;              // defaults for whatever the file does not give
    std::vector<THostInfo> hosts;  // complete device sections, in file order
    QString notice;                // for the operator, e.g. a sealed file that did not open
};

// A missing file gives the defaults and no device. A sealed file that opens to no settings
// at all is copied beside the original (see UnreadableCopyPath) before anything can
// overwrite it, and notice says so.
SettingsLoad LoadSettings(const QString& path);

// Writes the options and every device row, sealed, readable by the owner only. Keys of a
// plain file that are not set here are carried over. The old file stays whole on failure.
FileResult SaveSettings(const QString& path, const TOptions& options, const AccessListModel& hosts);

// The reading rules on their own: options and complete device sections of a store.
TOptions ReadOptions(const IniStore& store);
std::vector<THostInfo> ReadHosts(const IniStore& store);

// path + ".unreadable-" + a timestamp; a number is added when that name is taken.
QString UnreadableCopyPath(const QString& path);
