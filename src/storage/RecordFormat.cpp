/*
 * Writes delimited records and routes every reader entry point through ForEachRecordField from the
 * header. The readers differ only in their sink: ReadRecord copies every field, ReadRecordFields
 * fills a caller's array and stops when it is full, and ReadRecordViews hands views to a
 * std::function. WriteRecord and AppendRecord2 both go through appendField, so they quote by one
 * rule.
 */
#include "storage/RecordFormat.h"

namespace {

using record_format::isBlank;

// Characters above 255 never ask for quotes, whatever the separator or quote character is.
inline bool needsQuotes(QStringView field, char16_t delimiter, char16_t quote)
{
    for (QChar ch : field) {
        const char16_t c = ch.unicode();
        if (c <= 255 && (c == quote || c == delimiter || isBlank(c)))
            return true;
    }
    return false;
}

// Copies the field span by span, each span ending in a quote character, and adds a second quote
// after each one; for a"b with the quote " the output is "a""b".
void appendField(QString& out, QStringView field, char16_t delimiter, char16_t quote)
{
    if (!needsQuotes(field, delimiter, quote)) {
        out.append(field);
        return;
    }
    out.append(QChar(quote));
    qsizetype start = 0;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i].unicode() == quote) {
            out.append(field.mid(start, i + 1 - start));
            out.append(QChar(quote));
            start = i + 1;
        }
    }
    out.append(field.mid(start));
    out.append(QChar(quote));
}

template <typename Sink>
void readFields(QStringView line, char16_t delimiter, char16_t quote, bool blanksSeparate, Sink&& sink)
{
    ForEachRecordField(line, QChar(delimiter), QChar(quote), blanksSeparate, std::forward<Sink>(sink));
}

}  // namespace

QStringList ReadRecord(QStringView line, QChar delimiter, QChar quote, bool blanksSeparate)
{
    QStringList fields;
    readFields(line, delimiter.unicode(), quote.unicode(), blanksSeparate, [&](QStringView f) {
        fields.append(f.toString());
        return true;
    });
    return fields;
}

int ReadRecordFields(
    QStringView line, QChar delimiter, QChar quote, QString* fields, int maxFields, bool blanksSeparate)
{
    int count = 0;
    // Zero or less returns before reading, so fields is never written.
    if (maxFields <= 0)
        return 0;
    readFields(line, delimiter.unicode(), quote.unicode(), blanksSeparate, [&](QStringView f) {
        fields[count++] = f.toString();
        // Returning false once the array is full stops the reader: with maxFields 2 the line "a b
        // c" gives a and b and a count of 2, and c is never scanned.
        return count < maxFields;
    });
    return count;
}

void ReadRecordViews(QStringView line, QChar delimiter, QChar quote, const std::function<bool(QStringView field)>& sink,
    bool blanksSeparate)
{
    readFields(line, delimiter.unicode(), quote.unicode(), blanksSeparate, sink);
}

QString WriteRecord(const QStringList& fields, QChar delimiter, QChar quote)
{
    QString out;
    // The separator goes only between fields; an empty list gives an empty line.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out.append(delimiter);
        appendField(out, fields[i], delimiter.unicode(), quote.unicode());
    }
    return out;
}

void AppendRecord2(QString& out, QStringView first, QStringView second, QChar delimiter, QChar quote)
{
    appendField(out, first, delimiter.unicode(), quote.unicode());
    out.append(delimiter);
    appendField(out, second, delimiter.unicode(), quote.unicode());
}
