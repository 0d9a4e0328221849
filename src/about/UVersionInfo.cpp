/*
 * Answers version fields from a TVersionBlock that a TVersionBlockSource hands over. The default
 * source builds the block from the build-time KOVA_VB_ macros, and tests pass their own. The
 * constructor calls OpenFile, which asks the source, throws on ReadFailed and otherwise keeps the
 * block plus a pointer to its translation list. GetVersionField maps 1..8 onto kFieldNames. GetKey
 * builds a \StringFileInfo path from the first translation entry, and queryString walks the string
 * tables by name, ignoring case.
 */
#include "about/UVersionInfo.h"

#include "about/VersionBlock.h"

#include <QCoreApplication>

// Order matters: GetVersionField(n) reads entry n-1, so CompanyName is 1 and ProductVersion 8.
// "LegalCopyRight" differs in case from the block's "LegalCopyright" key, but the lookup ignores
// case, so they still match.
const char* const TVersionInfo::kFieldNames[8] = {
    "CompanyName",
    "FileDescription",
    "FileVersion",
    "InternalName",
    "LegalCopyRight",
    "OriginalFileName",
    "ProductName",
    "ProductVersion",
};

namespace {

QStringList pathParts(const QString& path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "1.4.0.0" -> {1, 4, 0, 0}; missing or unreadable parts are 0.
void parseVersion(const char* text, quint16 (&out)[4])
{
    // Parts past the fourth are ignored, and toUShort yields 0 for text that is not a number or
    // exceeds 65535, so "1.x" gives {1, 0, 0, 0}.
    const QStringList parts = QString::fromLatin1(text).split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        out[i] = i < parts.size() ? parts[i].toUShort() : 0;
}

}  // namespace

std::optional<QString> TVersionBlock::queryString(const QString& path) const
{
    const QStringList parts = pathParts(path);
    // A two-part path such as \VarFileInfo\Translation answers nullopt here; translations are read
    // through queryTranslation instead.
    if (parts.size() != 3 || !sameName(parts[0], QStringLiteral("StringFileInfo")))
        return std::nullopt;
    for (const TStringTable& table : stringTables) {
        if (!sameName(table.name, parts[1]))
            continue;
        for (const auto& kv : table.strings) {
            if (sameName(kv.first, parts[2]))
                return kv.second;
        }
        // Only the first table whose name matches is searched; a key missing there ends the lookup
        // even if a later table of the same name holds it.
        return std::nullopt;
    }
    return std::nullopt;
}

const QList<quint32>* TVersionBlock::queryTranslation() const
{
    // The pointer aims into this block's own list, so it stays valid only while the block is
    // neither destroyed nor reassigned.
    return translations ? &*translations : nullptr;
}

TVersionBlock TVersionBlock::programBlock()
{
    TVersionBlock b;
    parseVersion(KOVA_VB_FILE_VERSION, b.fixed.fileVersion);
    // The fixed part carries the four-part number; the string table keeps the short "1.4".
    parseVersion(KOVA_VB_FILE_VERSION, b.fixed.productVersion);
    b.fixed.fileFlags = 0;
    b.fixed.fileOS = 4;                            // 32-bit Windows
    b.fixed.fileType = 1;                          // application
    b.translations = QList<quint32>{0x04E40409u};  // language 0x0409, code page 0x04E4
    TStringTable table;
    table.name = QStringLiteral("040904E4");
    table.strings = {
        {QStringLiteral("CompanyName"), QStringLiteral(KOVA_VB_COMPANY_NAME)},
        {QStringLiteral("FileDescription"), QStringLiteral(KOVA_VB_FILE_DESCRIPTION)},
        {QStringLiteral("FileVersion"), QStringLiteral(KOVA_VB_FILE_VERSION)},
        {QStringLiteral("InternalName"), QStringLiteral(KOVA_VB_INTERNAL_NAME)},
        {QStringLiteral("LegalCopyright"), QStringLiteral(KOVA_VB_COPYRIGHT)},
        {QStringLiteral("OriginalFilename"), QStringLiteral(KOVA_VB_ORIGINAL_FILENAME)},
        {QStringLiteral("ProductName"), QStringLiteral(KOVA_VB_PRODUCT_NAME)},
        {QStringLiteral("ProductVersion"), QStringLiteral(KOVA_VB_PRODUCT_VERSION)},
    };
    b.stringTables = {table};
    return b;
}

EVersionInfoError::EVersionInfoError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{}

TVersionBlockRead TVersionInfo::EmbeddedSource(const QString& /*programPath*/)
{
    TVersionBlockRead r;
    r.status = TVersionBlockRead::Status::Ok;
    r.block = TVersionBlock::programBlock();
    return r;
}

TVersionInfo::TVersionInfo()
    : TVersionInfo(&TVersionInfo::EmbeddedSource)
{}

TVersionInfo::TVersionInfo(TVersionBlockSource source)
    : FSource(std::move(source))
{
    FLanguageID = kDefaultLanguageID;
    OpenFile();
}

void TVersionInfo::OpenFile()
{
    // Close runs first, so a NoBlock read or a throw leaves no block from an earlier read behind.
    Close();
    // Without an application object the source receives an empty path; the embedded source ignores
    // the path anyway.
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (!FSource)
        return;
    TVersionBlockRead read = FSource(path);
    switch (read.status) {
    case TVersionBlockRead::Status::NoBlock: return;
    case TVersionBlockRead::Status::ReadFailed:
        throw EVersionInfoError(QStringLiteral("Cannot retrieve Version Information for ") + path);
    case TVersionBlockRead::Status::Ok: break;
    }
    FInfo = std::move(read.block);
    // Taken from FInfo after the move, so FLang points into the block this object owns, not into
    // the local read.
    FLang = FInfo->queryTranslation();
    FLangNum = FLang ? static_cast<int>(FLang->size()) : 0;
}

void TVersionInfo::Close()
{
    FInfo.reset();
    // FLang points into the block just reset, so it has to be cleared with it.
    FLang = nullptr;
    FLangNum = 0;
    FFileName.clear();
}

QString TVersionInfo::GetKey(const QString& KName) const
{
    // Without a translation entry there is no string table to name; answer empty.
    if (!FInfo || !FLang || FLang->isEmpty())
        return QString();
    const quint32 entry = FLang->first();
    const QString path
        = QString::asprintf("\\StringFileInfo\\%04X%04X\\", entry & 0xFFFFu, (entry >> 16) & 0xFFFFu) + KName;
    QString value = FInfo->queryString(path).value_or(QString());
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value.truncate(nul);  // the block holds null-terminated text
    return value;
}

QString TVersionInfo::GetVersionField(int index) const
{
    // Index 0 or 9 would read outside kFieldNames, so they answer empty text.
    if (index < 1 || index > 8)
        return QString();
    return GetKey(QString::fromLatin1(kFieldNames[index - 1]));
}
