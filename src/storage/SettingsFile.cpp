/*
 * Reads and writes the settings file, an INI text with an options section and one device_N section
 * per device, passed through EncryptStrings on every save. LoadSettings reads the text and
 * decrypts it when its first line is a sealed header, checking its shape in that case. It then
 * builds TOptions with ReadOptions and the device list with ReadHosts, and copies each device's
 * certificate, group and largest list into the host-keyed maps of TOptions. SaveSettings starts
 * from the file's current contents, so keys it does not set survive, and writes most optional keys
 * only once they leave their default or already exist. It writes the file owner-only, then blanks
 * stale passwords in the kept copies.
 */
#include "storage/SettingsFile.h"

#include "lists/EntryRules.h"
#include "lists/ListStore.h"
#include "lists/LocalClock.h"
#include "storage/IniStore.h"
#include "storage/KeptCopies.h"
#include "storage/TextFile.h"
#include "storage/UCryptFile.h"
#include "storage/UTools.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <tuple>

#ifdef _WIN32
#include "storage/PlatformWin.h"
#else
#include <string.h>  // explicit_bzero
#endif

namespace {

// The section of the global options; ReadHosts also reads the device count and the keyring switch
// from it.
const QString kOptions = QStringLiteral("options");

// Numbers are not padded, so 3 gives device_3; ReadHosts accepts only this spelling.
QString deviceSection(int i)
{
    return QStringLiteral("device_%1").arg(i);
}

QChar readChar(const IniStore& store, const QString& key, QChar fallback)
{
    // The character is kept as its code. A code below 1, or a missing key read as 0, keeps the
    // fallback; 44 gives a comma.
    const int code = store.readInteger(kOptions, key, 0);
    return code >= 1 ? QChar(char16_t(code)) : fallback;
}

// The key lives only as long as one call needs it.
struct FileKey {
    TAESKey key{};
    // Each FileKey derives the key afresh from the passphrase, and the destructor wipes it with a
    // call the compiler keeps; copying is deleted so no second, unwiped key can exist.
    FileKey() { DeriveFileKey(SettingsPassphrase(), key); }
    ~FileKey() { explicit_bzero(key.data(), key.size()); }
    FileKey(const FileKey&) = delete;
    FileKey& operator=(const FileKey&) = delete;
};

// The kept copies of the settings file (backup/) must not keep a password the live file no
// longer holds (changed, or its device removed): each such password is blanked in them, which
// drops that device from the copy.
void scrubKeptCopies(const QString& path, const ListRows& hosts)
{
    const QStringList kept = KeptVersions(path);
    // With no copies, no key is derived at all.
    if (kept.isEmpty())
        return;
    // A copy's password is current only when one live row has the same host, user and password. A
    // copy holding cam1, admin, old while the live row for cam1, admin holds new gets its password
    // blanked.
    auto current = [&hosts](const QString& host, const QString& user, const QString& password) {
        for (const ListEntry& e : hosts)
            if (e.second == password && e.first == user && e.captionText() == host)
                return true;
        return false;
    };
    FileKey k;
    for (const QString& copy : kept) {
        TextReadResult read = ReadTextFile(copy);
        // Copies that cannot be read, or are empty, are left as they are.
        if (!read.ok || read.lines.isEmpty())
            continue;
        // Only a sealed copy is decrypted; a plain one is read as it stands, and either way the
        // rewrite below encrypts it.
        const bool sealed = IsSealedHeader(read.lines.first());
        QString damage;
        if (sealed)
            DecryptStrings(read.lines, k.key, &damage);
        if (!damage.isEmpty()) {
            // Not opened with this key: which passwords it holds cannot be told, so it goes.
            QFile::remove(copy);
            continue;
        }
        IniStore store(read.lines);
        bool changed = false;
        // Every section that holds a password is checked, not only device sections; the rest of
        // each section stays.
        for (const QString& section : store.sectionNames()) {
            const QString password = store.readString(section, QStringLiteral("password"));
            if (password.isEmpty()
                || current(store.readString(section, QStringLiteral("hostname")),
                    store.readString(section, QStringLiteral("username")), password))
                continue;
            store.writeString(section, QStringLiteral("password"), QString());
            changed = true;
        }
        // A copy with nothing stale is not rewritten and stays byte for byte.
        if (!changed)
            continue;
        QStringList lines = store.toLines();
        EncryptStrings(lines, k.key);
        // A copy that cannot be rewritten must not keep the password either.
        if (!WriteTextFile(copy, lines, nullptr, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            QFile::remove(copy);
    }
}

}  // namespace

QString TrustedCertificate(const TOptions& options, const QString& hostname)
{
    // Keyed by the lowercased host, so "CAM1" and "cam1" share one entry; a host without an entry
    // gives an empty string.
    const auto it = options.certificates.find(hostname.toLower());
    return it == options.certificates.end() ? QString() : it->second;
}

void SetTrustedCertificate(TOptions& options, const QString& hostname, const QString& sha256)
{
    // An empty fingerprint erases the entry instead of storing it, so the map never holds an empty
    // value and the getter answers the same in both cases.
    if (sha256.isEmpty())
        options.certificates.erase(hostname.toLower());
    else
        options.certificates[hostname.toLower()] = sha256;
}

QString DeviceGroup(const TOptions& options, const QString& hostname)
{
    const auto it = options.deviceGroups.find(hostname.toLower());
    return it == options.deviceGroups.end() ? QString() : it->second;
}

void SetDeviceGroup(TOptions& options, const QString& hostname, const QString& group)
{
    // As with certificates, an empty group removes the host's entry.
    if (group.isEmpty())
        options.deviceGroups.erase(hostname.toLower());
    else
        options.deviceGroups[hostname.toLower()] = group;
}

int LargestList(const TOptions& options, const QString& hostname)
{
    const auto it = options.largestLists.find(hostname.toLower());
    return it == options.largestLists.end() ? 0 : it->second;
}

void SetLargestList(TOptions& options, const QString& hostname, int largest)
{
    // Zero or less removes the entry; LargestList answers 0 for a host without one.
    if (largest <= 0)
        options.largestLists.erase(hostname.toLower());
    else
        options.largestLists[hostname.toLower()] = largest;
}

TOptions ReadOptions(const IniStore& store)
{
    // Starts from a default TOptions, so a missing key keeps its default. Counts are held at 0 or
    // more, and the first import line within 1 to kMaxImportFirstLine, so a stored 0 reads as 1.
    TOptions o;
    o.delimiter = readChar(store, QStringLiteral("delimiter"), o.delimiter);
    o.quoteChar = readChar(store, QStringLiteral("quotechar"), o.quoteChar);
    o.uppercase = store.readBool(kOptions, QStringLiteral("uppercase"), true);
    o.uppercase2 = store.readBool(kOptions, QStringLiteral("uppercase2"), true);
    o.always = store.readBool(kOptions, QStringLiteral("always"), true);
    o.continuePastErrors = store.readBool(kOptions, QStringLiteral("continue_past_errors"), false);
    o.checkAfterSend = store.readBool(kOptions, QStringLiteral("check_after_send"), true);
    o.keepCameraLists = store.readBool(kOptions, QStringLiteral("keep_camera_lists"), true);
    o.cameraCopiesMaxMB
        = std::max(0, store.readInteger(kOptions, QStringLiteral("camera_copies_max_mb"), o.cameraCopiesMaxMB));
    o.cameraCopiesMaxDays
        = std::max(0, store.readInteger(kOptions, QStringLiteral("camera_copies_max_days"), o.cameraCopiesMaxDays));
    o.historyDays = std::max(0, store.readInteger(kOptions, QStringLiteral("history_days"), o.historyDays));
    o.caFile = store.readString(kOptions, QStringLiteral("ca_file"));
    o.passwordKeyring = store.readBool(kOptions, QStringLiteral("password_keyring"), false);
    o.importFirstLine
        = std::clamp(store.readInteger(kOptions, QStringLiteral("import_first_line"), 1), 1, kMaxImportFirstLine);
    return o;
}

std::vector<THostInfo> ReadHosts(const IniStore& store, bool countUnknownReadsAll)
{
    std::vector<THostInfo> hosts;
    const bool keyring = store.readBool(kOptions, QStringLiteral("password_keyring"), false);
    const std::optional<QString> countText = store.value(kOptions, QStringLiteral("nrof_hosts"));
    const std::optional<int> count = countText ? IniStore::parseInteger(*countText) : std::nullopt;
    // The count decides which sections are devices: with nrof_hosts=2 only device_1 and device_2
    // count, and a leftover device_3 is ignored. Without a readable count, every device_N is read
    // when countUnknownReadsAll is set and none otherwise; a count of 0 or less reads none.
    const bool all = !count && countUnknownReadsAll;
    const int n = count.value_or(0);
    if (n <= 0 && !all)
        return hosts;
    std::vector<int> numbers;
    const QString prefix = QStringLiteral("device_");
    for (const QString& name : store.sectionNames()) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int i = name.mid(prefix.size()).toInt(&ok);
        // Only the spelling the writer uses names a device: "device_01" is not device 1.
        if (ok && i >= 1 && (all || i <= n) && name.mid(prefix.size()) == QString::number(i))
            numbers.push_back(i);
    }
    // Names match the prefix in any case, so device_2 can turn up twice; sorting and removing
    // duplicates reads each number once, in ascending order.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (int i : numbers) {
        const QString section = deviceSection(i);
        THostInfo h{store.readString(section, QStringLiteral("hostname")),
            store.readString(section, QStringLiteral("username")),
            store.readString(section, QStringLiteral("password"))};
        h.certificate = store.readString(section, QStringLiteral("certificate_sha256"));
        h.selected = store.readBool(section, QStringLiteral("selected"), true);
        h.group = store.readString(section, QStringLiteral("group"));
        h.largestList = std::max(0, store.readInteger(section, QStringLiteral("largest_list"), 0));
        // A device needs a host and a user, and also a password unless the keyring holds
        // passwords.
        if (!h.hostname.isEmpty() && !h.username.isEmpty() && (keyring || !h.password.isEmpty()))
            hosts.push_back(std::move(h));
    }
    return hosts;
}

