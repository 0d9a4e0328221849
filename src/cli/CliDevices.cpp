// devices, devices add, devices remove: the device list and its logins.
#include "cli/CliContext.h"

#include "about/UVersionInfo.h"
#include "cli/CliArgs.h"
#include "cli/DevicePool.h"
#include "device/DeviceFormat.h"
#include "device/DeviceTransfer.h"
#include "device/HttpClient.h"
#include "lists/HostInfo.h"
#include "lists/HostNameRule.h"
#include "lists/ListStore.h"
#include "storage/DeviceResults.h"
#include "storage/GroupFolders.h"
#include "storage/ListFiles.h"
#include "storage/StateLock.h"
#include "storage/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

namespace KovaCli {

int runDevicesList(Context& c)
{
    // Reads the state without taking the lock. Listing changes nothing, so it neither waits for
    // nor holds up another copy that is changing the device list.
    Workspace workspace(stateFolder(c.args));
    if (!loadState(workspace, c.out, StateLoad::SettingsOnly))
        return ExitUsage;
    const ListStore& hosts = workspace.hosts();
    for (int row = 0; row < hosts.count(); ++row) {
        // The certificate, group and largest-list values are kept in the options under the host
        // name as it stands in the list. That is why each one is looked up by d.hostname, read
        // from the row.
        const THostInfo d = HostAt(hosts, row);
        const QString certificate = TrustedCertificate(workspace.options(), d.hostname);
        const QString group = DeviceGroup(workspace.options(), d.hostname);
        if (c.out.json()) {
            QJsonObject o{{"type", "device"}, {"host", d.hostname}, {"user", d.username}};
            // Empty values are left out of the JSON object instead of being written as empty
            // strings, so a reader tests whether the key is present. "largest" is likewise written
            // only above 0, since 0 means no limit.
            if (!certificate.isEmpty())
                o.insert(QStringLiteral("certificate"), certificate);
            if (!group.isEmpty())
                o.insert(QStringLiteral("group"), group);
            if (const int largest = LargestList(workspace.options(), d.hostname); largest > 0)
                o.insert(QStringLiteral("largest"), largest);
            c.out.object(o);
        } else {
            // A third column only for a device in a group, so lists without groups read as before.
            c.out.result(d.hostname + u'\t' + d.username + (group.isEmpty() ? QString() : u'\t' + group));
        }
    }
    return ExitOk;
}

int runDevicesAdd(Context& c)
{
    // Every usage check runs before the password prompt and the lock, so a bad command line costs
    // neither.
    const QString host = c.words.first();
    const QString user = c.args.value(QStringLiteral("user"));
    if (host.isEmpty())
        return usageError(c.out, QStringLiteral("The host name must not be empty"), QStringLiteral("devices add"));
    if (const QString problem = HostNameProblem(host); !problem.isEmpty())
        return usageError(c.out, problem, QStringLiteral("devices add"));
    if (user.isEmpty())
        return usageError(c.out, QStringLiteral("devices add needs --user NAME"), QStringLiteral("devices add"));
    // withGroup records whether --group was given at all, apart from its value. GroupNameProblem
    // is always computed, but its answer is acted on only when the option is present.
    const bool withGroup = c.args.values.contains(QStringLiteral("group"));
    const QString group = c.args.value(QStringLiteral("group"));
    if (const QString problem = GroupNameProblem(group); withGroup && !problem.isEmpty())
        return usageError(c.out, QStringLiteral("--group: %1").arg(problem), QStringLiteral("devices add"));
    std::optional<int> largest;
    if (c.args.values.contains(QStringLiteral("largest"))) {
        // --largest takes a number from 0 up to the largest int. Something that is not a number,
        // or is negative such as "-1", gives nullopt and a usage error.
        largest = parseInt(c.args.value(QStringLiteral("largest")), 0, std::numeric_limits<int>::max());
        if (!largest)
            return usageError(c.out, QStringLiteral("--largest needs a number of entries (0: no limit)"),
                QStringLiteral("devices add"));
    }

    // Asked for before the lock is taken, so a person typing holds up no other copy.
    const std::optional<QString> password = c.io.readPassword
        ? c.io.readPassword(QStringLiteral("Password for %1 on %2: ").arg(user, host))
        : std::nullopt;
    // nullopt comes either from a context without a password reader or from a reader that returned
    // none. Both end with ExitUsage before any state is touched.
    if (!password) {
        c.out.message(QStringLiteral("No password could be read from standard input."));
        return ExitUsage;
    }
    if (password->isEmpty()) {
        c.out.message(QStringLiteral("The password must not be empty."));
        return ExitUsage;
    }

    // openForChange takes the state lock and loads the settings. Any status other than ExitOk,
    // such as the lock being held by another copy, is returned unchanged.
    LockedState s = openForChange(c, StateLoad::SettingsOnly);
    if (s.status != ExitOk)
        return s.status;
    ListStore& hosts = s.workspace->hosts();
    // existed must be read before AddOrUpdateHost, because afterwards the host is always in the
    // list. It decides between "added" and "updated".
    const bool existed = hosts.findItem(host, 0) >= 0;
    const int row = AddOrUpdateHost(hosts, THostInfo{host, user, *password});
    // The host name is read back from the list rather than taken from the argument. That stored
    // form is the key for the group and largest settings, and it is the name shown in the output.
    const QString stored = hosts.cell(row, 0);
    // Without --group or --largest a device keeps what it had.
    if (withGroup) {
        // A rejected group returns before saveState, so nothing from this run is written, the new
        // login included.
        if (const QString problem = s.workspace->setDeviceGroup(stored, group); !problem.isEmpty())
            return usageError(c.out, QStringLiteral("--group: %1").arg(problem), QStringLiteral("devices add"));
    }
    if (largest)
        SetLargestList(s.workspace->options(), stored, *largest);
    // When the save fails, its status is returned and no result line is printed.
    const int status = saveState(*s.workspace, c.out);
    if (status != ExitOk)
        return status;
    // The device is read again after saving, so the output shows the group and limit it holds now.
    // This includes values kept from before when --group or --largest was not given.
    const THostInfo d = s.workspace->device(row);
    if (c.out.json()) {
        QJsonObject o{{"type", "device"}, {"host", stored}, {"user", user}, {"action", existed ? "updated" : "added"}};
        if (!d.group.isEmpty())
            o.insert(QStringLiteral("group"), d.group);
        if (d.largestList > 0)
            o.insert(QStringLiteral("largest"), d.largestList);
        c.out.object(o);
    } else {
        QString extra;
        if (!d.group.isEmpty())
            extra += QStringLiteral(", group %1").arg(d.group);
        if (d.largestList > 0)
            extra += QStringLiteral(", largest list %1").arg(d.largestList);
        c.out.result(QStringLiteral("%1 device %2 (user %3%4)")
                         .arg(existed ? QStringLiteral("Updated") : QStringLiteral("Added"), stored, user, extra));
    }
    return ExitOk;
}

namespace {

// Puts the peer certificate's fields into the JSON form used by devices trust. Its sha256 is the
// value that --yes stores as the trusted fingerprint.
QJsonObject certificateObject(const QString& host, const TlsCertificate& cert)
{
    return {{"type", "certificate"}, {"host", host}, {"subject", cert.subject}, {"issuer", cert.issuer},
        {"notBefore", cert.notBefore}, {"notAfter", cert.notAfter}, {"sha256", cert.sha256}};
}

// Gives the same fields for text mode, one per indented line, so a person can compare the SHA-256
// with the one the camera shows.
QString certificateText(const QString& host, const TlsCertificate& cert)
{
    return QStringLiteral("%1 shows this certificate:\n  subject: %2\n  issuer:  %3\n  valid:   %4 to %5\n"
                          "  SHA-256: %6")
        .arg(host, cert.subject, cert.issuer, cert.notBefore, cert.notAfter, cert.sha256);
}

}  // namespace

int runDevicesTrust(Context& c)
{
    const QString command = QStringLiteral("devices trust");
    QString fingerprint;
    if (c.args.values.contains(QStringLiteral("fingerprint"))) {
        // NormalizeFingerprint returns an empty string for any input it cannot accept, and that
        // empty result is treated as the usage error.
        fingerprint = NormalizeFingerprint(c.args.value(QStringLiteral("fingerprint")));
        if (fingerprint.isEmpty())
            return usageError(c.out,
                QStringLiteral("--fingerprint needs a SHA-256 fingerprint: 64 hex digits, ':' between pairs allowed"),
                command);
    }
    std::vector<THostInfo> devices;
    {
        // The workspace is read without the lock in its own scope and dropped before the network
        // step. No lock is held while the command waits on the device.
        Workspace workspace(stateFolder(c.args));
        if (!loadState(workspace, c.out, StateLoad::SettingsOnly) || !pickDevices(workspace, c, devices))
            return ExitUsage;
    }
    // Only the first of the picked devices is used.
    const THostInfo device = devices.front();

    if (fingerprint.isEmpty()) {
        // Only the handshake: nothing, least of all the password, goes to a peer not yet trusted.
        if (!HostUsesTls(device.hostname)) {
            c.out.message(QStringLiteral("%1 is reached over plain http: it has no certificate to trust (enter it as "
                                         "https://%1 to reach it over TLS)")
                              .arg(device.hostname));
            return ExitFailed;
        }
        HttpClient http;
        http.setCaFile(QFile::encodeName(device.caFile));
        // The handshake uses the device's CA file and its base URL with a trailing slash. A null
        // peer certificate means none was obtained, and the reason text is built from the
        // response.
        const HttpResponse r = http.lookAtCertificate((HostBaseUrl(device.hostname) + QStringLiteral("/")).toUtf8());
        if (r.peerCertificate.isNull()) {
            c.out.message(QStringLiteral("%1 showed no certificate: %2")
                              .arg(device.hostname, ReasonText(ResponseReason(r, false), r)));
            return ExitFailed;
        }
        if (c.out.json()) {
            QJsonObject o = certificateObject(device.hostname, r.peerCertificate);
            // The JSON "trusted" field reports only whether --yes was given. Without --yes the
            // command still exits with ExitFailed after printing the certificate.
            o.insert(QStringLiteral("trusted"), c.args.flags.contains(QStringLiteral("yes")));
            c.out.object(o);
        } else {
            c.out.result(certificateText(device.hostname, r.peerCertificate));
        }
        if (!c.args.flags.contains(QStringLiteral("yes"))) {
            c.out.message(QStringLiteral("Not trusted yet: compare the fingerprint with the one the camera shows, then "
                                         "run '%1 devices trust %2 --yes' (or --fingerprint SHA256).")
                              .arg(kProgram, device.hostname));
            return ExitFailed;
        }
        // With --yes, the fingerprint trusted is exactly the one just shown, not a typed one.
        fingerprint = r.peerCertificate.sha256;
    }

    // The lock is taken only now, after the network step, whichever path set the fingerprint.
    LockedState s = openForChange(c, StateLoad::SettingsOnly);
    if (s.status != ExitOk)
        return s.status;
    // The row is looked up again under the lock, because the earlier read was unlocked and the
    // device may have been removed since then. A missing row gives ExitUsage.
    const int row = s.workspace->hosts().findItem(device.hostname, 0);
    if (row < 0) {
        c.out.message(QStringLiteral("Unknown device: %1").arg(device.hostname));
        return ExitUsage;
    }
    const QString stored = s.workspace->hosts().cell(row, 0);
    // The stored name from the list is the key, the same key runDevicesList reads the certificate
    // back with.
    SetTrustedCertificate(s.workspace->options(), stored, fingerprint);
    const int status = saveState(*s.workspace, c.out);
    if (status != ExitOk)
        return status;
    if (c.out.json())
        c.out.object({{"type", "device"}, {"host", stored}, {"action", "trusted"}, {"sha256", fingerprint}});
    else
        c.out.result(QStringLiteral("Trusted the certificate SHA-256 %1 for %2").arg(fingerprint, stored));
    return ExitOk;
}

int runDevicesRemove(Context& c)
{
    LockedState s = openForChange(c, StateLoad::SettingsOnly);
    if (s.status != ExitOk)
        return s.status;
    ListStore& hosts = s.workspace->hosts();
    // Searches column 0 for the first word exactly as typed. A negative row means no match.
    const int row = hosts.findItem(c.words.first(), 0);
    if (row < 0) {
        c.out.message(QStringLiteral("Unknown device: %1 (not in the device list, see '%2 devices')")
                          .arg(c.words.first(), kProgram));
        return ExitUsage;
    }
    const QString stored = hosts.cell(row, 0);
    // The row is deleted and the list saved before any results are touched, so a failed save
    // leaves the results file as it was.
    hosts.deleteRows({row});
    const int status = saveState(*s.workspace, c.out);
    if (status != ExitOk)
        return status;
    // Its last result goes with it (another row may still name the same host).
    QStringList left;
    for (int r = 0; r < hosts.count(); ++r)
        left.append(hosts.cell(r, 0));
    QString error;
    // Results are kept for every host name still in the list. If the results file cannot be
    // written, that is only reported: the command still returns ExitOk, because the device list
    // itself was saved.
    if (!ForgetDeviceResultsBut(s.workspace->stateFolder(), left, &error))
        c.out.message(QStringLiteral("%1 cannot be written: %2")
                          .arg(QDir::toNativeSeparators(DeviceResults(s.workspace->stateFolder()).path()), error));
    if (c.out.json())
        c.out.object({{"type", "device"}, {"host", stored}, {"action", "removed"}});
    else
        c.out.result(QStringLiteral("Removed device %1").arg(stored));
    return ExitOk;
}

}  // namespace KovaCli
