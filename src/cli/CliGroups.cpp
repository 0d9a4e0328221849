// groups: the camera groups with their devices and the entries of their lists; and --group, the
// group a list command works on.
#include "cli/CliContext.h"

#include "lists/ListStore.h"
#include "storage/GroupFolders.h"
#include "storage/Workspace.h"

#include <QJsonArray>
#include <QJsonObject>

namespace KovaCli {

// Returns an empty string when --group is absent, which means the shared lists. It returns
// nullopt, after printing a message, when the name is invalid or, with create false, unknown. A
// known group comes back in the form findGroup gives it, and callers use that form instead of the
// typed name.
std::optional<QString> groupOption(const Context& c, const Workspace& workspace, const QString& command, bool create)
{
    if (!c.args.values.contains(QStringLiteral("group")))
        return QString();
    const QString name = c.args.value(QStringLiteral("group"));
    if (const QString problem = GroupNameProblem(name); !problem.isEmpty()) {
        usageError(c.out, QStringLiteral("--group: %1").arg(problem), command);
        return std::nullopt;
    }
    const QString found = workspace.findGroup(name);
    if (!found.isEmpty())
        return found;
    if (create)
        return name;
    const QStringList names = workspace.groupNames();
    c.out.message(names.isEmpty() ? QStringLiteral("There is no group %1; there are no groups yet").arg(name)
                                  : QStringLiteral("There is no group %1; the groups are: %2")
                                        .arg(name, names.join(QStringLiteral(", "))));
    return std::nullopt;
}

// For each group, shows its devices and the entry count of each of its four lists, either as a
// JSON object or as one tab-separated line.
int runGroups(Context& c)
{
    Workspace workspace(stateFolder(c.args));
    if (!loadState(workspace, c.out))
        return ExitUsage;
    const QStringList names = workspace.groupNames();
    for (const QString& name : names) {
        const QStringList devices = workspace.devicesInGroup(name);
        std::array<int, 4> counts{};
        // Pages 0 to 3, in the same order as the labels of the text line: wiegand, white, black,
        // ignore.
        for (int page = 0; page < 4; ++page)
            counts[size_t(page)] = workspace.list(name, page)->count();
        if (c.out.json()) {
            QJsonObject entries;
            for (int page = 0; page < 4; ++page)
                entries.insert(QLatin1String(kListNames[page]), counts[size_t(page)]);
            c.out.object({{"type", "group"}, {"name", name}, {"devices", QJsonArray::fromStringList(devices)},
                {"entries", entries}});
        } else {
            c.out.result(QStringLiteral("%1\tdevices: %2\twiegand %3, white %4, black %5, ignore %6")
                             .arg(name,
                                 devices.isEmpty() ? QStringLiteral("none") : devices.join(QStringLiteral(", ")))
                             .arg(counts[0])
                             .arg(counts[1])
                             .arg(counts[2])
                             .arg(counts[3]));
        }
    }
    // The hint is printed only in text mode and only when there are no groups at all.
    if (names.isEmpty() && !c.out.json())
        c.out.message(QStringLiteral("No groups: every device receives the shared lists (see '%1 devices add "
                                     "HOST --group NAME')")
                          .arg(kProgram));
    return ExitOk;
}

}  // namespace KovaCli
