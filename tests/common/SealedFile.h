#pragma once
// The lines of a sealed settings file, opened with the key of the configured passphrase.

#include "storage/TextFile.h"
#include "storage/UCryptFile.h"
#include "storage/UTools.h"

#include <QStringList>

inline QStringList openSealed(const QString& path)
{
    QStringList lines = ReadTextFile(path).lines;
    if (lines.isEmpty() || !IsSealedHeader(lines.first()))
        return {QStringLiteral("<not sealed>")};
    TAESKey key{};
    DeriveFileKey(SettingsPassphrase(), key);
    DecryptStrings(lines, key);
    return lines;
}
