// Send and receive of the four lists (device transfer commands of the main window). The requests
// run on a worker thread behind a modal progress box; the boxes they raise are shown here.
#include "app/TransferCommands.h"

#include "app/ListEdits.h"
#include "app/TransferDialog.h"
#include "app/UMain.h"
#include "app/UndoSteps.h"
#include "app/UserPrompts.h"
#include "app/WaitCursor.h"
#include "app/WindowJournal.h"
#include "app/WindowWorkspace.h"
#include "device/DeviceTransfer.h"
#include "device/HttpClient.h"
#include "lists/AccessListModel.h"
#include "lists/HostInfo.h"
#include "storage/ListFiles.h"
#include "storage/TransferLog.h"

#include <QDateTime>

#include <type_traits>

TransferCommands::TransferCommands(TFormMain& window)
    : QObject(&window)
    , m_w(window)
{
    setObjectName(QStringLiteral("Transfers"));
}

// The window stays blocked behind the progress box while a transfer uses these.
static_assert(std::is_same_v<DeviceListSnapshot, std::array<ListRows, 4>>);
DeviceListSnapshot TransferCommands::listsSnapshot() const
{
    DeviceListSnapshot lists;
    for (int page = 0; page < kDevicePageCount; ++page)
        lists[static_cast<size_t>(page)] = m_w.GetListByPage(page)->entries();
    return lists;
}

HttpClient& TransferCommands::httpClient()
{
    // One client, with its cookie store, for the rest of the window's life.
    if (!IdHTTP1)
        IdHTTP1 = std::make_shared<HttpClient>();
    return *IdHTTP1;
}

void TransferCommands::btnSendClick()
{
    SendAllResult result;
    {
        WaitCursor wait;
        AccessListModel& hosts = m_w.hostModel();
        m_w.Devices->ResetHostMarks(hosts);
        const std::vector<int> rows = hosts.selectedRows();
        std::vector<THostInfo> devices;
        devices.reserve(rows.size());
        for (const int row : rows)
            devices.push_back(m_w.workspace().device(row));
        if (devices.empty())
            return;

        DeviceListSnapshot lists = listsSnapshot();
        HttpClient& http = httpClient();
        const SendOptions safety = m_w.Cameras->sendSafetyOptions();

        TransferDialog dialog(&m_w, QStringLiteral("Send all (from PC to device)"));
        QStringList names;
        for (const THostInfo& d : devices)
            names.append(d.hostname);
        dialog.setDevices(names);
        dialog.setContinuePastErrors(m_w.workspace().options().continuePastErrors);
        const TransferLog log(m_w.workspace().stateFolder());
        dialog.run([this, &dialog](const QString& message) { m_w.prompts().error(&dialog, message); },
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
        m_w.workspace().options().continuePastErrors = dialog.continuePastErrors();
        for (size_t i = 0; i < rows.size() && i < result.devices.size(); ++i)
            hosts.setMark(rows[i], result.devices[i].mark());
        if (WindowJournal* journal = m_w.edits().journal())
            journal->recordSends(result, std::move(lists));
        m_w.updateCommands();
        m_w.Cameras->showCameraCopyUsage();
    }

    const SendSummary summary = ComposeSendSummary(result);
    if (!summary.show)
        return;
    if (summary.isError)
        m_w.prompts().error(&m_w, summary.text);
    else
        m_w.prompts().information(&m_w, summary.text);
    // A camera that showed a certificate nobody vouches for got nothing; now the operator may trust it.
    for (const DeviceOutcome& d : result.devices)
        if (d.state == DeviceOutcome::State::Failed)
            m_w.Cameras->offerTrust(d.host, d.report.failure);
}

void TransferCommands::btnReceiveClick()
{
    bool done = false;
    {
        WaitCursor wait;
        const int row = m_w.hostModel().firstSelected();
        if (row < 0)
            return;
        done = ReceiveFromDevice(m_w.workspace().device(row));
    }
    if (done)
        m_w.prompts().information(&m_w, QStringLiteral("Done"));
}

bool TransferCommands::SendToDevice(const THostInfo& host)
{
    const DeviceListSnapshot lists = listsSnapshot();
    HttpClient& http = httpClient();
    const SendOptions safety = m_w.Cameras->sendSafetyOptions();

    bool ok = false;
    TransferDialog dialog(&m_w, QStringLiteral("Send all (from PC to device)"));
    dialog.run([this, &dialog](const QString& message) { m_w.prompts().error(&dialog, message); },
        [&](const TransferEvents& events) {
            DeviceTransfer transfer(http, events);
            transfer.setSendOptions(safety);
            ok = transfer.SendToDevice(host, lists) && !transfer.cancelled();
        });
    m_w.Cameras->showCameraCopyUsage();
    return ok;
}

bool TransferCommands::ReceiveFromDevice(const THostInfo& host)
{
    HttpClient& http = httpClient();

    ReceiveResult result;
    TransferDialog dialog(&m_w, QStringLiteral("Receive all (from device to PC)"));
    dialog.setDevices({host.hostname});
    dialog.setContinueOptionVisible(false);
    dialog.run([this, &dialog](const QString& message) { m_w.prompts().error(&dialog, message); },
        [&](const TransferEvents& events) {
            DeviceTransfer transfer(http, events);
            result = transfer.ReceiveFromDevice(host);
        });
    // Every list that arrived counts: a receive is "ok" in the log when all four did.
    bool all = true;
    for (const auto& arrived : result.lists)
        all = all && arrived.has_value();
    TransferLog(m_w.workspace().stateFolder())
        .append(MakeTransferLogEntry(
            QStringLiteral("receive"), host.hostname, host.username, all && !result.cancelled, result.report));

    // Only the lists that arrived in full replace the PC's; the others stay as they were. The
    // lists of one receive are one undo step.
    auto recorded = std::make_unique<ListEdits::Recorded>(m_w.edits(), QStringLiteral("receive %1").arg(host.hostname));
    auto* step = new QUndoCommand(QStringLiteral("Receive from %1").arg(host.hostname));
    qsizetype cleaned = 0;
    qsizetype invalid = 0;
    for (int page = 0; page < kDevicePageCount; ++page) {
        auto& arrived = result.lists[static_cast<size_t>(page)];
        if (!arrived)
            continue;
        cleaned += result.cleaned[static_cast<size_t>(page)];
        invalid += result.invalid[static_cast<size_t>(page)];
        AccessListModel* list = m_w.GetListByPage(page);
        UndoSteps::ReplaceRows(m_w.edits().title(list), *list, std::move(*arrived), step);
    }
    if (step->childCount() > 0)
        m_w.edits().push(step);
    else
        delete step;
    recorded.reset();
    m_w.releaseFreedMemorySoon();
    QStringList removed;
    if (cleaned > 0)
        removed.append(CleanedEntriesMessage(cleaned));
    if (invalid > 0)
        removed.append(InvalidBytesMessage(invalid));
    if (!removed.isEmpty())
        m_w.prompts().information(&m_w, removed.join(QStringLiteral("\r\r")));
    m_w.Cameras->offerTrust(host.hostname, result.report.failure);
    return result.ok;
}
