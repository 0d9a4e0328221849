#pragma once
// The settings file: options and the device list with credentials, as INI text sealed in
// the encrypted container (a plain INI file is read too and sealed at the next save).

#include "lists/HostInfo.h"
#include "lists/ListEntry.h"
#include "storage/ListFiles.h"

#include <QChar>
#include <QString>
#include <map>
#include <vector>

class ListStore;
class IniStore;

// The highest line an import can start at (the Import dialog's spin box goes as far).
inline constexpr int kMaxImportFirstLine = 999999;

struct TOptions {
    QChar delimiter = u';';
    QChar quoteChar = u'"';
    bool uppercase = true;
    bool uppercase2 = true;
    bool always = true;
    // Send: failures go to the progress list and the summary instead of stopping at a box.
    bool continuePastErrors = false;
    // Send: each list is read back after its upload and compared with what was sent.
    bool checkAfterSend = true;
    // Send: each camera's four lists are kept in the state folder before they are replaced.
    bool keepCameraLists = true;
    // The cap on all cameras' kept copies together: total size in MB and age in days (0: none).
    int cameraCopiesMaxMB = 2048;
    int cameraCopiesMaxDays = 90;
    // The change history keeps whole months with a day inside this many days back (0: all).
    int historyDays = 365;
    // A PEM file of certificate authorities trusted for https cameras besides the system's.
    QString caFile;
    // The device passwords live in the desktop's keyring; the settings file holds none of them.
    bool passwordKeyring = false;
    // The window's Import: "Start import at line" as last accepted (a heading line is the common case).
    int importFirstLine = 1;
    // The certificate trusted for each https device (SHA-256 fingerprint), by host name in lower
    // case; kept in the device's section, so it goes with the device.
    std::map<QString, QString> certificates;
    // Each device's camera group and largest list, by host name in lower case, kept in the
    // device's section as the certificate is ("group", "largest_list"; written only when set).
    std::map<QString, QString> deviceGroups;
    std::map<QString, int> largestLists;
};

// The fingerprint trusted for a device; empty when none.
QString TrustedCertificate(const TOptions& options, const QString& hostname);
// Trusts the certificate for the device from now on; an empty fingerprint trusts none.
void SetTrustedCertificate(TOptions& options, const QString& hostname, const QString& sha256);
// The device's camera group (empty: none) and largest list (0: none); setting empty or 0 clears it.
QString DeviceGroup(const TOptions& options, const QString& hostname);
void SetDeviceGroup(TOptions& options, const QString& hostname, const QString& group);
int LargestList(const TOptions& options, const QString& hostname);
void SetLargestList(TOptions& options, const QString& hostname, int largest);

struct SettingsLoad {
    FileResult result;
    TOptions options;              // defaults for whatever the file does not give
    std::vector<THostInfo> hosts;  // complete device sections, in file order
    QString notice;                // for the operator, e.g. a sealed file that did not open
    // A sealed file whose opened text is not a settings text: what could be read is given, and
    // the file must be kept under another name before it is written again (nothing here writes).
    bool damaged = false;
};

// A missing file gives the defaults and no device. Reading never writes anything; a damaged
// sealed file is reported through damaged and notice.
SettingsLoad LoadSettings(const QString& path);

// Writes the options and every device row, sealed, readable by the owner only; with
// passwordKeyring every password is written empty (the caller keeps them in the keyring). Keys of a
// plain file that are not set here are carried over. The old file stays whole on failure.
FileResult SaveSettings(const QString& path, const TOptions& options, const ListStore& hosts);
// The same from the device rows alone (a snapshot taken for a save off the window's thread).
FileResult SaveSettings(const QString& path, const TOptions& options, const ListRows& hosts);

// The reading rules on their own: options and complete device sections of a store.
TOptions ReadOptions(const IniStore& store);
// nrof_hosts is a hint: of the sections "device_1" to "device_<nrof_hosts>" only those present
// are read, in number order, so no value can make this walk numbers. countUnknownReadsAll: when
// nrof_hosts is missing or not a number (a damaged file), every device section present is read.
// A device without a password is left out, unless the options keep passwords in the keyring
// (the device then comes with an empty password, to be read from the keyring).
std::vector<THostInfo> ReadHosts(const IniStore& store, bool countUnknownReadsAll = false);

// Why lines opened from a sealed file are not a settings text (no section, a line that is neither
// a section, a comment nor a key); empty when they are.
QString SettingsTextDamage(const QStringList& lines);

// path + ".unreadable-" + a timestamp; a number is added when that name is taken.
QString UnreadableCopyPath(const QString& path);
