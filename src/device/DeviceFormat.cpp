/*
 * Builds the bytes sent to a camera and reads what it sends back. Login bodies are form-encoded,
 * and a list file goes up as a one-part multipart body whose boundary comes from the local time.
 * Answers are decoded by the charset named in the Content-Type, or for XML by the prolog, else as
 * ISO-8859-1. StatusVersion pulls the version from a status answer, and CompareVersions orders
 * such versions part by part for IsVersionAccepted. DeviceLines turns a page's entries back into
 * the lines a send uploads.
 */
#include "device/DeviceFormat.h"

#include "device/Utf8Bytes.h"
#include "storage/TextFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace DeviceFormat {

QByteArray FormUrlEncode(QStringView text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // Worst case: every byte becomes a three-byte "%XX".
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out.append('+');
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-'
            || c == '.' || c == '_') {
            out.append(static_cast<char>(c));
        } else {
            // High nibble then low, upper case: "é" is UTF-8 C3 A9 and becomes "%C3%A9".
            out.append('%').append(hex[c >> 4]).append(hex[c & 0x0F]);
        }
    }
    return out;
}

QByteArray LoginBody(const QString& username, const QString& password)
{
    // Both values are encoded, so a "&" or "=" in a password cannot start a new field: "a&b" goes
    // out as "a%26b".
    return "username=" + FormUrlEncode(username) + "&password=" + FormUrlEncode(password);
}

QByteArray MultipartBoundary(const QDateTime& localTime)
{
    // Eight dashes then fifteen digits: month, day, two-digit year, hour, minute, second and
    // milliseconds of the given time.
    return "--------" + localTime.toString(QStringLiteral("MMddyyHHmmsszzz")).toLatin1();
}

QByteArray MultipartContentType(const QByteArray& boundary)
{
    return "multipart/form-data; boundary=" + boundary;
}

QByteArray MultipartBody(const QByteArray& boundary, const QString& fileName, const QStringList& lines)
{
    // Sizing first lets the text grow once; each line, the last too, ends in CRLF.
    qsizetype length = 0;
    for (const QString& line : lines)
        length += line.size() + 2;
    QString value;
    value.reserve(length);
    for (const QString& line : lines) {
        value.append(line);
        value.append(QLatin1String("\r\n"));
    }
    const QByteArray utf8 = value.toUtf8();
    // The text is let go as soon as its UTF-8 exists, so both are not held while the body is
    // built.
    value = QString();

    QByteArray body;
    // 256 bytes leave room for the boundary lines and part headers around the list.
    body.reserve(utf8.size() + 256 + fileName.size());
    body.append("--").append(boundary).append("\r\n");
    body.append("Content-Disposition: form-data; name=\"list\"; filename=\"")
        .append(fileName.toUtf8())
        .append("\"\r\n");
    body.append("Content-Type: text/plain; charset=\"UTF-8\"\r\n");
    body.append("Content-Transfer-Encoding: binary\r\n");
    body.append("\r\n");
    body.append(utf8);
    body.append("\r\n");
    // The closing delimiter is the boundary with "--" after it.
    body.append("--").append(boundary).append("--\r\n");
    return body;
}

QString StatusVersion(const QByteArray& body, const QByteArray& contentType)
{
    // The JSON reader takes UTF-8 only: a camera answering in another charset is decoded first,
    // as list downloads are.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(DecodeBody(body, contentType).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    // The version sits at dedized.lpr. Unparsable JSON, a missing object or any other value type
    // gives an empty string.
    const QJsonValue dedized = doc.object().value(QLatin1String("dedized"));
    if (!dedized.isObject())
        return {};
    const QJsonValue lpr = dedized.toObject().value(QLatin1String("lpr"));
    if (lpr.isString())
        return lpr.toString();
    if (lpr.isDouble())
        return lpr.toVariant().toString();
    return {};
}

namespace {

// The leading digits of one version part, without leading zeros.
QStringView partNumber(QStringView part)
{
    qsizetype end = 0;
    while (end < part.size() && part[end] >= u'0' && part[end] <= u'9')
        ++end;
    qsizetype start = 0;
    while (start < end && part[start] == u'0')
        ++start;
    // "007rc1" gives "7", "000" and "rc" give an empty view.
    return part.sliced(start, end - start);
}

}  // namespace

