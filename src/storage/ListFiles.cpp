#include "storage/ListFiles.h"

#include "lists/AccessListModel.h"
#include "lists/EntryRules.h"
#include "storage/RecordFormat.h"
#include "storage/TextFile.h"

#include <vector>

FileResult LoadListFile(AccessListModel& list, const QString& path, int firstLine, QChar delimiter, QChar quote)
{
    FileResult result;
    const TextReadResult read = ReadTextFile(path);
    if (!read.exists)
        return result;
    if (!read.ok) {
        // The entries stay: an unreadable file must not empty a list that is saved back later.
        result.ok = false;
        result.error = read.error;
        return result;
    }

    const bool wiegand = list.kind() == AccessListModel::Kind::Wiegand;
    std::vector<ListEntry> rows;
    const qsizetype first = qMax(firstLine, 1) - 1;
    if (first < read.lines.size())
        rows.reserve(static_cast<size_t>(read.lines.size() - first));
    QString fields[2];
    for (qsizetype i = first; i < read.lines.size(); ++i) {
        const int n = ReadRecordFields(read.lines[i], delimiter, quote, fields, 2);
        if (n == 0 || !EntryRules::IsValidPlate(fields[0]))
            continue;
        if (wiegand && (n < 2 || !EntryRules::IsValidWiegandNumber(fields[1])))
            continue;
        ListEntry e;
        e.first = std::move(fields[0]);
        if (n >= 2)
            e.second = std::move(fields[1]);
        e.rowNumber = static_cast<qint32>(rows.size() + 1);
        rows.push_back(std::move(e));
        fields[0] = QString();
        fields[1] = QString();
    }
    list.clearList();
    list.replaceAll(std::move(rows));
    return result;
}

QByteArray EncodeListFile(const AccessListModel& list, QChar delimiter, QChar quote)
{
    const std::vector<ListEntry>& rows = list.entries();
    qsizetype total = 0;
    for (const ListEntry& e : rows)
        total += e.first.size() + e.second.size() + 5;
    QString text;
    text.reserve(total);
    for (const ListEntry& e : rows) {
        AppendRecord2(text, e.first, e.second, delimiter, quote);
        text.append(QLatin1String("\r\n"));
    }
    return EncodeText(text);
}

FileResult SaveListFile(const AccessListModel& list, const QString& path, QChar delimiter, QChar quote)
{
    FileResult result;
    QString error;
    if (!WriteFileAtomic(path, EncodeListFile(list, delimiter, quote), &error)) {
        result.ok = false;
        result.error = error;
    }
    return result;
}