QString SettingsTextDamage(const QStringList& lines)
{
    // Blank lines and ';' comments are skipped. Every other line must be a [section] header, or a
    // line with '=' after the first header, so x=1 above any header is no setting. The reason
    // comes back as text, empty when the shape is fine.
    bool section = false;
    for (const QString& raw : lines) {
        const QStringView line = EntryRules::TrimBlanks(raw);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
            section = true;
            continue;
        }
        if (!section || !line.contains(u'='))
            return QStringLiteral("it holds a line that is no setting");
    }
    if (!section)
        return QStringLiteral("it holds no settings");
    return {};
}

QString UnreadableCopyPath(const QString& path)
{
    const QString base = path + QStringLiteral(".unreadable-") + LocalNow().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // A name that is already taken gets -2, -3 and so on until one is free.
    QString candidate = base;
    for (int i = 2; QFileInfo::exists(candidate); ++i)
        candidate = base + u'-' + QString::number(i);
    return candidate;
}

SettingsLoad LoadSettings(const QString& path)
{
    SettingsLoad load;
    TextReadResult read = ReadTextFile(path);
    // A missing or empty file returns a default SettingsLoad; only a file that exists but cannot
    // be read reports an error.
    if (!read.exists)
        return load;
    if (!read.ok) {
        load.result.ok = false;
        load.result.error = read.error;
        return load;
    }
    if (read.lines.isEmpty())
        return load;

    const bool sealed = IsSealedHeader(read.lines.first());
    QString damage;
    qsizetype skipped = 0;
    // Only a sealed file is decrypted, and its shape is checked only when decryption reported no
    // damage; a plain file is taken as it stands.
    if (sealed) {
        FileKey k;
        DecryptStrings(read.lines, k.key, &damage, &skipped);
        if (damage.isEmpty())
            damage = SettingsTextDamage(read.lines);
    }
    const IniStore store(read.lines);
    load.options = ReadOptions(store);
    // Damage lets ReadHosts read every device section when the count itself did not survive.
    load.hosts = ReadHosts(store, !damage.isEmpty());
    // Copies each device's values into the host-keyed maps. When two devices share a host, the
    // later one's values stay, and an empty value erases the entry.
    for (const THostInfo& h : load.hosts) {
        SetTrustedCertificate(load.options, h.hostname, h.certificate);
        SetDeviceGroup(load.options, h.hostname, h.group);
        SetLargestList(load.options, h.hostname, h.largestList);
    }
    if (!damage.isEmpty()) {
        // Another passphrase or a damaged file: the next save would replace the only copy of
        // the device credentials, so whoever writes first keeps the file under a name of its own.
        load.damaged = true;
        load.notice = QStringLiteral("The settings file %1 is damaged or was sealed under another key (%2). "
                                     "%3 unreadable lines were skipped; the options and devices on both sides of "
                                     "them are used: %4 devices were kept. The file is kept under another name "
                                     "before it is written again.")
                          .arg(path, damage)
                          .arg(skipped)
                          .arg(load.hosts.size());
    }
    return load;
}

