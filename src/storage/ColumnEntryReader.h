#pragma once
// The entry rules of a list line on cells picked by column (an export with more columns than a
// list file), with why a line gave no entry.

#include "lists/EntryRules.h"
#include "lists/ListEntry.h"
#include "storage/ImportColumns.h"
#include "storage/ListFiles.h"

#include <QHash>
#include <QString>
#include <QStringView>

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

    // An import's second column must read as a validity on the white, black and ignore lists.
    void setImportChecks(bool on) { m_importChecks = on; }

    bool read(QStringView line, ListEntry& e)
    {
        ++m_considered;
        QString second;
        if (!PickColumns(line, m_delimiter, m_quote, m_columns, m_plate, second))
            return skip(SkipReason::NoPlate, QString());
        bool cleaned = EntryRules::CleanEntryText(m_plate);
        cleaned = EntryRules::CleanEntryText(second) || cleaned;
        if (!EntryRules::IsValidPlate(m_plate)) {
            const bool tooLong = EntryRules::TrimBlanks(m_plate).size() > EntryRules::kMaxPlateLength;
            return skip(tooLong ? SkipReason::PlateTooLong : SkipReason::NoPlate, m_plate);
        }
        if (m_wiegand && !EntryRules::IsValidWiegandNumber(second))
            return skip(second.isEmpty() ? SkipReason::NoSecond : SkipReason::BadNumber, second);
        if (m_importChecks && !m_wiegand && !EntryRules::IsReadableValidity(second)) {
            // A camera's own period, unquoted, is split by its ";": the next column holds its time half.
            if (!joinPeriodHalves(line, second))
                return skip(SkipReason::BadValidity, second);
        }
        e.first = PackedText(m_plate);
        e.second = shared(second);
        if (cleaned)
            ++m_cleaned;
        return true;
    }

    qsizetype considered() const { return m_considered; }
    qsizetype cleaned() const { return m_cleaned; }
    const SkipCounts& skippedBy() const { return m_skippedBy; }
    SkipReason lastReason() const { return m_lastReason; }
    QString lastField() const { return m_lastField; }

private:
    // The validity column and the one after it read as one period (the separator being the
    // period's own ";"); second becomes the period when they do.
    bool joinPeriodHalves(QStringView line, QString& second)
    {
        const int next = m_columns.second + 1;
        if (m_delimiter != u';' || next == m_columns.plate || next > ImportColumns::kMaxColumn)
            return false;
        ImportColumns halves = m_columns;
        halves.plate = m_columns.second;
        halves.second = next;
        halves.byColumn = true;
        QString date;
        QString time;
        if (!PickColumns(line, m_delimiter, m_quote, halves, date, time))
            return false;
        EntryRules::CleanEntryText(time);
        QString joined = second + u';' + time;
        if (!EntryRules::IsReadableValidity(joined))
            return false;
        second = std::move(joined);
        return true;
    }

    bool skip(SkipReason reason, const QString& field)
    {
        m_lastReason = reason;
        m_lastField = field;
        ++m_skippedBy[size_t(reason)];
        return false;
    }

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
    bool m_importChecks = false;
    SkipCounts m_skippedBy{};
    SkipReason m_lastReason = SkipReason::NoPlate;
    QString m_lastField;
};