int CompareVersions(QStringView a, QStringView b)
{
    const QList<QStringView> pa = a.split(u'.');
    const QList<QStringView> pb = b.split(u'.');
    // A missing part counts as empty, like zero, so "1.2" equals "1.2.0".
    const qsizetype parts = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < parts; ++i) {
        // Digit strings without leading zeros order by length first, then digit by digit:
        // no overflow whatever their size.
        const QStringView na = i < pa.size() ? partNumber(pa[i]) : QStringView();
        const QStringView nb = i < pb.size() ? partNumber(pb[i]) : QStringView();
        if (na.size() != nb.size())
            return na.size() < nb.size() ? -1 : 1;
        // Same-length digit strings compare as numbers; "1.10" beats "1.9" one step earlier, on
        // length.
        const int c = na.compare(nb);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

bool IsVersionAccepted(QStringView version)
{
    // A blank version is refused outright; otherwise the trimmed text must reach
    // kMinimumDeviceVersion.
    return !version.trimmed().isEmpty()
        && CompareVersions(version.trimmed(), QString::fromLatin1(kMinimumDeviceVersion)) >= 0;
}

namespace {

QByteArray mediaParameter(const QByteArray& contentType, const QByteArray& name)
{
    const QList<QByteArray> parts = contentType.split(';');
    // Index 0 is the media type itself and is skipped.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        const qsizetype eq = p.indexOf('=');
        // Parts without "=" or with nothing before it are skipped; the name must be given in lower
        // case.
        if (eq <= 0 || p.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray value = p.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

QByteArray xmlPrologEncoding(const QByteArray& body)
{
    if (!body.startsWith("<?xml"))
        return {};
    const qsizetype end = body.indexOf("?>");
    if (end < 0)
        return {};
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    // Only the prolog up to "?>" is searched, so an "encoding=" later in the document is not
    // taken.
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(body.left(end)));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

}  // namespace

std::optional<QStringConverter::Encoding> BodyEncoding(const QByteArray& body, const QByteArray& contentType)
{
    QByteArray charset = mediaParameter(contentType, "charset");
    if (charset.isEmpty()) {
        const QByteArray media = contentType.split(';').value(0).trimmed().toLower();
        // A charset in the header wins; the XML prolog is asked only when the header names none.
        if (media.endsWith("/xml") || media.endsWith("+xml"))
            charset = xmlPrologEncoding(body);
    }
    if (charset.isEmpty())
        return std::nullopt;
    // A charset name Qt does not know also gives no encoding, and DecodeBody falls back to
    // ISO-8859-1.
    return QStringConverter::encodingForName(charset.constData());
}

QString DecodeBody(const QByteArray& body, const QByteArray& contentType)
{
    if (const auto encoding = BodyEncoding(body, contentType)) {
        QStringDecoder decoder(*encoding);
        // Bytes that are not UTF-8 are left out, as the readers of list answers leave them out.
        QByteArray valid;
        // For UTF-8, a true result from DropInvalidUtf8 sends decoding to the cleaned bytes in
        // valid.
        if (*encoding == QStringConverter::Utf8 && DropInvalidUtf8(body, valid)) {
            // Only a mark the answer began with is dropped, not one that the left-out bytes bared.
            QStringDecoder utf8(QStringConverter::Utf8,
                body.startsWith("\xEF\xBB\xBF") ? QStringConverter::Flag::Default
                                                : QStringConverter::Flag::ConvertInitialBom);
            return utf8.decode(valid);
        }
        return decoder.decode(body);
    }
    // With no known charset every byte maps to one character, so nothing is lost or refused.
    return QString::fromLatin1(body);
}

QStringList SplitLines(QStringView text)
{
    // Same line ends as a text file; a body is not cut at a zero character.
    return SplitTextLines(text);
}

QStringList DeviceLines(int page, const ListRows& entries)
{
    // The rows are merged first, then written as merged rows are.
    return DeviceLines(page, MergedRows(entries));
}

QStringList DeviceLines(int page, const MergedRows& entries)
{
    const QChar separator = QLatin1Char(DeviceListSeparators[static_cast<size_t>(page)]);
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(entries.size()));
    entries.forEach([&](const ListEntry& e) {
        // An entry with an empty second part is written as its first part alone; otherwise the
        // page's separator joins the two.
        if (e.second.isEmpty())
            lines.append(e.first.toString());
        else
            lines.append(e.first.toString() + separator + e.second.toString());
    });
    return lines;
}

}  // namespace DeviceFormat