FileResult SaveSettings(const QString& path, const TOptions& options, const ListStore& hosts)
{
    // Saves the rows that the list store holds.
    return SaveSettings(path, options, hosts.entries());
}

FileResult SaveSettings(const QString& path, const TOptions& options, const ListRows& hosts)
{
    FileResult result;
    // Keys of a plain file that are not set below are carried over; a sealed file has no
    // line inside a section and so contributes nothing.
    TextReadResult read = ReadTextFile(path);
    // A file that exists but cannot be read stops the save before anything is written; a missing
    // file starts from an empty store.
    if (read.exists && !read.ok) {
        result.ok = false;
        result.error = read.error;
        return result;
    }
    IniStore store(read.lines);

    // These five are written on every save.
    store.writeInteger(kOptions, QStringLiteral("delimiter"), options.delimiter.unicode());
    store.writeInteger(kOptions, QStringLiteral("quotechar"), options.quoteChar.unicode());
    store.writeBool(kOptions, QStringLiteral("uppercase"), options.uppercase);
    store.writeBool(kOptions, QStringLiteral("uppercase2"), options.uppercase2);
    store.writeBool(kOptions, QStringLiteral("always"), options.always);
    // Written once it is switched on; until then the file stays as it always was.
    const QString continueKey = QStringLiteral("continue_past_errors");
    // Once the key exists it is kept up to date, so switching back off writes false instead of
    // removing the key.
    if (options.continuePastErrors || !store.readString(kOptions, continueKey).isEmpty())
        store.writeBool(kOptions, continueKey, options.continuePastErrors);
    // On by default: written once switched off, so files that never changed them stay as they were.
    for (const auto& [key, value] : {std::pair{QStringLiteral("check_after_send"), options.checkAfterSend},
             std::pair{QStringLiteral("keep_camera_lists"), options.keepCameraLists}}) {
        if (!value || !store.readString(kOptions, key).isEmpty())
            store.writeBool(kOptions, key, value);
    }
    // Written once changed from the default, as the switches above.
    const TOptions defaults;
    for (const auto& [key, value, standard] :
        {std::tuple{QStringLiteral("camera_copies_max_mb"), options.cameraCopiesMaxMB, defaults.cameraCopiesMaxMB},
            std::tuple{
                QStringLiteral("camera_copies_max_days"), options.cameraCopiesMaxDays, defaults.cameraCopiesMaxDays},
            std::tuple{QStringLiteral("history_days"), options.historyDays, defaults.historyDays},
            std::tuple{QStringLiteral("import_first_line"), options.importFirstLine, defaults.importFirstLine}}) {
        // history_days equal to its default and absent from the file is not written; once present,
        // it is rewritten even at the default value.
        if (value != standard || !store.readString(kOptions, key).isEmpty())
            store.writeInteger(kOptions, key, value);
    }
    // Written once set, so files that never had them stay as they were.
    if (!options.caFile.isEmpty() || !store.readString(kOptions, QStringLiteral("ca_file")).isEmpty())
        store.writeString(kOptions, QStringLiteral("ca_file"), options.caFile);
    const QString keyringKey = QStringLiteral("password_keyring");
    if (options.passwordKeyring || !store.readString(kOptions, keyringKey).isEmpty())
        store.writeBool(kOptions, keyringKey, options.passwordKeyring);
    // Always rewritten to the row count. A device section numbered above it, left from a longer
    // list in a plain file, stays in the text, but ReadHosts ignores it.
    store.writeInteger(kOptions, QStringLiteral("nrof_hosts"), static_cast<int>(hosts.size()));
    // The device selection is kept once it is a choice (some devices, not all or none); until then
    // the file stays as it always was, and a start selects every device.
    size_t selected = 0;
    for (size_t row = 0; row < hosts.size(); ++row)
        selected += hosts[row].selected ? 1 : 0;
    // 2 of 3 selected is a choice, and each row's flag is written. 3 of 3 or 0 of 3 is not, and
    // then an existing selected key is written as true, so selecting none saves as all selected.
    const bool chosen = selected > 0 && selected < hosts.size();
    for (size_t row = 0; row < hosts.size(); ++row) {
        const ListEntry& e = hosts[row];
        // Rows become device_1, device_2 and so on in list order, so a device's section follows
        // its place in the list.
        const QString section = deviceSection(static_cast<int>(row) + 1);
        const QString host = e.captionText();
        store.writeString(section, QStringLiteral("hostname"), host);
        store.writeString(section, QStringLiteral("username"), e.first.toString());
        // Empty, as old readers take it, when the keyring holds the password.
        store.writeString(
            section, QStringLiteral("password"), options.passwordKeyring ? QString() : e.second.toString());
        if (chosen || !store.readString(section, QStringLiteral("selected")).isEmpty())
            store.writeBool(section, QStringLiteral("selected"), !chosen || e.selected);
        // Per-host values are found by the caption text, through the lowercased maps.
        const QString certificate = TrustedCertificate(options, host);
        if (!certificate.isEmpty() || !store.readString(section, QStringLiteral("certificate_sha256")).isEmpty())
            store.writeString(section, QStringLiteral("certificate_sha256"), certificate);
        // Written only when set, so a state folder without groups stays byte for byte as it was.
        const QString group = DeviceGroup(options, host);
        if (!group.isEmpty() || !store.readString(section, QStringLiteral("group")).isEmpty())
            store.writeString(section, QStringLiteral("group"), group);
        const int largest = LargestList(options, host);
        if (largest > 0 || !store.readString(section, QStringLiteral("largest_list")).isEmpty())
            store.writeInteger(section, QStringLiteral("largest_list"), largest);
    }

    QStringList lines = store.toLines();
    {
        // The key is wiped at the end of this block, before the file is written.
        FileKey k;
        EncryptStrings(lines, k.key);
    }
    QString error;
    if (!WriteTextFile(path, lines, &error, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        result.ok = false;
        result.error = error;
        return result;
    }
    // Runs only after a successful write, so the copies are compared with what is now on disk.
    scrubKeptCopies(path, hosts);
    return result;
}
