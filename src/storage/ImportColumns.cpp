#include "storage/ImportColumns.h"

#include "lists/EntryRules.h"
#include "lists/RowBudget.h"
#include "storage/ListFileParts.h"
#include "storage/ListLineReader.h"
#include "storage/RecordFormat.h"
#include "storage/TextFile.h"

#include <QHash>

#include <new>

ColumnRole RoleOfColumn(const ImportColumns& columns, int column)
{
    if (column == columns.plate)
        return ColumnRole::Plate;
    if (column == columns.second)
        return ColumnRole::Second;
    return ColumnRole::None;
}

QString ColumnRoleName(ColumnRole role, bool wiegand)
{
    switch (role) {
    case ColumnRole::Plate: return QStringLiteral("plate");
    case ColumnRole::Second: return wiegand ? QStringLiteral("Wiegand id-number") : QStringLiteral("validity");
    case ColumnRole::None: break;
    }
    return {};
}

QStringList SplitColumns(QStringView line, QChar delimiter, QChar quote, const ImportColumns& columns)
{
    return ReadRecord(line, delimiter, quote, columns.blanksSeparate());
}

bool PickColumns(
    QStringView line, QChar delimiter, QChar quote, const ImportColumns& columns, QString& plate, QString& second)
{
    const int last = qMax(columns.plate, columns.second);
    int column = 0;
    bool havePlate = false;
    second.clear();
    ForEachRecordField(line, delimiter, quote, columns.blanksSeparate(), [&](QStringView field) {
        ++column;
        if (column == columns.plate) {
            plate = field.toString();
            havePlate = true;
        } else if (column == columns.second) {
            second = field.toString();
        }
        return column < last;
    });
    return havePlate;
}

namespace {

// The entry rules of a list line, on cells picked by column: the same as ListLineReader applies
// to the first two fields of a list file's line.
class ColumnEntryReader
{
public:
    ColumnEntryReader(bool wiegand, QChar delimiter, QChar quote, const ImportColumns& columns)
        : m_wiegand(wiegand)
        , m_delimiter(delimiter)
        , m_quote(quote)
        , m_columns(columns)
    {}

    bool read(QStringView line, ListEntry& e)
    {
        ++m_considered;
        QString second;
        if (!PickColumns(line, m_delimiter, m_quote, m_columns, m_plate, second))
            return false;
        bool cleaned = EntryRules::CleanEntryText(m_plate);
        cleaned = EntryRules::CleanEntryText(second) || cleaned;
        if (!EntryRules::IsValidPlate(m_plate))
            return false;
        if (m_wiegand && !EntryRules::IsValidWiegandNumber(second))
            return false;
        e.first = PackedText(m_plate);
        e.second = shared(second);
        if (cleaned)
            ++m_cleaned;
        return true;
    }

    qsizetype considered() const { return m_considered; }
    qsizetype cleaned() const { return m_cleaned; }

private:
    // A white list of a million entries holds a few periods: equal ones share one text.
    PackedText shared(const QString& text)
    {
        constexpr qsizetype kMostShared = 4096;
        PackedText packed(text);
        if (packed.isInline())
            return packed;
        if (const auto it = m_seconds.constFind(text); it != m_seconds.constEnd())
            return *it;
        if (m_seconds.size() < kMostShared)
            m_seconds.insert(text, packed);
        return packed;
    }

    bool m_wiegand;
    QChar m_delimiter;
    QChar m_quote;
    ImportColumns m_columns;
    QString m_plate;
    QHash<QString, PackedText> m_seconds;
    qsizetype m_considered = 0;
    qsizetype m_cleaned = 0;
};

}  // namespace

FileResult ReadListBytes(const QByteArray& bytes, bool wiegand, int firstLine, QChar delimiter, QChar quote,
    const ImportColumns& columns, ListRows& rows)
{
    FileResult result;
    rows.clear();
    const qsizetype first = qMax(firstLine, 1);
    try {
        if (columns.isListForm() && IsSingleByteText(bytes)) {
            // The list file's own reader, in parts side by side; the lines before the first one
            // to read are passed over as bytes.
            QByteArrayView text = SingleByteTextPart(bytes);
            qsizetype start = 0;
            for (qsizetype line = 1; line < first && start < text.size(); ++line)
                start = NextLineStart(text, start);
            ReadSingleByteLines(text.sliced(start), wiegand, delimiter, quote, true, rows, result);
        } else {
            RowBudget::Reserve(rows, static_cast<size_t>(CountContentLines(bytes)), static_cast<size_t>(bytes.size()));
            ListLineReader listReader(wiegand, delimiter, quote, true);
            ColumnEntryReader columnReader(wiegand, delimiter, quote, columns);
            const bool listForm = columns.isListForm();
            ForEachFileLine(bytes, [&](QStringView line, qsizetype number) {
                if (number < first)
                    return;
                ListEntry e;
                if (!(listForm ? listReader.read(line, e) : columnReader.read(line, e)))
                    return;
                e.rowNumber = static_cast<qint32>(rows.size() + 1);
                rows.push_back(std::move(e));
            });
            result.linesConsidered = listForm ? listReader.considered() : columnReader.considered();
            result.entriesCleaned = listForm ? listReader.entriesCleaned() : columnReader.cleaned();
        }
        result.linesSkipped = result.linesConsidered - static_cast<qsizetype>(rows.size());
    } catch (const std::bad_alloc&) {
        rows = ListRows();
        result = FileResult();
        result.ok = false;
        result.error = QStringLiteral("Not enough memory to read %1 MB of entries").arg(bytes.size() / (1024 * 1024));
    }
    return result;
}
