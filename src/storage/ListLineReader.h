#pragma once
// One line of a list file turned into an entry, by the record rules of the list's form. One
// reader per stretch of a file being read: it keeps the last validity text, so equal periods
// share one text.

#include "lists/ListEntry.h"
#include "storage/Cp1252.h"
#include "storage/ListFiles.h"

#include <QByteArrayView>
#include <QChar>
#include <QHash>
#include <QString>
#include <QStringView>

class ListLineReader
{
public:
    ListLineReader(bool wiegand, QChar delimiter, QChar quote, bool blanksSeparate)
        : m_wiegand(wiegand)
        , m_delimiter(delimiter)
        , m_quote(quote)
        , m_blanksSeparate(blanksSeparate)
        , m_plainBytes(delimiter.unicode() > 32 && delimiter.unicode() < 0x7F && quote.unicode() < 0x80)
    {}

    // An import's lines come from other programs: a second column that is no validity, or more
    // fields than the list takes, skip the line instead of being stored as read.
    void setImportChecks(bool on)
    {
        m_importChecks = on;
        if (on)
            m_plainBytes = false;
    }

    // The entry of a line of single-byte text, if it gives one. A line of printable characters
    // without quotes is read from its bytes; any other is decoded into buffer and read as text.
    bool read(QByteArrayView line, QString& buffer, ListEntry& e)
    {
        if (m_plainBytes && isPlain(line)) {
            ++m_considered;
            return readPlain(line, e);
        }
        FromCp1252(line, buffer);
        return read(QStringView(buffer), e);
    }

    // The entry of a line, if it gives one.
    bool read(QStringView line, ListEntry& e);

    qsizetype considered() const { return m_considered; }
    qsizetype entriesCleaned() const { return m_entriesCleaned; }
    const SkipCounts& skippedBy() const { return m_skippedBy; }
    // Why the last line read gave no entry, and the field it is about (empty for none).
    SkipReason lastReason() const { return m_lastReason; }
    QString lastField() const { return m_lastField; }
    int lastFieldCount() const { return m_lastFields; }

private:
    static bool isBlankByte(unsigned char c) { return c == ' ' || c == '\t'; }

    // Tab, printable ASCII and the upper half of Latin-1, which Windows-1252 shares, and no quote:
    // such a line decodes byte for byte and holds nothing to clean or unquote.
    bool isPlain(QByteArrayView line) const
    {
        const auto quote = static_cast<unsigned char>(m_quote.unicode());
        for (const char ch : line) {
            const auto c = static_cast<unsigned char>(ch);
            if ((c < 0x20 && c != '\t') || (c >= 0x7F && c < 0xA0) || c == quote)
                return false;
        }
        return true;
    }

    // The record rules of the text reader, on bytes of a plain line.
    bool readPlain(QByteArrayView line, ListEntry& e);
    bool skip(SkipReason reason, const QString& field = {})
    {
        m_lastReason = reason;
        m_lastField = field;
        ++m_skippedBy[size_t(reason)];
        return false;
    }

    // A second column that does not fit inside the entry (a validity period) shared with the
    // earlier lines of the same text: a white list of a million entries holds a few periods.
    PackedText shared(PackedText text);

    bool m_wiegand;
    QChar m_delimiter;
    QChar m_quote;
    bool m_blanksSeparate;
    bool m_plainBytes;
    PackedText m_lastSecond;
    QHash<QString, PackedText> m_seconds;
    QString m_cleaned;
    QString m_joined;  // a period whose two halves the separator split
    qsizetype m_considered = 0;
    qsizetype m_entriesCleaned = 0;
    bool m_importChecks = false;
    SkipCounts m_skippedBy{};
    SkipReason m_lastReason = SkipReason::NoPlate;
    QString m_lastField;
    int m_lastFields = 0;
};
