/*
 * Hashes a plate by FNV-1a plus a final high-bit fold, alike whether its text is a view or an
 * inline Latin-1 text.
 */
#include "lists/PlateIndex.h"

quint64 PlateHash(QStringView plate)
{
    quint64 h = 14695981039346656037ULL;
    for (const QChar c : plate) {
        h ^= c.unicode();
        h *= 1099511628211ULL;
    }
    return h ^ (h >> 29);
}

quint64 PlateHash(const PackedText& plate)
{
    if (!plate.isInline())
        return plate.withView([](QStringView v) { return PlateHash(v); });
    quint64 h = 14695981039346656037ULL;
    for (const char c : plate.latin1()) {
        // Unsigned, so a byte above 127 hashes as its UTF-16 unit rather than a sign-extended
        // value.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h ^ (h >> 29);
}
