/*
 * Checks TVersionInfo against block sources the tests supply. Fields are looked up only in the
 * string table of the first translation entry. Keys and table names match without regard to case,
 * and values end at a NUL. Close and OpenFile empty and reload the fields. A missing block reads
 * as empty, while an unreadable one throws. sourceOf and statusSource build sources that return a
 * fixed block or a bare status on every read. The last test queries a TVersionBlock directly by
 * path.
 */
#include "about/UVersionInfo.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// The block is copied into the lambda, so every read returns the same block with status Ok.
TVersionBlockSource sourceOf(const TVersionBlock& block)
{
    return [block](const QString&) {
        TVersionBlockRead r;
        r.status = TVersionBlockRead::Status::Ok;
        r.block = block;
        return r;
    };
}

// Returns an empty block that carries only the given status.
TVersionBlockSource statusSource(TVersionBlockRead::Status status)
{
    return [status](const QString&) {
        TVersionBlockRead r;
        r.status = status;
        return r;
    };
}

// Two translations, English first, each with its own string table.
TVersionBlock twoLanguageBlock(bool germanFirst)
{
    // Each table name is its translation value with the low 16 bits written first: 0x04E40409u
    // pairs with "040904E4".
    TVersionBlock b;
    const quint32 en = 0x04E40409u, de = 0x04B00407u;
    // germanFirst reorders only the translations, not the tables. Lookup therefore follows
    // translation order, not table order.
    b.translations = germanFirst ? QList<quint32>{de, en} : QList<quint32>{en, de};
    b.stringTables = {
        {QStringLiteral("040904E4"),
            {{QStringLiteral("ProductName"), QStringLiteral("English")},
                {QStringLiteral("CompanyName"), QStringLiteral("EnCo")}}},
        {QStringLiteral("040704B0"),
            {{QStringLiteral("ProductName"), QStringLiteral("Deutsch")},
                {QStringLiteral("FileDescription"), QStringLiteral("Nur deutsch")}}},
    };
    return b;
}

}  // namespace

TEST(VersionInfo, ProgramBlockAnswersTheEightFields)
{
    TVersionInfo vi;
    EXPECT_EQ(vi.CompanyName(), "TAVIR");
    EXPECT_EQ(vi.FileDescription(), "ANPR KOVA access list deployer");
    EXPECT_EQ(vi.FileVersion(), "1.4.0.0");
    EXPECT_EQ(vi.InternalName(), "KOVA_List");
    EXPECT_FALSE(vi.LegalCopyRight().isEmpty());
    EXPECT_EQ(vi.OriginalFileName(), "KOVA_List.exe");
    EXPECT_EQ(vi.ProductName(), "KOVA_List");
    // The string table keeps the short product version, unlike the four-part file version.
    EXPECT_EQ(vi.ProductVersion(), "1.4");
    // LangNum counts translation entries. LanguageID holds the first entry with its halves
    // swapped, as in the table name.
    EXPECT_EQ(vi.LangNum(), 1);
    EXPECT_EQ(vi.LanguageID(), 0x040904E4u);
}

TEST(VersionInfo, KeysMatchWithoutRegardToCase)
{
    TVersionInfo vi;
    // The block stores "LegalCopyright" and "OriginalFilename".
    EXPECT_EQ(vi.GetKey("LegalCopyRight"), vi.GetKey("LegalCopyright"));
    EXPECT_FALSE(vi.GetKey("LegalCopyRight").isEmpty());
    EXPECT_EQ(vi.GetKey("ORIGINALFILENAME"), "KOVA_List.exe");
    EXPECT_EQ(vi.GetKey("productname"), "KOVA_List");
    EXPECT_EQ(vi.GetKey("Comments"), QString());
    EXPECT_EQ(vi.GetKey(QString()), QString());
    // Field indices 1 to 8 are valid, and 0 and 9 give empty text.
    EXPECT_EQ(vi.GetVersionField(0), QString());
    EXPECT_EQ(vi.GetVersionField(9), QString());
}

TEST(VersionInfo, CloseEmptiesEveryFieldAndOpenFileRestoresThem)
{
    TVersionInfo vi;
    vi.Close();
    EXPECT_FALSE(vi.HasBlock());
    EXPECT_EQ(vi.LangNum(), 0);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(vi.GetVersionField(i), QString()) << i;
    vi.Close();  // closing twice is harmless
    // OpenFile reads from the source again after Close emptied the fields.
    vi.OpenFile();
    EXPECT_EQ(vi.ProductName(), "KOVA_List");
    EXPECT_EQ(vi.ProductVersion(), "1.4");
    vi.OpenFile();  // re-reading replaces the held block
    EXPECT_EQ(vi.FileVersion(), "1.4.0.0");
}

TEST(VersionInfo, LanguageIdChangesNoField)
{
    TVersionInfo vi(sourceOf(twoLanguageBlock(false)));
    const QString before = vi.ProductName();
    // SetLanguageID only stores the id. Lookups still use the first translation entry.
    vi.SetLanguageID(0x040704B0);
    EXPECT_EQ(vi.LanguageID(), 0x040704B0u);
    EXPECT_EQ(vi.ProductName(), before);
    EXPECT_EQ(vi.ProductName(), "English");
}

