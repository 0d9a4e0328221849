// find and lint: read-only looks at the four lists (no lock is taken; nothing is written).
#include "cli/CliContext.h"
#include "lists/EntryFilter.h"
#include "lists/GroupChecker.h"
#include "lists/ListChecker.h"
#include "lists/ListStore.h"
#include "lists/LocalClock.h"
#include "storage/Workspace.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

namespace KovaCli {

// Expects at least one word, the TEXT. It walks the four lists of the shared set, or of the
// --group set, in page order and prints each entry the filter matches.
int runFind(Context& c)
{
    const EntryFilter filter(c.words.first());
    if (filter.isEmpty())
        return usageError(c.out, QStringLiteral("find needs a TEXT that is not blank"), QStringLiteral("find"));

    Workspace workspace(stateFolder(c.args));
    if (!loadState(workspace, c.out))
        return ExitUsage;
    // --group: that group's four lists instead of the shared ones.
    const std::optional<QString> group = groupOption(c, workspace, QStringLiteral("find"), false);
    // nullopt means --group named something unusable and the usage error has been printed. An
    // empty string means no group, which workspace.list takes as the shared lists.
    if (!group)
        return ExitUsage;
    int found = 0;
    for (int page = 0; page < 4; ++page) {
        const ListStore& list = *workspace.list(*group, page);
        for (int row = 0; row < list.count(); ++row) {
            const ListEntry& e = list.entry(row);
            if (!filter.matches(e))
                continue;
            ++found;
            // Page 0's second column is a Wiegand value and the other pages' is a validity, so the
            // JSON key follows the page.
            const QString second = page == 0 ? QStringLiteral("wiegand") : QStringLiteral("validity");
            if (c.out.json()) {
                // row is the entry's own row number as the list records it; position is its
                // 1-based place in the loaded list.
                QJsonObject o{{"type", "entry"}, {"list", kListNames[page]}, {"row", e.rowNumber},
                    {"position", row + 1}, {"plate", e.first.toString()}, {second, e.second.toString()}};
                if (!group->isEmpty())
                    o.insert(QStringLiteral("group"), *group);
                c.out.object(o);
            } else
                c.out.result(QStringLiteral("%1\t%2\t%3\t%4")
                                 .arg(QLatin1String(kListNames[page]), e.captionText(), e.first.toString(),
                                     e.second.toString()));
        }
    }
    // Without a match, JSON mode prints nothing at all and only the exit status tells.
    if (!c.out.json() && found == 0)
        c.out.message(QStringLiteral("No entry matches %1").arg(filter.text()));
    // As grep: a script can tell "not on any list" from the exit status alone.
    return found == 0 ? ExitFailed : ExitOk;
}

namespace {

// One list's findings (ListChecker::CheckLists) as lines or JSON; group: the group whose lists
// they are, empty for the shared lists and the device list.
void printFindings(
    Context& c, const Workspace& workspace, const QString& group, const std::vector<ListChecker::Finding>& findings)
{
    for (const ListChecker::Finding& f : findings) {
        // kDeviceListFindings marks a finding on the device list rather than on one of the four
        // lists. Device rows have no row numbers, so their 1-based position serves as number and
        // row.
        const bool device = f.list == ListChecker::kDeviceListFindings;
        const ListStore& list = device ? workspace.hosts() : *workspace.list(group, f.list);
        QString listName = device ? QStringLiteral("devices") : QLatin1String(kListNames[f.list]);
        QStringList numbers;
        QJsonArray rows;
        QJsonArray positions;
        for (int row : f.rows) {
            // In text, a list row is named by its first cell and a device row by its position:
            // device rows {0, 3} print as "rows 1,4".
            numbers.append(device ? QString::number(row + 1) : list.cell(row, 0));
            rows.append(device ? row + 1 : list.entry(row).rowNumber);
            positions.append(row + 1);
        }
        if (c.out.json()) {
            QJsonObject o{{"type", "finding"}, {"kind", ListChecker::KindKey(f.kind)}, {"list", listName},
                {"plate", f.plate}, {"rows", rows}, {"positions", positions}, {"detail", f.detail}};
            if (!group.isEmpty())
                o.insert(QStringLiteral("group"), group);
            c.out.object(o);
        } else {
            // The group goes into the text line's list name as "group/list", while JSON keeps it
            // in its own "group" key.
            if (!group.isEmpty())
                listName = group + u'/' + listName;
            c.out.result(QStringLiteral("%1\t%2\trows %3\t%4: %5 (%6)")
                             .arg(listName, ListChecker::KindKey(f.kind), numbers.join(u','),
                                 ListChecker::KindText(f.kind), f.plate, f.detail));
        }
    }
}

std::array<const ListStore*, 4> listsOf(const Workspace& workspace, const QString& group)
{
    return {workspace.list(group, 0), workspace.list(group, 1), workspace.list(group, 2), workspace.list(group, 3)};
}

// A group's own lists, then the plates its cameras see on both the white and the black list once
// merged with the shared lists. Returns the number of findings.
size_t lintGroup(Context& c, const Workspace& workspace, const QString& group)
{
    // The group's own four lists are checked alone here, against today's local date.
    const std::vector<ListChecker::Finding> own = ListChecker::CheckLists(listsOf(workspace, group), LocalNow().date());
    printFindings(c, workspace, group, own);
    // CheckGroup takes the shared lists first and the group's lists second; the merged check
    // compares the two sets.
    const std::vector<ListChecker::GroupFinding> merged
        = ListChecker::CheckGroup(listsOf(workspace, {}), listsOf(workspace, group));
    for (const ListChecker::GroupFinding& f : merged) {
        if (c.out.json()) {
            c.out.object(
                {{"type", "finding"}, {"kind", ListChecker::GroupKindKey()}, {"group", group}, {"plate", f.plate},
                    {"white", f.sharedWhite ? "shared" : "group"}, {"black", f.sharedWhite ? "group" : "shared"},
                    {"whitePosition", f.whiteRow + 1}, {"blackPosition", f.blackRow + 1}, {"detail", f.detail}});
        } else {
            c.out.result(QStringLiteral("%1\t%2\t%3: %4 (%5)")
                             .arg(group, ListChecker::GroupKindKey(), ListChecker::GroupKindText(), f.plate, f.detail));
        }
    }
    // The count covers both the group's own findings and the merged ones.
    return own.size() + merged.size();
}

}  // namespace

int runLint(Context& c)
{
    Workspace workspace(stateFolder(c.args));
    if (!loadState(workspace, c.out))
        return ExitUsage;
    const std::optional<QString> group = groupOption(c, workspace, QStringLiteral("lint"), false);
    if (!group)
        return ExitUsage;
    size_t count = 0;
    // Without --group the shared lists and the device list are checked, then every group in turn.
    // With --group only that group is checked, and the device list is not.
    if (group->isEmpty()) {
        // The shared lists and the devices as always, then each group.
        std::vector<ListChecker::Finding> findings = ListChecker::CheckLists(listsOf(workspace, {}), LocalNow().date());
        const std::vector<ListChecker::Finding> devices = ListChecker::CheckDevices(workspace.hosts());
        findings.insert(findings.end(), devices.begin(), devices.end());
        printFindings(c, workspace, {}, findings);
        count = findings.size();
        for (const QString& name : workspace.groupNames())
            count += lintGroup(c, workspace, name);
    } else {
        count = lintGroup(c, workspace, *group);
    }
    if (!c.out.json())
        c.out.message(count == 0 ? QStringLiteral("No findings") : QStringLiteral("%1 findings").arg(count));
    // As with find, a script can read the exit status alone: any finding gives ExitFailed.
    return count == 0 ? ExitOk : ExitFailed;
}

}  // namespace KovaCli
