#pragma once
// Reads the program's own version block and answers its standard string fields by name.
// The block is carried in the program at build time; tests hand in blocks of their own.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <stdexcept>

// The version block as the Windows version resource lays it out: a fixed part, the
// translation table (\VarFileInfo\Translation) and the string tables (\StringFileInfo\<name>).
struct TVersionBlock {
    struct TFixedInfo {
        quint16 fileVersion[4] = {0, 0, 0, 0};
        quint16 productVersion[4] = {0, 0, 0, 0};
        quint32 fileFlags = 0;
        quint32 fileOS = 0;
        quint32 fileType = 0;
    };
    struct TStringTable {
        QString name;                            // e.g. "040904E4"
        QList<QPair<QString, QString>> strings;  // key, value, in block order
    };

    TFixedInfo fixed;
    // Each entry: language in the low 16 bits, code page in the high 16 bits.
    // Empty when the block has no translation value at all.
    std::optional<QList<quint32>> translations;
    QList<TStringTable> stringTables;

    // Looks up a value path the way the version API does: "\VarFileInfo\Translation" or
    // "\StringFileInfo\<table>\<key>", names matched without regard to letter case.
    // Returns nullopt when the path is not in the block.
    std::optional<QString> queryString(const QString& path) const;
    const QList<quint32>* queryTranslation() const;

    // The block this program was built with.
    static TVersionBlock programBlock();
};

// What reading the running program's block gave: no block at all, a block, or a block
// that is there but could not be read.
struct TVersionBlockRead {
    enum class Status { NoBlock, Ok, ReadFailed };
    Status status = Status::NoBlock;
    TVersionBlock block;
};

// Gives the version block of the program file at the path. The default source returns
// the block embedded at build time.
using TVersionBlockSource = std::function<TVersionBlockRead(const QString& programPath)>;

// Raised by OpenFile (and so by the constructor) when the block exists but cannot be read.
class EVersionInfoError : public std::runtime_error
{
public:
    explicit EVersionInfoError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

class TVersionInfo
{
public:
    // Reads the embedded block. Throws EVersionInfoError when it cannot be read.
    TVersionInfo();
    explicit TVersionInfo(TVersionBlockSource source);
    ~TVersionInfo() = default;

    TVersionInfo(const TVersionInfo&) = delete;
    TVersionInfo& operator=(const TVersionInfo&) = delete;

    // (Re)reads the block of the running program's own file.
    void OpenFile();
    // Drops the block; every field reads as empty text until OpenFile runs again.
    void Close();

    // Value of the string field KName in the first translation's string table, or empty text.
    QString GetKey(const QString& KName) const;
    // Field 1..8 of the table below, empty text for any other index.
    QString GetVersionField(int index) const;

    QString CompanyName() const { return GetVersionField(1); }
    QString FileDescription() const { return GetVersionField(2); }
    QString FileVersion() const { return GetVersionField(3); }
    QString InternalName() const { return GetVersionField(4); }
    QString LegalCopyRight() const { return GetVersionField(5); }
    QString OriginalFileName() const { return GetVersionField(6); }
    QString ProductName() const { return GetVersionField(7); }
    QString ProductVersion() const { return GetVersionField(8); }

    // Kept for callers that want it; the field queries always use the first translation entry.
    quint32 LanguageID() const { return FLanguageID; }
    void SetLanguageID(quint32 id) { FLanguageID = id; }

    int LangNum() const { return FLangNum; }
    bool HasBlock() const { return FInfo.has_value(); }

    static const char* const kFieldNames[8];
    static constexpr quint32 kDefaultLanguageID = 0x040904E4;

    // The source of the default constructor: the block embedded at build time.
    static TVersionBlockRead EmbeddedSource(const QString& programPath);

private:
    TVersionBlockSource FSource;
    QString FFileName;  // cleared by Close; the block always comes from the program itself
    quint32 FLanguageID = kDefaultLanguageID;
    std::optional<TVersionBlock> FInfo;
    const QList<quint32>* FLang = nullptr;
    int FLangNum = 0;
};