TEST(VersionInfo, FirstTranslationEntryAloneAnswers)
{
    TVersionInfo en(sourceOf(twoLanguageBlock(false)));
    EXPECT_EQ(en.LangNum(), 2);
    EXPECT_EQ(en.ProductName(), "English");
    EXPECT_EQ(en.CompanyName(), "EnCo");
    // A key only the second table holds is not found.
    EXPECT_EQ(en.FileDescription(), QString());

    TVersionInfo de(sourceOf(twoLanguageBlock(true)));
    EXPECT_EQ(de.ProductName(), "Deutsch");
    EXPECT_EQ(de.FileDescription(), "Nur deutsch");
    EXPECT_EQ(de.CompanyName(), QString());
}

TEST(VersionInfo, FirstTranslationWithoutStringTableGivesEmptyText)
{
    TVersionBlock b = twoLanguageBlock(false);
    // The first entry has no matching table, so lookup gives empty text even though another table
    // exists.
    b.translations = QList<quint32>{0x03A40411u, 0x04E40409u};  // Japanese first, no table
    TVersionInfo vi(sourceOf(b));
    EXPECT_EQ(vi.ProductName(), QString());
}

TEST(VersionInfo, BlockWithoutTranslationValueGivesEmptyText)
{
    TVersionBlock b = TVersionBlock::programBlock();
    // translations is optional. Resetting it keeps HasBlock true but leaves no entry to choose a
    // table from.
    b.translations.reset();
    TVersionInfo vi(sourceOf(b));
    EXPECT_TRUE(vi.HasBlock());
    EXPECT_EQ(vi.LangNum(), 0);
    EXPECT_EQ(vi.ProductName(), QString());
}

TEST(VersionInfo, TableNameIsMatchedWithoutRegardToCase)
{
    TVersionBlock b = TVersionBlock::programBlock();
    b.stringTables[0].name = QStringLiteral("040904e4");
    TVersionInfo vi(sourceOf(b));
    EXPECT_EQ(vi.ProductName(), "KOVA_List");
}

TEST(VersionInfo, ValueEndsAtItsNullCharacter)
{
    TVersionBlock b = TVersionBlock::programBlock();
    // A five-character value with an embedded NUL. GetKey keeps only the characters before the
    // NUL.
    b.stringTables[0].strings.append({QStringLiteral("Comments"), QString::fromUtf16(u"ab\0cd", 5)});
    TVersionInfo vi(sourceOf(b));
    EXPECT_EQ(vi.GetKey("Comments"), "ab");
}

TEST(VersionInfo, ProgramWithoutBlockReadsEmptyWithoutError)
{
    // NoBlock is not an error: no exception is thrown, and every field reads empty.
    TVersionInfo vi(statusSource(TVersionBlockRead::Status::NoBlock));
    EXPECT_FALSE(vi.HasBlock());
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(vi.GetVersionField(i), QString()) << i;
}

TEST(VersionInfo, UnreadableBlockRaisesErrorNamingTheProgram)
{
    try {
        // ReadFailed throws from the constructor. The message is the fixed prefix followed by the
        // application path, and what() gives the same text.
        TVersionInfo vi(statusSource(TVersionBlockRead::Status::ReadFailed));
        FAIL() << "no error raised";
    } catch (const EVersionInfoError& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral("Cannot retrieve Version Information for ") + QCoreApplication::applicationFilePath());
        EXPECT_FALSE(QCoreApplication::applicationFilePath().isEmpty());
        EXPECT_STREQ(e.what(), e.message().toStdString().c_str());
    }
}

TEST(VersionInfo, FailedRereadDropsTheOldBlock)
{
    bool fail = false;
    // fail is captured by reference, so setting it later makes the next OpenFile fail.
    TVersionInfo vi([&fail](const QString& path) {
        if (fail) {
            TVersionBlockRead r;
            r.status = TVersionBlockRead::Status::ReadFailed;
            return r;
        }
        return TVersionInfo::EmbeddedSource(path);
    });
    EXPECT_EQ(vi.ProductName(), "KOVA_List");
    fail = true;
    EXPECT_THROW(vi.OpenFile(), EVersionInfoError);
    // After a failed reread the old block is gone, not kept.
    EXPECT_EQ(vi.ProductName(), QString());
}

TEST(VersionBlock, QueryFollowsVersionApiPaths)
{
    const TVersionBlock b = TVersionBlock::programBlock();
    // Paths are backslash-separated and match without regard to case. An unknown table, a path
    // that ends at a table, and a non-string path each give nullopt.
    EXPECT_EQ(b.queryString("\\StringFileInfo\\040904E4\\ProductName"), QString("KOVA_List"));
    EXPECT_EQ(b.queryString("\\stringfileinfo\\040904e4\\productversion"), QString("1.4"));
    EXPECT_FALSE(b.queryString("\\StringFileInfo\\040904B0\\ProductName").has_value());
    EXPECT_FALSE(b.queryString("\\StringFileInfo\\040904E4").has_value());
    EXPECT_FALSE(b.queryString("\\VarFileInfo\\Translation").has_value());
    ASSERT_NE(b.queryTranslation(), nullptr);
    // queryTranslation points at the raw translation list, which holds the unswapped value.
    EXPECT_EQ(*b.queryTranslation(), QList<quint32>{0x04E40409u});
    const quint16 four[4] = {1, 4, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.fixed.fileVersion[i], four[i]);
        EXPECT_EQ(b.fixed.productVersion[i], four[i]);
    }
    EXPECT_EQ(b.fixed.fileOS, 4u);
    EXPECT_EQ(b.fixed.fileType, 1u);
}
