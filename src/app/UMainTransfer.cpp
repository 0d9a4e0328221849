// Send and receive of the four lists (device transfer commands of the main window). The requests
// run on a worker thread behind a modal progress box; the boxes they raise are shown here.
#include "app/UMain.h"

#include "app/ListEdits.h"

#include "app/TransferDialog.h"
#include "app/UndoSteps.h"
#include "app/UserPrompts.h"
#include "app/WaitCursor.h"
#include "app/WindowWorkspace.h"
#include "device/DeviceTransfer.h"
#include "device/HttpClient.h"
#include "lists/AccessListModel.h"
#include "lists/HostInfo.h"
#include "storage/ListFiles.h"
#include "storage/TransferLog.h"

#include <QDateTime>

#include <type_traits>

// The window stays blocked behind the progress box while a transfer uses these.
static_assert(std::is_same_v<DeviceListSnapshot, std::array<ListRows, 4>>);
DeviceListSnapshot TFormMain::listsSnapshot() const
{
    DeviceListSnapshot lists;
    for (int page = 0; page < kDevicePageCount; ++page)
        lists[static_cast<size_t>(page)] = GetListByPage(page)->entries();
    return lists;
}

HttpClient& TFormMain::httpClient()
{
    // One client, with its cookie store, for the rest of the window's life.
    if (!IdHTTP1)
        IdHTTP1 = std::make_shared<HttpClient>();
    return *IdHTTP1;
}

void TFormMain::btnSendClick()
{
    SendAllResult result;
    {
        WaitCursor wait;
        AccessListModel& hosts = hostModel();
        Devices->ResetHostMarks(hosts);
        const std::vector<int> rows = hosts.selectedRows();
        std::vector<THostInfo> devices;
        devices.reserve(rows.size());
        for (const int row : rows)
            devices.push_back(FWorkspace->device(row));
        if (devices.empty())
            return;

        const DeviceListSnapshot lists = listsSnapshot();
        HttpClient& http = httpClient();
        const SendOptions safety = Cameras->sendSafetyOptions();

        TransferDialog dialog(this, QStringLiteral("Send all (from PC to device)"));
        QStringList names;
        for (const THostInfo& d : devices)
            names.append(d.hostname);
        dialog.setDevices(names);
        dialog.setContinuePastErrors(FWorkspace->options().continuePastErrors);
        const TransferLog log(FWorkspace->stateFolder());
        dialog.run([this, &dialog](const QString& message) { prompts().error(&dialog, message); },
            [&](const TransferEvents& events) {
                TransferEvents withLog = events;
                // Each device's line is written as soon as it is done, so an interrupted job
                // still leaves its record.
                withLog.deviceDone = [&log, shown = events.deviceDone](int device, const DeviceOutcome& o) {
                    log.append(MakeTransferLogEntry(QStringLiteral("send"), o.host, o.username,
                        o.state == DeviceOutcome::State::Succeeded, o.report));
                    if (shown)
                        shown(device, o);
                };
                DeviceTransfer transfer(http, withLog);
                transfer.setSendOptions(safety);
                result = transfer.SendToAll(devices, lists);
            });
        FWorkspace->options().continuePastErrors = dialog.continuePastErrors();
        for (size_t i = 0; i < rows.size() && i < result.devices.size(); ++i)
            hosts.setMark(rows[i], result.devices[i].mark());
        updateCommands();
        Cameras->showCameraCopyUsage();
    }

    const SendSummary summary = ComposeSendSummary(result);
    if (!summary.show)
        return;
    if (summary.isError)
        prompts().error(this, summary.text);
    else
        prompts().information(this, summary.text);
    // A camera that showed a certificate nobody vouches for got nothing; now the operator may trust it.
    for (const DeviceOutcome& d : result.devices)
        if (d.state == DeviceOutcome::State::Failed)
            Cameras->offerTrust(d.host, d.report.failure);
}

void TFormMain::btnReceiveClick()
{
    bool done = false;
    {
        WaitCursor wait;
        const int row = hostModel().firstSelected();
        if (row < 0)
            return;
        done = ReceiveFromDevice(FWorkspace->device(row));
    }
    if (done)
        prompts().information(this, QStringLiteral("Done"));
}

bool TFormMain::SendToDevice(const THostInfo& host)
{
    const DeviceListSnapshot lists = listsSnapshot();
    HttpClient& http = httpClient();
    const SendOptions safety = Cameras->sendSafetyOptions();

    bool ok = false;
    TransferDialog dialog(this, QStringLiteral("Send all (from PC to device)"));
    dialog.run([this, &dialog](const QString& message) { prompts().error(&dialog, message); },
        [&](const TransferEvents& events) {
            DeviceTransfer transfer(http, events);
            transfer.setSendOptions(safety);
            ok = transfer.SendToDevice(host, lists) && !transfer.cancelled();
        });
    Cameras->showCameraCopyUsage();
    return ok;
}

bool TFormMain::ReceiveFromDevice(const THostInfo& host)
{
    HttpClient& http = httpClient();

    ReceiveResult result;
    TransferDialog dialog(this, QStringLiteral("Receive all (from device to PC)"));
    dialog.setDevices({host.hostname});
    dialog.setContinueOptionVisible(false);
    dialog.run([this, &dialog](const QString& message) { prompts().error(&dialog, message); },
        [&](const TransferEvents& events) {
            DeviceTransfer transfer(http, events);
            result = transfer.ReceiveFromDevice(host);
        });
    // Every list that arrived counts: a receive is "ok" in the log when all four did.
    bool all = true;
    for (const auto& arrived : result.lists)
        all = all && arrived.has_value();
    TransferLog(FWorkspace->stateFolder())
        .append(MakeTransferLogEntry(
            QStringLiteral("receive"), host.hostname, host.username, all && !result.cancelled, result.report));

    // Only the lists that arrived in full replace the PC's; the others stay as they were. The
    // lists of one receive are one undo step.
    auto* step = new QUndoCommand(QStringLiteral("Receive from %1").arg(host.hostname));
    qsizetype cleaned = 0;
    qsizetype invalid = 0;
    for (int page = 0; page < kDevicePageCount; ++page) {
        auto& arrived = result.lists[static_cast<size_t>(page)];
        if (!arrived)
            continue;
        cleaned += result.cleaned[static_cast<size_t>(page)];
        invalid += result.invalid[static_cast<size_t>(page)];
        AccessListModel* list = GetListByPage(page);
        UndoSteps::ReplaceRows(FEdits->title(list), *list, std::move(*arrived), step);
    }
    if (step->childCount() > 0)
        FEdits->push(step);
    else
        delete step;
    releaseFreedMemorySoon();
    QStringList removed;
    if (cleaned > 0)
        removed.append(CleanedEntriesMessage(cleaned));
    if (invalid > 0)
        removed.append(InvalidBytesMessage(invalid));
    if (!removed.isEmpty())
        prompts().information(this, removed.join(QStringLiteral("\r\r")));
    Cameras->offerTrust(host.hostname, result.report.failure);
    return result.ok;
}
