// log: the record of every send, receive, restore and audit, oldest first.
#include "cli/CliContext.h"

#include "storage/TransferLog.h"

#include <QJsonObject>

namespace KovaCli {

// Text mode prints each line of the transfer log as it stands. JSON mode parses each line and
// silently drops those that do not parse, so it can give fewer objects than the log has lines.
int runLog(Context& c)
{
    const TransferLog log(stateFolder(c.args));
    const QStringList lines = log.lines();
    if (lines.isEmpty()) {
        c.out.message(QStringLiteral("No send or receive has been logged yet (%1).").arg(log.path()));
        return ExitOk;
    }
    for (const QString& line : lines) {
        if (!c.out.json()) {
            c.out.result(line);
            continue;
        }
        const std::optional<TransferLogEntry> e = TransferLog::parseLine(line);
        if (!e)
            continue;
        QJsonObject entries;
        for (size_t i = 0; i < e->entries.size(); ++i)
            entries.insert(TransferLog::listNames()[i], e->entries[i] < 0 ? QJsonValue() : QJsonValue(e->entries[i]));
        QJsonObject o{{"type", "transfer"}, {"time", e->time.toString(Qt::ISODateWithMs)}, {"direction", e->direction},
            {"host", e->host}, {"user", e->username}, {"ok", e->ok}, {"entries", entries},
            {"durationMs", e->durationMs}};
        o.insert(QStringLiteral("result"), e->resultWord());
        // reason and text appear on a failure, and also on a success whose result is set.
        if (!e->ok || !e->result.isEmpty()) {
            o.insert(QStringLiteral("reason"), e->reason);
            o.insert(QStringLiteral("text"), e->text);
        }
        if (e->changes) {
            // An audit's entries a send would add, remove and change, per list.
            QJsonObject changes;
            for (size_t i = 0; i < e->changes->size(); ++i) {
                // n holds the added, removed and changed counts of one list, in that order.
                const std::array<int, 3>& n = (*e->changes)[i];
                changes.insert(
                    TransferLog::listNames()[i], QJsonObject{{"added", n[0]}, {"removed", n[1]}, {"changed", n[2]}});
            }
            o.insert(QStringLiteral("changes"), changes);
        }
        c.out.object(o);
    }
    return ExitOk;
}

}  // namespace KovaCli
