#include "cli/CliSyncSource.h"

#include "device/FailureReason.h"
#include "device/HttpClient.h"
#include "storage/TextFile.h"

#include <QUrl>

#include <new>

namespace KovaCli {

namespace {

const QString kUnreadable = QStringLiteral("source-unreadable");
const QString kTooLarge = QStringLiteral("source-too-large");

// Builds a failed result: ok stays false and bytes stays empty.
SyncSourceRead failed(const QString& code, const QString& error)
{
    SyncSourceRead r;
    r.code = code;
    r.error = error;
    return r;
}

QString tooLargeText(qint64 maxBytes)
{
    // Whole megabytes by integer division: a limit of 16777216 bytes reads '16 MB'.
    return QStringLiteral("it is larger than %1 MB").arg(maxBytes / (1024 * 1024));
}

SyncSourceRead readInput(FILE* input, qint64 maxBytes)
{
    SyncSourceRead r;
    // Reads 64 KiB at a time. The limit is checked before each append, so no more than maxBytes
    // are ever held.
    char buffer[64 * 1024];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, input);
        if (n > 0) {
            if (r.bytes.size() + qint64(n) > maxBytes)
                return failed(kTooLarge, tooLargeText(maxBytes));
            r.bytes.append(buffer, qsizetype(n));
        }
        // A short read ends the loop, and ferror tells a read error apart from the end of input.
        if (n < sizeof buffer) {
            if (std::ferror(input))
                return failed(kUnreadable, QStringLiteral("standard input cannot be read"));
            break;
        }
    }
    r.ok = true;
    return r;
}

SyncSourceRead readFile(const QString& path, qint64 maxBytes)
{
    FileBytesResult read = ReadFileBytes(path);
    if (!read.exists)
        return failed(kUnreadable, QStringLiteral("no such file"));
    if (!read.ok)
        return failed(kUnreadable, read.error);
    if (read.bytes.size() > maxBytes)
        return failed(kTooLarge, tooLargeText(maxBytes));
    SyncSourceRead r;
    r.ok = true;
    r.bytes = std::move(read.bytes);
    return r;
}

bool declaresUtf8(const QByteArray& contentType)
{
    const QByteArray type = contentType.toLower();
    return type.contains("charset=utf-8") || type.contains("charset=\"utf-8\"");
}

SyncSourceRead readUrl(const QString& source, const QString& caFile, qint64 maxBytes)
{
    HttpClient http;
    http.setCaFile(caFile.toLocal8Bit());
    const HttpResponse response = http.get(source.toUtf8(), maxBytes);
    // Any of these makes the read fail: no complete response, a status outside 200..299, or an
    // answer the client flagged as bad.
    if (!response.completed || response.status < 200 || response.status > 299 || !response.badAnswer.isEmpty()) {
        // A bad answer takes precedence over the status. A completed response that gets here
        // failed on its status, so only an incomplete one asks ResponseReason.
        const FailureReason reason = !response.badAnswer.isEmpty() ? FailureReason::BadAnswer
            : response.completed                                   ? FailureReason::HttpStatus
                                                                   : ResponseReason(response, false);
        // The same words as for a camera's answer; here a server answers.
        QString words = ReasonText(reason, response);
        words.replace(QStringLiteral("the camera"), QStringLiteral("the server"));
        // Only TooLarge maps to source-too-large; every other reason becomes source-unreadable.
        return failed(reason == FailureReason::TooLarge ? kTooLarge : kUnreadable, words);
    }
    SyncSourceRead r;
    r.ok = true;
    r.bytes = response.body;
    if (declaresUtf8(response.contentType) && !StartsWithByteOrderMark(r.bytes))
        r.bytes.prepend("\xEF\xBB\xBF");
    return r;
}

}  // namespace

bool IsUrlSource(const QString& source)
{
    return source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString ShownSource(const QString& source)
{
    if (!IsUrlSource(source))
        return source;
    const QUrl url(source);
    if (!url.isValid())
        return source.section(u'@', -1);
    return url.toString(QUrl::RemoveUserInfo);
}

SyncSourceRead ReadSyncSource(const QString& source, const QString& caFile, qint64 maxBytes, FILE* input)
{
    try {
        // '-' is tested first, so a file literally named '-' is read from standard input instead.
        if (source == QLatin1String("-"))
            return readInput(input, maxBytes);
        if (IsUrlSource(source))
            return readUrl(source, caFile, maxBytes);
        return readFile(source, maxBytes);
    } catch (const std::bad_alloc&) {
        return failed(kUnreadable, QStringLiteral("not enough memory"));
    }
}

}  // namespace KovaCli
