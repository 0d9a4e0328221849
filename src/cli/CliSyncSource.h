#pragma once
// Where a sync takes its entries from: a file, standard input ("-") or an http:// or https://
// address, fetched through the program's one HTTP client with the checks and limits of a camera's
// answer. No widgets.

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace KovaCli {

struct SyncSourceRead {
    bool ok = false;
    QByteArray bytes;
    // Why it could not be read, in words; and a stable code for the log and JSON:
    // "source-unreadable" (missing, not a regular file, not answering) or "source-too-large".
    QString error;
    QString code;
};

bool IsUrlSource(const QString& source);
// The source as logs and output show it: an address without the user name and password it may
// carry.
QString ShownSource(const QString& source);

// Reads at most maxBytes (a longer source fails as too large). caFile: a PEM file of authorities
// an https source may chain to besides the system's. A body declared UTF-8 without a byte-order
// mark gets one, so it is decoded as UTF-8 like a file that carries the mark.
SyncSourceRead ReadSyncSource(const QString& source, const QString& caFile, qint64 maxBytes, FILE* input = stdin);

}  // namespace KovaCli
