#include "storage/ListFiles.h"

#include "lists/AccessListModel.h"
#include "lists/EntryRules.h"
#include "storage/RecordFormat.h"
#include "storage/TextFile.h"

#include <vector>

FileResult LoadListFile(AccessListModel& list, const QString& path, int firstLine, QChar delimiter, QChar quote)
{
    FileResult result;
    TextContentResult read = ReadTextContent(path);
    if (!read.exists)
        return result;
    if (!read.ok) {
        // The entries stay: an unreadable file must not empty a list that is saved back later.
        result.ok = false;
        result.error = read.error;
        return result;
    }

    const bool wiegand = list.kind() == AccessListModel::Kind::Wiegand;
    const qsizetype first = qMax(firstLine, 1);
    std::vector<ListEntry> rows;
    rows.reserve(static_cast<size_t>(read.text.count(u'\n') + 1));
    QString lastSecond;  // equal second columns (a shared period) share one string
    ForEachTextLine(read.text, [&](QStringView line, qsizetype number) {
        if (number < first)
            return;
        ListEntry e;
        int fields = 0;
        bool rejected = false;
        ReadRecordViews(line, delimiter, quote, [&](QStringView field) {
            if (fields == 0) {
                if (!EntryRules::IsValidPlate(field)) {
                    rejected = true;
                    return false;
                }
                e.first = field.toString();
            } else {
                if (wiegand && !EntryRules::IsValidWiegandNumber(field)) {
                    rejected = true;
                    return false;
                }
                if (field != lastSecond)
                    lastSecond = field.toString();
                e.second = lastSecond;
            }
            return ++fields < 2;
        });
        if (rejected || fields == 0 || (wiegand && fields < 2))
            return;
        e.rowNumber = static_cast<qint32>(rows.size() + 1);
        rows.push_back(std::move(e));
    });
    read.text = QString();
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
