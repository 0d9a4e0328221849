#include "storage/UCryptFile.h"
#include "storage/Cp1252.h"
#include "storage/UAES.h"
#include "storage/UBase64.h"
#include "storage/UTools.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TAESKey defaultKey()
{
    TAESKey key{};
    DeriveFileKey(SettingsPassphrase(), key);
    return key;
}

TAESKey otherKey()
{
    TAESKey key{};
    for (int i = 0; i < 16; ++i)
        key[i] = std::uint8_t(0xA0 + i);
    return key;
}

// A container as it comes back from a file: its text split at CR LF.
QStringList asReadFromFile(const QStringList& sealed)
{
    QString file;
    for (const QString& line : sealed)
        file += line + QStringLiteral("\r\n");
    QStringList lines = file.split(QStringLiteral("\r\n"));
    lines.removeLast();  // the break after the last line
    return lines;
}

// The ciphertext a container carries.
QByteArray cipherOf(const QStringList& sealed)
{
    return DecodeBase64(sealed.value(1).toLatin1());
}

const QStringList kSettings = {
    QStringLiteral("[options]"),
    QStringLiteral("delimiter=59"),
    QStringLiteral("quotechar=34"),
    QStringLiteral("uppercase=1"),
    QStringLiteral("uppercase2=0"),
    QStringLiteral("always=1"),
    QStringLiteral("nrof_hosts=1"),
    QString(),
    QStringLiteral("[device_1]"),
    QStringLiteral("hostname=192.168.1.64"),
    QStringLiteral("username=admin"),
    QStringLiteral("password=fixture-only"),
    QString(),
};

TEST(CryptFile, SealedSettingsMatchAnIndependentTool)
{
    // Made with: openssl enc -aes-128-cbc -nopad -K 362a0be816c9da9745be4a4f0c3f90b0
    //   -iv 00000000000000000000000000000000 over the CR LF text padded with zeros to 176
    //   bytes, then base64 -w 40.
    const QString expected = QStringLiteral("b9W5suPzoGJIuIQiKtFwv+ZYVWmO5sUqYpLlkUO+\r\n"
                                            "7hwOhiM2PPaiTLalwqKuJUOaoX8u5SOWp5gfaUQ2\r\n"
                                            "TGTwZeSKqjNgnq3xO91GU+SGdwVMMeQe80owVxJt\r\n"
                                            "BTHAgXncV0VVLF13kRW7v24PlkheVyI3DkxS/QgX\r\n"
                                            "d0WwAee59XBwhcu5iOjB+tUDSK1CJjTcdeTFOGmv\r\n"
                                            "9rJ07VcVU74dNAOeqA46eWi5zbCrlHuef5Y=");
    QStringList lines = kSettings;
    AESChainVector.fill(0x5A);  // a stale chain must not leak into a seal
    EncryptStrings(lines, defaultKey());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], SealedHeader());
    EXPECT_EQ(lines[1], expected);

    AESChainVector.fill(0xA5);  // nor into an opening
    DecryptStrings(lines, defaultKey());
    EXPECT_EQ(lines, kSettings);
}

TEST(CryptFile, HeaderIsRecognisedAndIsNoIniSection)
{
    const QString header = SealedHeader();
    EXPECT_TRUE(IsSealedHeader(header));
    EXPECT_TRUE(header.contains(QString::number(QDate::currentDate().year())));
    EXPECT_FALSE(header.trimmed().startsWith(QLatin1Char('[')));
    EXPECT_FALSE(header.contains(QLatin1Char('\r')) || header.contains(QLatin1Char('\n')));

    EXPECT_TRUE(IsSealedHeader(QStringLiteral("xx eNcRyPtEd yy")));
    EXPECT_TRUE(IsSealedHeader(QStringLiteral("encrypt")));
    EXPECT_FALSE(IsSealedHeader(QStringLiteral("[options]")));
    EXPECT_FALSE(IsSealedHeader(QStringLiteral("ENCRYP T")));
}

TEST(CryptFile, EmptyListSealsToHeaderAndEmptyItem)
{
    QStringList lines;
    EncryptStrings(lines, defaultKey());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].isEmpty());

    QStringList read = asReadFromFile(lines);
    EXPECT_EQ(read, (QStringList{SealedHeader(), QString()}));
    DecryptStrings(read, defaultKey());
    EXPECT_TRUE(read.isEmpty());
}

