#include "storage/SettingsFile.h"

#include "lists/AccessListModel.h"
#include "storage/IniStore.h"
#include "storage/TextFile.h"
#include "storage/UCryptFile.h"
#include "storage/UTools.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <string.h>  // explicit_bzero

namespace {

const QString kOptions = QStringLiteral("options");

QString deviceSection(int i)
{
    return QStringLiteral("device_%1").arg(i);
}

QChar readChar(const IniStore& store, const QString& key, QChar fallback)
{
    const int code = store.readInteger(kOptions, key, 0);
    return code >= 1 ? QChar(char16_t(code)) : fallback;
}

// The key lives only as long as one call needs it.
struct FileKey {
    TAESKey key{};
    FileKey() { DeriveFileKey(SettingsPassphrase(), key); }
    ~FileKey() { explicit_bzero(key.data(), key.size()); }
    FileKey(const FileKey&) = delete;
    FileKey& operator=(const FileKey&) = delete;
};

}  // namespace

TOptions ReadOptions(const IniStore& store)
{
    TOptions o;
    o.delimiter = readChar(store, QStringLiteral("delimiter"), o.delimiter);
    o.quoteChar = readChar(store, QStringLiteral("quotechar"), o.quoteChar);
    o.uppercase = store.readBool(kOptions, QStringLiteral("uppercase"), true);
    o.uppercase2 = store.readBool(kOptions, QStringLiteral("uppercase2"), true);
    o.always = store.readBool(kOptions, QStringLiteral("always"), true);
    o.continuePastErrors = store.readBool(kOptions, QStringLiteral("continue_past_errors"), false);
    return o;
}

std::vector<THostInfo> ReadHosts(const IniStore& store)
{
    std::vector<THostInfo> hosts;
    const int n = store.readInteger(kOptions, QStringLiteral("nrof_hosts"), 0);
    for (int i = 1; i <= n; ++i) {
        const QString section = deviceSection(i);
        THostInfo h{store.readString(section, QStringLiteral("hostname")),
            store.readString(section, QStringLiteral("username")),
            store.readString(section, QStringLiteral("password"))};
        if (!h.hostname.isEmpty() && !h.username.isEmpty() && !h.password.isEmpty())
            hosts.push_back(std::move(h));
    }
    return hosts;
}

QString UnreadableCopyPath(const QString& path)
{
    const QString base = path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int i = 2; QFileInfo::exists(candidate); ++i)
        candidate = base + u'-' + QString::number(i);
    return candidate;
}

SettingsLoad LoadSettings(const QString& path)
{
    SettingsLoad load;
    TextReadResult read = ReadTextFile(path);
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
    if (sealed) {
        FileKey k;
        DecryptStrings(read.lines, k.key);
    }
    const IniStore store(read.lines);
    load.options = ReadOptions(store);
    load.hosts = ReadHosts(store);

    if (sealed && store.isEmpty()) {
        // Another passphrase or a damaged file: the next save would replace the only copy of
        // the device credentials, so keep the file as it is under a name of its own.
        const QString copy = UnreadableCopyPath(path);
        if (QFile::copy(path, copy)) {
            QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            load.notice = QStringLiteral("The settings file %1 could not be opened; the options and devices "
                                         "start empty. The file has been kept as %2.")
                              .arg(path, copy);
        } else {
            load.notice = QStringLiteral("The settings file %1 could not be opened and could not be kept "
                                         "under another name; it will be overwritten at exit.")
                              .arg(path);
        }
    }
    return load;
}

FileResult SaveSettings(const QString& path, const TOptions& options, const AccessListModel& hosts)
{
    FileResult result;
    // Keys of a plain file that are not set below are carried over; a sealed file has no
    // line inside a section and so contributes nothing.
    TextReadResult read = ReadTextFile(path);
    if (read.exists && !read.ok) {
        result.ok = false;
        result.error = read.error;
        return result;
    }
    IniStore store(read.lines);

    store.writeInteger(kOptions, QStringLiteral("delimiter"), options.delimiter.unicode());
    store.writeInteger(kOptions, QStringLiteral("quotechar"), options.quoteChar.unicode());
    store.writeBool(kOptions, QStringLiteral("uppercase"), options.uppercase);
    store.writeBool(kOptions, QStringLiteral("uppercase2"), options.uppercase2);
    store.writeBool(kOptions, QStringLiteral("always"), options.always);
    // Written once it is switched on; until then the file stays as it always was.
    const QString continueKey = QStringLiteral("continue_past_errors");
    if (options.continuePastErrors || !store.readString(kOptions, continueKey).isEmpty())
        store.writeBool(kOptions, continueKey, options.continuePastErrors);
    store.writeInteger(kOptions, QStringLiteral("nrof_hosts"), hosts.count());
    for (int row = 0; row < hosts.count(); ++row) {
        const QString section = deviceSection(row + 1);
        store.writeString(section, QStringLiteral("hostname"), hosts.cell(row, 0));
        store.writeString(section, QStringLiteral("username"), hosts.cell(row, 1));
        store.writeString(section, QStringLiteral("password"), hosts.cell(row, 2));
    }

    QStringList lines = store.toLines();
    {
        FileKey k;
        EncryptStrings(lines, k.key);
    }
    QString error;
    if (!WriteTextFile(path, lines, &error, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        result.ok = false;
        result.error = error;
    }
    return result;
}
