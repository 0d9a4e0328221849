#include "storage/RecordFormat.h"

namespace {

inline bool isBlank(char16_t c)
{
    return c >= 1 && c <= 32;
}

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

// The record reader proper; sink(field) is called per field with a view that lives until
// the next call, and returns false to stop.
template <typename Sink>
void readFields(QStringView line, char16_t delimiter, char16_t quote, bool blanksSeparate, Sink&& sink)
{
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
    if (maxFields <= 0)
        return 0;
    readFields(line, delimiter.unicode(), quote.unicode(), blanksSeparate, [&](QStringView f) {
        fields[count++] = f.toString();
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
