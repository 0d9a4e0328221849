// The sealed container: any text that claims to be one opens without harm; lines sealed open
// back to themselves (Windows-1252 text without line breaks, trailing zeros being padding).
#include "FuzzSupport.h"
#include "storage/TextFile.h"
#include "storage/UCryptFile.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    TAESKey key{};
    for (auto& b : key)
        b = in.byte();
    const QByteArray rest = in.rest();

    QStringList claimed = DecodeTextLines(rest);
    claimed.prepend(QStringLiteral("ENCRYPTED"));
    DecryptStrings(claimed, key);

    QStringList lines;
    for (const QString& line : QString::fromLatin1(rest).split(u'\n')) {
        QString clean;
        for (QChar c : line)
            if (c.unicode() >= 32 && c.unicode() < 127)
                clean += c;
        lines.append(clean);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QStringList sealed = lines;
    EncryptStrings(sealed, key);
    fuzz::require(sealed.size() == 2 && IsSealedHeader(sealed[0]), "a sealed text is a header and its body");
    QStringList opened = DecodeTextLines(EncodeTextLines(sealed));
    DecryptStrings(opened, key);
    while (!opened.isEmpty() && opened.last().isEmpty())
        opened.removeLast();
    fuzz::require(
        opened == lines, "sealed lines open back", lines.join(u'\n') + QStringLiteral("\n---\n") + opened.join(u'\n'));
    return 0;
}
