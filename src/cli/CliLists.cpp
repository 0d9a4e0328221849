// find and lint: read-only looks at the four lists (no lock is taken; nothing is written).
#include "cli/CliContext.h"
#include "lists/EntryFilter.h"
#include "lists/ListChecker.h"
#include "lists/ListStore.h"
#include "lists/LocalClock.h"
#include "storage/Workspace.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

namespace KovaCli {

int runFind(Context& c)
{
    const EntryFilter filter(c.words.first());
    if (filter.isEmpty())
        return usageError(c.out, QStringLiteral("find needs a TEXT that is not blank"), QStringLiteral("find"));

    Workspace workspace(stateFolder(c.args));
    if (!loadState(workspace, c.out))
        return ExitUsage;
    int found = 0;
    for (int page = 0; page < 4; ++page) {
        const ListStore& list = *workspace.listByPage(page);
        for (int row = 0; row < list.count(); ++row) {
            const ListEntry& e = list.entry(row);
            if (!filter.matches(e))
                continue;
            ++found;
            const QString second = page == 0 ? QStringLiteral("wiegand") : QStringLiteral("validity");
            if (c.out.json())
                c.out.object({{"type", "entry"}, {"list", kListNames[page]}, {"row", e.rowNumber},
                    {"position", row + 1}, {"plate", e.first.toString()}, {second, e.second.toString()}});
            else
                c.out.result(QStringLiteral("%1\t%2\t%3\t%4")
                                 .arg(QLatin1String(kListNames[page]), e.captionText(), e.first.toString(),
                                     e.second.toString()));
        }
    }
    if (!c.out.json() && found == 0)
        c.out.message(QStringLiteral("No entry matches %1").arg(filter.text()));
    // As grep: a script can tell "not on any list" from the exit status alone.
    return found == 0 ? ExitFailed : ExitOk;
}

int runLint(Context& c)
{
    Workspace workspace(stateFolder(c.args));
    if (!loadState(workspace, c.out))
        return ExitUsage;
    std::vector<ListChecker::Finding> findings = ListChecker::CheckLists(
        {workspace.listByPage(0), workspace.listByPage(1), workspace.listByPage(2), workspace.listByPage(3)},
        LocalNow().date());
    const std::vector<ListChecker::Finding> devices = ListChecker::CheckDevices(workspace.hosts());
    findings.insert(findings.end(), devices.begin(), devices.end());
    for (const ListChecker::Finding& f : findings) {
        const bool device = f.list == ListChecker::kDeviceListFindings;
        const ListStore& list = device ? workspace.hosts() : *workspace.listByPage(f.list);
        const QString listName = device ? QStringLiteral("devices") : QLatin1String(kListNames[f.list]);
        QStringList numbers;
        QJsonArray rows;
        QJsonArray positions;
        for (int row : f.rows) {
            numbers.append(device ? QString::number(row + 1) : list.cell(row, 0));
            rows.append(device ? row + 1 : list.entry(row).rowNumber);
            positions.append(row + 1);
        }
        if (c.out.json())
            c.out.object({{"type", "finding"}, {"kind", ListChecker::KindKey(f.kind)}, {"list", listName},
                {"plate", f.plate}, {"rows", rows}, {"positions", positions}, {"detail", f.detail}});
        else
            c.out.result(QStringLiteral("%1\t%2\trows %3\t%4: %5 (%6)")
                             .arg(listName, ListChecker::KindKey(f.kind), numbers.join(u','),
                                 ListChecker::KindText(f.kind), f.plate, f.detail));
    }
    if (!c.out.json())
        c.out.message(
            findings.empty() ? QStringLiteral("No findings") : QStringLiteral("%1 findings").arg(findings.size()));
    return findings.empty() ? ExitOk : ExitFailed;
}

}  // namespace KovaCli
