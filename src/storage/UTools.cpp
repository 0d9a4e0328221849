#include "storage/UTools.h"

#include "lists/EntryRules.h"

#include "storage/BuildSettings.h"
#include "storage/Cp1252.h"
#include "storage/UBase64.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef _WIN32
#include "storage/PlatformWin.h"
#else
#include <string.h>  // explicit_bzero
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

QString SettingsPassphrase()
{
    return QStringLiteral(KOVA_SETTINGS_PASSPHRASE);
}

void DeriveFileKey(const QString& passphrase, TAESKey& key)
{
    QByteArray hashed = DecodeBase64(ToCp1252(passphrase));
    for (char& c : hashed) {
        if (static_cast<unsigned char>(c) >= 128)
            c = '?';
    }
    QByteArray hex = QCryptographicHash::hash(hashed, QCryptographicHash::Md5).toHex().toUpper();
    int count = 0;
    HexToBytes(QString::fromLatin1(hex), key, count);
    explicit_bzero(hashed.data(), size_t(hashed.size()));
    explicit_bzero(hex.data(), size_t(hex.size()));
}

void HexToBytes(const QString& text, std::span<std::uint8_t> dest, int& count)
{
    QString digits = text;
    digits.remove(QStringLiteral("0x"), Qt::CaseSensitive);
    digits.remove(QLatin1Char(' '));
    count = 0;
    for (qsizetype i = 0; i < digits.size() && std::size_t(count) < dest.size(); i += 2) {
        int value = EntryRules::HexDigitValue(digits[i]);
        if (i + 1 < digits.size()) {
            const int low = EntryRules::HexDigitValue(digits[i + 1]);
            value = (value < 0 || low < 0) ? -1 : value * 16 + low;
        }
        dest[std::size_t(count)] = static_cast<std::uint8_t>(value < 0 ? 0 : value);
        ++count;
    }
}

QString GetAppDataFolder(const QString& first, const QString& second, bool create)
{
#ifdef _WIN32
    // %APPDATA%, where Windows keeps each user's settings; XDG_CONFIG_HOME still moves it, as on
    // Linux, for a second state or a test.
    QString base = QDir::fromNativeSeparators(qEnvironmentVariable("XDG_CONFIG_HOME"));
    if (base.isEmpty())
        base = PlatformWin::RoamingAppDataFolder();
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
    const QString path = base + QLatin1Char('/') + first + QLatin1Char('/') + second + QLatin1Char('/');
    if (create) {
        // The settings file holds device passwords: folders made here are for the owner only.
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QDir dir;
        if (!dir.exists(base)) {
            // The configuration folder itself (and any missing parent) is made owner-only too,
            // whatever the umask: it is the first folder of the path others could look into.
            QStringList missing;
            for (QString p = QDir::cleanPath(base); !p.isEmpty() && !dir.exists(p); p = QFileInfo(p).path()) {
                missing.prepend(p);
                if (p == QFileInfo(p).path())
                    break;
            }
            for (const QString& p : missing)
                dir.mkdir(p, ownerOnly);
        }
        const QString firstPath = base + QLatin1Char('/') + first;
        if (!dir.exists(firstPath))
            dir.mkdir(firstPath, ownerOnly);
        if (!dir.exists(path))
            dir.mkdir(path, ownerOnly);
    }
    return path;
}

void KeepSecretsOutOfCoreDumps()
{
#ifdef _WIN32
    PlatformWin::KeepSecretsOutOfCrashReports();
#else
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    // Also covers a core handler that ignores the size limit (a piped core_pattern).
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}
