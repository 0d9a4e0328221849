/*
 * Turns group names into folder names and back by a reversible escape of the name's UTF-8 bytes,
 * and checks whether a text may name a group. GroupNameProblem runs the escape to measure the
 * folder name. GroupNameFromFolder decodes a folder name and then escapes the result again,
 * accepting the folder only when both spellings match exactly.
 */
#include "storage/GroupFolders.h"

#include <QByteArray>

namespace {

const QString kGroupFolderPrefix = QStringLiteral("g-");
// File systems take 255 bytes in one name; the rest is kept for the prefix and a margin.
constexpr qsizetype kLongestGroupFolderName = 200;

bool keptInGroupFolder(char c)
{
    // Every byte of a multi-byte UTF-8 sequence is 0x80 or above, so none of them passes this test
    // and all are escaped.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

int groupHexValue(QChar c)
{
    // Only the upper-case digits that kHex writes are read, so "_2f" is refused.
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

}  // namespace

QString GroupsFolderName()
{
    return QStringLiteral("groups");
}

QString GroupNameProblem(const QString& name)
{
    // Testing the trimmed text first also catches the empty name before front() and back() are
    // called on it.
    if (name.trimmed().isEmpty())
        return QStringLiteral("a group needs a name");
    if (name.front().isSpace() || name.back().isSpace())
        return QStringLiteral("a group name may not begin or end with a blank");
    // Besides the ASCII controls below 0x20 and DEL, the category test also catches Unicode
    // controls such as 0x80 to 0x9F.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return QStringLiteral("a group name may not hold a control character");
    // The limit covers the whole folder name, prefix included; for example "a b" gives "g-a_20b",
    // 7 characters.
    if (GroupFolderName(name).size() > kLongestGroupFolderName)
        return QStringLiteral("the group name is too long");
    return {};
}

QString GroupFolderName(const QString& name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = name.toUtf8();
    QString folder = kGroupFolderPrefix;
    // Reserves for the worst case, where every byte becomes three characters.
    folder.reserve(kGroupFolderPrefix.size() + bytes.size() * 3);
    for (const char c : bytes) {
        if (keptInGroupFolder(c)) {
            folder += QChar::fromLatin1(c);
            continue;
        }
        const auto b = static_cast<unsigned char>(c);
        folder += u'_';
        // Example: a blank (0x20) becomes "_20", and "é" (UTF-8 C3 A9) becomes "_C3_A9".
        folder += QChar::fromLatin1(kHex[b >> 4]);
        folder += QChar::fromLatin1(kHex[b & 15]);
    }
    return folder;
}

QString GroupNameFromFolder(const QString& folder)
{
    // A bare "g-" would decode to the empty name, so it is refused.
    if (!folder.startsWith(kGroupFolderPrefix) || folder.size() == kGroupFolderPrefix.size())
        return {};
    QByteArray bytes;
    for (qsizetype i = kGroupFolderPrefix.size(); i < folder.size(); ++i) {
        const QChar c = folder[i];
        if (c == u'_') {
            // An escape needs two characters after '_', which must exist at indexes i + 1 and i +
            // 2.
            if (i + 2 >= folder.size())
                return {};
            const int hi = groupHexValue(folder[i + 1]);
            const int lo = groupHexValue(folder[i + 2]);
            if (hi < 0 || lo < 0)
                return {};
            bytes += char(hi * 16 + lo);
            i += 2;
        } else if (c.unicode() < 128 && keptInGroupFolder(char(c.unicode()))) {
            bytes += char(c.unicode());
        } else {
            return {};
        }
    }
    // Bytes that are not valid UTF-8 decode with replacement characters, which escape differently,
    // so the check below refuses them. The check also refuses "g-_41", which decodes to "A" but is
    // spelled "g-A" by the escape.
    const QString name = QString::fromUtf8(bytes);
    // Only the one spelling the escape writes names a group: no other folder is taken for one.
    return GroupFolderName(name) == folder ? name : QString();
}

bool GroupNamesEqual(const QString& a, const QString& b)
{
    // "Gate" and "gate" count as one group even though their folders, "g-Gate" and "g-gate",
    // differ.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
