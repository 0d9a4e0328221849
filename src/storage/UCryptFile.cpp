#include "storage/UCryptFile.h"

#include "lists/EntryRules.h"
#include "lists/LocalClock.h"
#include "storage/Cp1252.h"
#include "storage/TextFile.h"
#include "storage/UBase64.h"
#ifdef _WIN32
#include "storage/PlatformWin.h"
#endif

#include <QDate>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <string.h>  // explicit_bzero
#include <vector>

namespace {

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), std::size_t(bytes.size()));
}

// The opened text ends at its first zero character (the cipher's padding); lines end at CR LF,
// CR or LF as in any text file.
QStringList splitLines(const QString& text)
{
    const qsizetype end = text.indexOf(QChar(0));
    return SplitTextLines(end < 0 ? QStringView(text) : QStringView(text).left(end));
}

bool badByte(unsigned char c, bool utf8)
{
    const bool control = (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
    const bool undefined = !utf8 && (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D);
    return control || undefined;
}

// Why the opened bytes (padding included) cannot be what EncryptStrings sealed; empty when they can.
QString damageOf(const QByteArray& buffer, qsizetype decodedSize)
{
    if (decodedSize % 16 != 0)
        return QStringLiteral("the sealed text is cut short");
    qsizetype end = buffer.size();
    while (end > 0 && buffer[end - 1] == '\0')
        --end;
    if (buffer.size() - end >= 16)
        return QStringLiteral("the sealed text ends in a block of nothing");
    const bool utf8 = buffer.startsWith("\xEF\xBB\xBF");
    for (qsizetype i = 0; i < end; ++i)
        if (badByte(static_cast<unsigned char>(buffer[i]), utf8))
            return QStringLiteral("the opened text holds bytes no settings text holds");
    if (utf8) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString decoded = decoder(QByteArrayView(buffer.constData(), end));
        Q_UNUSED(decoded)
        if (decoder.hasError())
            return QStringLiteral("the opened text is not valid UTF-8");
    }
    if (end > 0 && !(end >= 2 && buffer[end - 2] == '\r' && buffer[end - 1] == '\n'))
        return QStringLiteral("the opened text does not end with a line end");
    return {};
}

// The lines of a damaged opened text that can still be read. In CBC a changed cipher block
// garbles its own plain block and changes bytes of the next one, so both count as damaged.
QStringList readableLines(const QByteArray& buffer, qsizetype& skipped)
{
    skipped = 0;
    qsizetype end = buffer.size();
    while (end > 0 && buffer[end - 1] == '\0')
        --end;
    const bool utf8 = buffer.startsWith("\xEF\xBB\xBF");
    const qsizetype blocks = (end + 15) / 16;
    std::vector<char> bad(size_t(blocks) + 1, 0);
    for (qsizetype i = 0; i < end; ++i)
        if (badByte(static_cast<unsigned char>(buffer[i]), utf8))
            bad[size_t(i / 16)] = 1;
    std::vector<char> damaged(size_t(blocks) + 1, 0);
    for (qsizetype b = 0; b < blocks; ++b)
        damaged[size_t(b)] = bad[size_t(b)] || (b > 0 && bad[size_t(b - 1)]);

    QStringList lines;
    bool inGap = false;
    qsizetype start = utf8 ? 3 : 0;
    while (start < end) {
        qsizetype stop = start;
        while (stop < end && buffer[stop] != '\r' && buffer[stop] != '\n')
            ++stop;
        // The line end belongs to the line: a garbled one joins or splits lines.
        const qsizetype last = std::min(stop, end - 1);
        // A last line without its line end may be cut short (a password missing its end).
        bool readable = stop < end;
        for (qsizetype b = start / 16; b <= last / 16 && readable; ++b)
            readable = !damaged[size_t(b)];
        QString line;
        const QByteArrayView bytes(buffer.constData() + start, stop - start);
        if (readable && utf8) {
            QStringDecoder decoder(QStringDecoder::Utf8);
            line = decoder(bytes);
            readable = !decoder.hasError();
        } else if (readable) {
            line = FromCp1252(bytes);
        }
        if (readable) {
            lines.append(line);
            inGap = false;
        } else {
            ++skipped;
            if (!inGap)
                lines.append(QStringLiteral("[unreadable]"));
            inGap = true;
        }
        if (stop < end && buffer[stop] == '\r' && stop + 1 < end && buffer[stop + 1] == '\n')
            ++stop;
        start = stop + 1;
    }
    return lines;
}

}  // namespace

QString SealedHeader()
{
    // Not a "[section]" line: read as plain INI text a sealed file contributes nothing.
    return QStringLiteral("KOVA List settings ENCRYPTED %1").arg(LocalNow().date().year(), 4, 10, QLatin1Char('0'));
}

bool IsSealedHeader(const QString& firstLine)
{
    return firstLine.toUpper().contains(QLatin1String("ENCRYPT"));
}

void EncryptStrings(QStringList& lines, const TAESKey& key)
{
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    bool lossless = true;
    QByteArray plain = ToCp1252(text, &lossless);
    if (!lossless) {
        // A password or host with characters outside Windows-1252 would come back as "?" and stop
        // working: such a text is sealed as UTF-8 behind a byte-order mark instead. Texts that fit
        // the code page are sealed exactly as before.
        wipe(plain);
        plain = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    }
    const qsizetype n = plain.size();
    QByteArray buffer((n + 15) / 16 * 16, '\0');
    if (n > 0)
        std::memcpy(buffer.data(), plain.constData(), std::size_t(n));
    wipe(plain);

    TAESKey k = key;
    AESChainVector.fill(0);
    AESEncryptCBC(k, reinterpret_cast<std::uint8_t*>(buffer.data()), std::size_t(n));
    explicit_bzero(k.data(), k.size());

    const QByteArray encoded = EncodeBase64(buffer);
    lines.clear();
    lines.append(SealedHeader());
    lines.append(QString::fromLatin1(encoded));
}

void DecryptStrings(QStringList& lines, const TAESKey& key, QString* damage, qsizetype* skippedLines)
{
    if (damage)
        damage->clear();
    if (skippedLines)
        *skippedLines = 0;
    if (lines.size() < 2 || !IsSealedHeader(lines.first()))
        return;

    QString text;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        text += lines[i];
        text += QLatin1String("\r\n");
    }
    QByteArray buffer = DecodeBase64(ToCp1252(EntryRules::TrimBlanks(text)));
    const qsizetype decodedSize = buffer.size();
    // A damaged text may not decode to whole blocks: its partial last block is dropped.
    buffer.truncate(buffer.size() / 16 * 16);

    TAESKey k = key;
    AESChainVector.fill(0);
    AESDecryptCBC(k, reinterpret_cast<std::uint8_t*>(buffer.data()), std::size_t(buffer.size()));
    explicit_bzero(k.data(), k.size());

    if (damage)
        *damage = damageOf(buffer, decodedSize);
    if (damage && !damage->isEmpty()) {
        // The lines on both sides of the damage still hold devices worth keeping.
        qsizetype skipped = 0;
        lines = readableLines(buffer, skipped);
        if (skippedLines)
            *skippedLines = skipped;
        wipe(buffer);
        return;
    }
    if (buffer.startsWith("\xEF\xBB\xBF"))
        lines = splitLines(QString::fromUtf8(buffer.constData() + 3, buffer.size() - 3));
    else
        lines = splitLines(FromCp1252(buffer));
    wipe(buffer);
}
