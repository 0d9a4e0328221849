// Comparing a list before and after a command by plate, in one pass over each side.
#include "storage/JournalChanges.h"

#include "storage/TransferLog.h"

#include <QCryptographicHash>
#include <QHash>

namespace {

// The second-column texts one plate had before and has after, in row order.
struct PlateSides {
    QStringList before;
    QStringList after;
};

}  // namespace

std::vector<JournalChange> ChangedEntries(const ListRows& before, const ListRows& after)
{
    std::vector<JournalChange> out;
    // The same vector on both sides cannot differ, so nothing is compared.
    if (&before == &after)
        return out;
    // A list emptied or filled from nothing needs no matching.
    if (after.empty() || before.empty()) {
        // Every row of the non-empty side becomes one change; with both sides empty, rows is
        // before and the result stays empty.
        const ListRows& rows = after.empty() ? before : after;
        out.reserve(rows.size());
        for (const ListEntry& e : rows) {
            JournalChange c;
            c.plate = e.first.toString();
            (after.empty() ? c.before : c.after) = e.second.toString();
            out.push_back(std::move(c));
        }
        return out;
    }
    QHash<QString, PlateSides> byPlate;
    byPlate.reserve(qsizetype(std::max(before.size(), after.size())));
    // order records each plate's first appearance, before's rows first and then after's, so the
    // output follows it rather than the hash's order.
    std::vector<QString> order;
    const auto collect = [&](const ListRows& rows, bool isBefore) {
        for (const ListEntry& e : rows) {
            QString plate = e.first.toString();
            auto it = byPlate.find(plate);
            if (it == byPlate.end()) {
                order.push_back(plate);
                it = byPlate.insert(std::move(plate), {});
            }
            (isBefore ? it->before : it->after).append(e.second.toString());
        }
    };
    collect(before, true);
    collect(after, false);
    for (const QString& plate : order) {
        PlateSides& s = byPlate[plate];
        // Pairs present on both sides did not change.
        for (qsizetype i = s.before.size() - 1; i >= 0; --i) {
            const qsizetype j = s.after.indexOf(s.before[i]);
            if (j >= 0) {
                s.before.removeAt(i);
                s.after.removeAt(j);
            }
        }
        // What is left is paired by position: before ["1","2"] and after ["3"] give a change from
        // 1 to 3 and a removal of 2.
        for (qsizetype i = 0; i < std::max(s.before.size(), s.after.size()); ++i) {
            JournalChange c;
            c.plate = plate;
            if (i < s.before.size())
                c.before = s.before[i];
            if (i < s.after.size())
                c.after = s.after[i];
            out.push_back(std::move(c));
        }
    }
    return out;
}

QByteArray ListDigest(const ListRows& rows)
{
    // An empty list gives the digest of no data at all.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray line;
    for (const ListEntry& e : rows) {
        line = e.first.toString().toUtf8();
        line += '\t';
        line += e.second.toString().toUtf8();
        line += '\n';
        hash.addData(line);
    }
    return hash.result().toHex();
}

QString JournalListName(int page)
{
    // Pages outside 0..3 return an empty name before listNames is indexed.
    if (page < 0 || page >= 4)
        return {};
    return TransferLog::listNames()[size_t(page)];
}