TEST(CryptFile, ZeroPaddingOnlyUpToTheNextBlock)
{
    const TAESKey key = defaultKey();
    struct Case {
        QStringList lines;
        qsizetype cipherBytes;
    };
    const Case cases[] = {
        {{QStringLiteral("abcdefghijklmn")}, 16},   // 14 + CR LF: no padding
        {{QStringLiteral("abcdefghijklmno")}, 32},  // 17 bytes: fifteen zeros
        {{QStringLiteral("a"), QStringLiteral("b")}, 16},
    };
    for (const auto& c : cases) {
        QStringList lines = c.lines;
        EncryptStrings(lines, key);
        QByteArray cipher = cipherOf(lines);
        ASSERT_EQ(cipher.size(), c.cipherBytes);

        AESChainVector.fill(0);
        AESDecryptCBC(key, reinterpret_cast<std::uint8_t*>(cipher.data()), std::size_t(cipher.size()));
        QByteArray plain = ToCp1252(c.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        plain.append(QByteArray(c.cipherBytes - plain.size(), '\0'));
        EXPECT_EQ(cipher, plain);
    }
}

TEST(CryptFile, CiphertextOfTwoHundredFortyBytesEndsTheFileWithAnEmptyLine)
{
    QStringList plain;
    for (int i = 0; i < 10; ++i)
        plain << QStringLiteral("line %1 of the settings").arg(i).leftJustified(22, QLatin1Char('.'));
    QStringList lines = plain;
    EncryptStrings(lines, defaultKey());
    ASSERT_EQ(cipherOf(lines).size(), 240);
    EXPECT_EQ(lines[1].size(), 320 + 8 * 2);

    QStringList read = asReadFromFile(lines);
    ASSERT_EQ(read.size(), 1 + 8 + 1);
    EXPECT_TRUE(read.last().isEmpty());
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(read[i].size(), 40);
    DecryptStrings(read, defaultKey());
    EXPECT_EQ(read, plain);
}

TEST(CryptFile, LinesSurviveWithTheirBlanksAndCodePageCharacters)
{
    QString every;
    for (int b = 0x20; b < 0x100; ++b)
        every += FromCp1252(QByteArray(1, char(b)));
    const QStringList plain = {
        QStringLiteral("  leading and trailing  "),
        QString(),
        QStringLiteral("\ttab"),
        every,
        QStringLiteral("password=p\u00e4ss=w\u20acrd "),
        QString(),
        QString(),
    };
    QStringList lines = plain;
    EncryptStrings(lines, defaultKey());
    DecryptStrings(lines, defaultKey());
    EXPECT_EQ(lines, plain);
}

TEST(CryptFile, CharactersOutsideTheCodePageSurviveSealing)
{
    // A device password with a Hungarian double-acute letter must not come back as "?".
    const QStringList plain
        = {QStringLiteral("[device_1]"), QStringLiteral("password=\u0151r\u00FCl\u2603"), QString()};
    QStringList lines = plain;
    EncryptStrings(lines, defaultKey());
    QStringList opened = asReadFromFile(lines);
    DecryptStrings(opened, defaultKey());
    EXPECT_EQ(opened, plain);

    // Text that fits the code page is sealed without the UTF-8 mark.
    QStringList ansi = {QStringLiteral("password=p\u00e4ss")};
    EncryptStrings(ansi, defaultKey());
    QByteArray cipher = cipherOf(ansi);
    TAESKey key = defaultKey();
    AESChainVector.fill(0);
    AESDecryptCBC(key, reinterpret_cast<std::uint8_t*>(cipher.data()), std::size_t(cipher.size()));
    EXPECT_TRUE(cipher.startsWith("password=p\xE4ss\r\n"));
}

TEST(CryptFile, OnlyMultiLineListsWithTheMarkAreOpened)
{
    const TAESKey key = defaultKey();
    const QStringList oneLine = {QStringLiteral("ENCRYPTED 2024")};
    QStringList lines = oneLine;
    DecryptStrings(lines, key);
    EXPECT_EQ(lines, oneLine);

    const QStringList plainIni = {QStringLiteral("[options]"), QStringLiteral("delimiter=59")};
    lines = plainIni;
    DecryptStrings(lines, key);
    EXPECT_EQ(lines, plainIni);

    // Any letter case counts, whatever else the line says; the body decodes to no whole block.
    lines = QStringList{QStringLiteral("; Encrypt me"), QStringLiteral("garbage")};
    DecryptStrings(lines, key);
    EXPECT_TRUE(lines.isEmpty());
}

TEST(CryptFile, WrongKeyGivesOtherLinesWithoutReport)
{
    QStringList lines = kSettings;
    EncryptStrings(lines, defaultKey());
    DecryptStrings(lines, otherKey());
    EXPECT_NE(lines, kSettings);
    EXPECT_FALSE(lines.contains(QStringLiteral("[options]")));
}

TEST(CryptFile, PartialLastBlockIsIgnored)
{
    QStringList lines = kSettings;
    EncryptStrings(lines, defaultKey());
    // Cut the Base64 body so it decodes to 176 - 5 = 171 bytes: ten whole blocks remain.
    QString body = lines[1];
    body.chop(8);
    QStringList damaged = {lines[0], body};
    DecryptStrings(damaged, defaultKey());

    const QString full = kSettings.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const QStringList expected = full.left(160).split(QStringLiteral("\r\n"));
    EXPECT_EQ(damaged, expected);
}

// The lines a plain text cut at a block end opens to: a lone CR at the very end (its LF is in
// the next block) ends the line as well.
QStringList linesOfPrefix(QString text)
{
    if (text.isEmpty())
        return {};
    if (text.endsWith(u'\r'))
        text += u'\n';
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (text.endsWith(QStringLiteral("\r\n")))
        lines.removeLast();
    return lines;
}

// The Base64 characters of a container body before position `at` (its line breaks left out).
qsizetype base64CharsBefore(const QString& body, qsizetype at)
{
    qsizetype chars = 0;
    for (qsizetype i = 0; i < at; ++i)
        if (body[i] != u'\r' && body[i] != u'\n')
            ++chars;
    return chars;
}

TEST(CryptFile, DamagedContainersOpenWithinBounds)
{
    // Run under the sanitizers: whatever the body holds, opening stays inside its buffers. What
    // comes out is fixed too: each block is chained to the one before only, so the blocks before
    // the damage open to the sealed text.
    QStringList sealed = kSettings;
    EncryptStrings(sealed, defaultKey());
    const QString body = sealed[1];
    const QString full = kSettings.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const auto text
        = [](const QStringList& lines) { return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"); };
    int cutsAtABlock = 0;
    for (int cut = 0; cut <= body.size(); ++cut) {
        QStringList lines = {sealed[0], body.left(cut)};
        DecryptStrings(lines, defaultKey());
        const qsizetype whole = DecodeBase64(body.left(cut).toLatin1()).size() / 16 * 16;
        EXPECT_EQ(lines, linesOfPrefix(full.left(whole))) << cut;

        lines = QStringList{sealed[0], body.mid(cut)};
        DecryptStrings(lines, defaultKey());
        const qsizetype skipped = base64CharsBefore(body, cut);
        if (cut > 0 && skipped % 64 == 0 && skipped < 4 * 58) {
            // Cut at a block (48 bytes are 64 characters): the first block left opens against
            // the wrong chain, the ones after it to the sealed text.
            ++cutsAtABlock;
            EXPECT_TRUE(text(lines).endsWith(full.mid(skipped / 4 * 3 + 16))) << cut;
        }
    }
    EXPECT_EQ(cutsAtABlock, 3);
    for (int i = 0; i < body.size(); ++i) {
        QString flipped = body;
        flipped[i] = QLatin1Char("=A+\x01\xff"[i % 5]);
        QStringList lines = {sealed[0], flipped, QStringLiteral("\u0151 \u20ac ==")};
        DecryptStrings(lines, defaultKey());
        const qsizetype intact = base64CharsBefore(body, i) / 4 * 3 / 16 * 16;
        EXPECT_TRUE(text(lines).startsWith(full.left(intact))) << i;
    }
}

TEST(Cp1252, EveryByteSurvivesAndNamedCharactersMap)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    bool lossless = false;
    EXPECT_EQ(ToCp1252(FromCp1252(all), &lossless), all);
    EXPECT_TRUE(lossless);

    EXPECT_EQ(FromCp1252("\x80\x9f\xe9"), QStringLiteral("\u20ac\u0178\u00e9"));
    EXPECT_EQ(ToCp1252(QStringLiteral("\u20ac\u0178\u00e9")), QByteArray("\x80\x9f\xe9"));
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    bool lossless = true;
    EXPECT_EQ(ToCp1252(QStringLiteral("a\u0151b\U0001F600c"), &lossless), QByteArray("a?b?c"));
    EXPECT_FALSE(lossless);
    EXPECT_EQ(ToCp1252(QString(QChar(0xD800)) + QLatin1Char('x')), QByteArray("?x"));
}

}  // namespace
