#pragma once
// One line of a list text file as a delimited record: fields joined by a separator, quoted
// when they hold the quote character, the separator or a blank.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

// Splits a line into its fields. Blanks (codes 1 to 32) separate fields like the separator
// but never make an empty field; a character 0 ends the line. With blanksSeparate false only
// the separator and quotes split: blanks inside a field stay, those around it are dropped.
QStringList ReadRecord(QStringView line, QChar delimiter, QChar quote, bool blanksSeparate = true);

// Reads at most maxFields fields into fields[0..] and returns how many were read; faster than
// ReadRecord when only the first fields matter (later fields are not scanned).
int ReadRecordFields(
    QStringView line, QChar delimiter, QChar quote, QString* fields, int maxFields, bool blanksSeparate = true);

// Calls sink with each field in turn (a view valid during the call) until it returns false;
// spares a copy of fields the caller only looks at.
void ReadRecordViews(QStringView line, QChar delimiter, QChar quote, const std::function<bool(QStringView field)>& sink,
    bool blanksSeparate = true);

namespace record_format {
inline bool isBlank(char16_t c)
{
    return c >= 1 && c <= 32;
}
}  // namespace record_format

// The record reader proper, as ReadRecordViews but with the sink inlined: sink(field) is called
// per field with a view that lives until the next call, and returns false to stop.
template <typename Sink>
void ForEachRecordField(QStringView line, QChar delimiterChar, QChar quoteChar, bool blanksSeparate, Sink&& sink)
{
    using record_format::isBlank;
    const char16_t delimiter = delimiterChar.unicode();
    const char16_t quote = quoteChar.unicode();
    const qsizetype zero = line.indexOf(QChar(0));
    if (zero >= 0)
        line = line.left(zero);
    const QChar* p = line.data();
    const qsizetype n = line.size();
    qsizetype i = 0;
    QString unquoted;  // a quoted field with doubled quotes, made whole
    auto skipBlanks = [&] {
        while (i < n && isBlank(p[i].unicode()))
            ++i;
    };

    skipBlanks();
    while (i < n) {
        QStringView field;
        if (p[i].unicode() == quote) {
            ++i;
            qsizetype start = i;
            bool doubled = false;
            while (i < n) {
                if (p[i].unicode() == quote) {
                    if (i + 1 < n && p[i + 1].unicode() == quote) {
                        doubled = true;
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            field = QStringView(p + start, i - start);
            if (doubled) {
                const QChar q(quote);
                unquoted = field.toString().replace(QString(2, q), QString(q));
                field = unquoted;
            }
            if (i < n)
                ++i;  // the closing quote
        } else {
            const qsizetype start = i;
            if (blanksSeparate) {
                while (i < n && p[i].unicode() != delimiter && p[i].unicode() > 32)
                    ++i;
                field = QStringView(p + start, i - start);
            } else {
                while (i < n && p[i].unicode() != delimiter)
                    ++i;
                qsizetype end = i;
                while (end > start && isBlank(p[end - 1].unicode()))
                    --end;
                field = QStringView(p + start, end - start);
            }
        }
        if (!sink(field))
            return;
        skipBlanks();
        if (i < n && p[i].unicode() == delimiter) {
            if (i == n - 1 && !sink(QStringView()))
                return;
            ++i;
            skipBlanks();
        }
    }
}

// Joins fields into one line, quoting a field that holds the quote character, the separator
// or a character with a code from 1 to 32 (quote characters doubled inside).
QString WriteRecord(const QStringList& fields, QChar delimiter, QChar quote);

// Appends the line of a two-field record to out (no line end).
void AppendRecord2(QString& out, QStringView first, QStringView second, QChar delimiter, QChar quote);
