// devices, devices add, devices remove: the device list and its logins.
#include "cli/CliContext.h"

#include "about/UVersionInfo.h"
#include "cli/CliArgs.h"
#include "cli/DevicePool.h"
#include "device/DeviceFormat.h"
#include "device/DeviceTransfer.h"
#include "device/HttpClient.h"
#include "lists/AccessListModel.h"
#include "lists/HostInfo.h"
#include "storage/ListFiles.h"
#include "storage/StateLock.h"
#include "storage/Workspace.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

namespace KovaCli {

int runDevicesList(Context& c)
{
    if (!c.words.isEmpty())
        return usageError(
            c.out, QStringLiteral("Unexpected argument %1").arg(c.words.first()), QStringLiteral("devices"));
    Workspace workspace(stateFolder(c.args));
    if (!loadState(workspace, c.out, StateLoad::SettingsOnly))
        return ExitUsage;
    const AccessListModel& hosts = workspace.hosts();
    for (int row = 0; row < hosts.count(); ++row) {
        const THostInfo d = HostAt(hosts, row);
        if (c.out.json())
            c.out.object({{"type", "device"}, {"host", d.hostname}, {"user", d.username}});
        else
            c.out.result(d.hostname + u'\t' + d.username);
    }
    return ExitOk;
}

int runDevicesAdd(Context& c)
{
    if (c.words.size() != 1)
        return usageError(c.out, QStringLiteral("devices add needs exactly one HOST"), QStringLiteral("devices add"));
    const QString host = c.words.first();
    const QString user = c.args.value(QStringLiteral("user"));
    if (host.isEmpty())
        return usageError(c.out, QStringLiteral("The host name must not be empty"), QStringLiteral("devices add"));
    if (user.isEmpty())
        return usageError(c.out, QStringLiteral("devices add needs --user NAME"), QStringLiteral("devices add"));

    // Asked for before the lock is taken, so a person typing holds up no other copy.
    const std::optional<QString> password = c.io.readPassword
        ? c.io.readPassword(QStringLiteral("Password for %1 on %2: ").arg(user, host))
        : std::nullopt;
    if (!password) {
        c.out.message(QStringLiteral("No password could be read from standard input."));
        return ExitUsage;
    }
    if (password->isEmpty()) {
        c.out.message(QStringLiteral("The password must not be empty."));
        return ExitUsage;
    }

    LockedState s = openForChange(c, StateLoad::SettingsOnly);
    if (s.status != ExitOk)
        return s.status;
    AccessListModel& hosts = s.workspace->hosts();
    const bool existed = hosts.findItem(host, 0) >= 0;
    const int row = AddOrUpdateHost(hosts, THostInfo{host, user, *password});
    const int status = saveState(*s.workspace, c.out);
    if (status != ExitOk)
        return status;
    const QString stored = hosts.cell(row, 0);
    if (c.out.json())
        c.out.object({{"type", "device"}, {"host", stored}, {"user", user}, {"action", existed ? "updated" : "added"}});
    else
        c.out.result(QStringLiteral("%1 device %2 (user %3)")
                         .arg(existed ? QStringLiteral("Updated") : QStringLiteral("Added"), stored, user));
    return ExitOk;
}

int runDevicesRemove(Context& c)
{
    if (c.words.size() != 1)
        return usageError(
            c.out, QStringLiteral("devices remove needs exactly one HOST"), QStringLiteral("devices remove"));
    LockedState s = openForChange(c, StateLoad::SettingsOnly);
    if (s.status != ExitOk)
        return s.status;
    AccessListModel& hosts = s.workspace->hosts();
    const int row = hosts.findItem(c.words.first(), 0);
    if (row < 0) {
        c.out.message(QStringLiteral("Unknown device: %1 (not in the device list, see '%2 devices')")
                          .arg(c.words.first(), kProgram));
        return ExitUsage;
    }
    const QString stored = hosts.cell(row, 0);
    hosts.deleteRows({row});
    const int status = saveState(*s.workspace, c.out);
    if (status != ExitOk)
        return status;
    if (c.out.json())
        c.out.object({{"type", "device"}, {"host", stored}, {"action", "removed"}});
    else
        c.out.result(QStringLiteral("Removed device %1").arg(stored));
    return ExitOk;
}

}  // namespace KovaCli
