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
#include "storage/ImportReader.h"
#include "storage/ListFiles.h"
#include "storage/TransferLog.h"

#include <QDateTime>
#include <QLocale>

#include <map>
#include <type_traits>

TransferCommands::TransferCommands(TFormMain& window)
    : QObject(&window)
    , m_w(window)
{
    setObjectName(QStringLiteral("Transfers"));
}

void TransferCommands::watch(TransferDialog& dialog, const QString& what)
{
    m_running = &dialog;
    dialog.setCloseQuestion([this, &dialog, what] {
        return m_w.prompts().confirm(&dialog,
            QStringLiteral("Cancel the %1 under way?\n\nThe cameras done so far keep what they got; no request "
                           "starts after the one under way.")
                .arg(what));
    });
}

bool TransferCommands::transferEnded()
{
    m_running = nullptr;
    // A close asked for during the transfer happens now that it has stopped.
    if (!m_closeAfter)
        return false;
    m_closeAfter = false;
    QMetaObject::invokeMethod(&m_w, &QWidget::close, Qt::QueuedConnection);
    return true;
}

bool TransferCommands::holdCloseForTransfer()
{
    if (!m_running || !m_running->running())
        return false;
    if (!m_closeAfter
        && m_w.prompts().confirm(m_running,
            QStringLiteral("A transfer is under way. Cancel it and close the window once it has stopped?"))) {
        m_closeAfter = true;
        m_running->requestCancel();
    }
    return true;
}

// The window stays blocked behind the progress box while a transfer uses these.
static_assert(std::is_same_v<DeviceListSnapshot, std::array<ListRows, 4>>);
DeviceListSnapshot TransferCommands::listsSnapshot() const
{
    DeviceListSnapshot lists;
    for (int page = 0; page < kDevicePageCount; ++page)
        lists[static_cast<size_t>(page)] = m_w.workspace().listByPage(page)->entries();
    return lists;
}

CameraListSet TransferCommands::cameraLists(const std::vector<THostInfo>& devices) const
{
    return m_w.workspace().cameraLists(devices);
}

namespace {

// "Wiegand 51, white 200,000, black 0, ignore 3"; a list that did not arrive "black kept".
QString listCounts(
    const std::array<qsizetype, kDevicePageCount>& counts, const std::array<bool, kDevicePageCount>& shown)
{
    static const char* const names[kDevicePageCount] = {"Wiegand", "white", "black", "ignore"};
    const QLocale english(QLocale::English);
    QStringList parts;
    for (size_t page = 0; page < counts.size(); ++page)
        parts.append(shown[page]
                ? QStringLiteral("%1 %2").arg(QLatin1String(names[page]), english.toString(counts[page]))
                : QStringLiteral("%1 kept").arg(QLatin1String(names[page])));
    return parts.join(QStringLiteral(", "));
}

bool sameRows(const ListRows& a, const ListRows& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i].first == b[i].first) || !(a[i].second == b[i].second))
            return false;
    return true;
}

}  // namespace

QString TransferCommands::ReceivedListsText(
    const QString& host, const std::array<std::optional<ListRows>, kDevicePageCount>& lists) const
{
    std::array<qsizetype, kDevicePageCount> counts{};
    std::array<bool, kDevicePageCount> arrived{};
    for (size_t page = 0; page < lists.size(); ++page) {
        arrived[page] = lists[page].has_value();
        counts[page] = lists[page] ? static_cast<qsizetype>(lists[page]->size()) : 0;
    }
    return QStringLiteral("Received from %1: %2").arg(host, listCounts(counts, arrived));
}

bool TransferCommands::ConfirmReceivedLists(
    const QString& host, const std::array<std::optional<ListRows>, kDevicePageCount>& lists)
{
    // Asked only when something the PC holds would go: an empty list or one that arrives the
    // same loses nothing.
    bool loses = false;
    std::array<qsizetype, kDevicePageCount> pc{};
    std::array<qsizetype, kDevicePageCount> camera{};
    std::array<bool, kDevicePageCount> all{};
    std::array<bool, kDevicePageCount> arrived{};
    for (int page = 0; page < kDevicePageCount; ++page) {
        const auto p = static_cast<size_t>(page);
        const AccessListModel* list = m_w.GetListByPage(page);
        pc[p] = list->count();
        all[p] = true;
        arrived[p] = lists[p].has_value();
        camera[p] = lists[p] ? static_cast<qsizetype>(lists[p]->size()) : 0;
        if (lists[p] && list->count() > 0 && !sameRows(list->entries(), *lists[p]))
            loses = true;
    }
    if (!loses)
        return true;
    return m_w.prompts().confirm(&m_w,
        QStringLiteral("Replace the four lists on this PC with those of %1?\r\rThis PC: %2\r%1: %3")
            .arg(host, listCounts(pc, all), listCounts(camera, arrived)));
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
    bool closing = false;
    {
        WaitCursor wait;
        AccessListModel& hosts = m_w.hostModel();
        // The failure marks stay until each device's own send is done (the others keep theirs).
        m_w.Devices->ResetHostMarks(hosts);
        const std::vector<int> rows = hosts.selectedRows();
        std::vector<THostInfo> devices;
        devices.reserve(rows.size());
        for (const int row : rows)
            devices.push_back(m_w.workspace().device(row));
        if (devices.empty())
            return;

        // Each camera is sent the shared lists with its group's merged in, each group merged once.
        const CameraListSet lists = cameraLists(devices);
        HttpClient& http = httpClient();
        const SendOptions safety = m_w.Cameras->sendSafetyOptions();

        TransferDialog dialog(&m_w, QStringLiteral("Send all (from PC to device)"));
        const CountInto counted(http, dialog, progressClock);
        watch(dialog, QStringLiteral("send"));
        QStringList names;
        for (const THostInfo& d : devices)
            names.append(d.hostname);
        dialog.setDevices(names);
        dialog.setContinuePastErrors(m_w.workspace().options().continuePastErrors);
        const TransferLog log(m_w.workspace().stateFolder());
        // "Continue past all errors" holds for this send; the setting is what the box's check shows
        // unless that answer ticked it.
        bool continueAllAnswered = false;
        const auto askOnError = [this, &dialog, &continueAllAnswered](const QString& message) {
            switch (m_w.prompts().transferError(&dialog, message)) {
            case UserPrompts::ErrorAnswer::Continue: break;
            case UserPrompts::ErrorAnswer::ContinueAll:
                continueAllAnswered = !dialog.continuePastErrors();
                dialog.setContinuePastErrors(true);
                break;
            case UserPrompts::ErrorAnswer::Stop: dialog.requestCancel(); break;
            }
        };
        dialog.run(askOnError, [&](const TransferEvents& events) {
            TransferEvents withLog = events;
            // Each device's line is written as soon as it is done, so an interrupted job
            // still leaves its record.
            withLog.deviceDone = [&log, shown = events.deviceDone](int device, const DeviceOutcome& o) {
                log.append(MakeTransferLogEntry(
                    QStringLiteral("send"), o.host, o.username, o.state == DeviceOutcome::State::Succeeded, o.report));
                if (shown)
                    shown(device, o);
            };
            DeviceTransfer transfer(http, withLog);
            transfer.setSendOptions(safety);
            result = transfer.SendToAll(devices, lists);
        });
        closing = transferEnded();
        if (!continueAllAnswered)
            m_w.workspace().options().continuePastErrors = dialog.continuePastErrors();
        m_w.Actions->mnuContinuePastErrors->setChecked(m_w.workspace().options().continuePastErrors);
        for (size_t i = 0; i < devices.size() && i < result.devices.size(); ++i) {
            const DeviceOutcome& d = result.devices[i];
            if (d.state != DeviceOutcome::State::NotTried)
                m_w.Devices->recordResult(
                    devices[i], QStringLiteral("send"), d.state == DeviceOutcome::State::Succeeded, d.report);
        }
        if (WindowJournal* journal = m_w.edits().journal()) {
            // A record per group: its cameras were sent the same merged lists.
            std::map<QString, SendAllResult> byGroup;
            for (size_t i = 0; i < devices.size() && i < result.devices.size(); ++i)
                byGroup[lists.hasGroup(devices[i].group) ? devices[i].group.toLower() : QString()].devices.push_back(
                    result.devices[i]);
            for (auto& [group, part] : byGroup) {
                DeviceListSnapshot sent = lists.forGroup(group);
                journal->recordSends(part, std::move(sent));
            }
        }
        m_w.updateCommands();
        m_w.Cameras->showCameraCopyUsage();
    }

    const SendSummary summary = ComposeSendSummary(result);
    // The window closes: the failures stay in the log and the device marks, no box waits.
    if (!summary.show || closing)
        return;
    const SendSummaryDialog::Choice choice = m_w.prompts().sendSummary(&m_w, result, summary);
    // A camera that showed a certificate nobody vouches for got nothing; now the operator may trust it.
    for (const DeviceOutcome& d : result.devices)
        if (d.state == DeviceOutcome::State::Failed)
            m_w.Cameras->offerTrust(d.host, d.report.failure);
    if (choice == SendSummaryDialog::Choice::SelectFailed || choice == SendSummaryDialog::Choice::RetryFailed)
        m_w.Devices->mnuHostSelectFailedClick();
    if (choice == SendSummaryDialog::Choice::RetryFailed)
        btnSendClick();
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
        m_w.prompts().information(&m_w, m_received);
}

bool TransferCommands::SendToDevice(const THostInfo& host)
{
    const CameraListSet lists = cameraLists({host});
    HttpClient& http = httpClient();
    const SendOptions safety = m_w.Cameras->sendSafetyOptions();

    bool ok = false;
    TransferDialog dialog(&m_w, QStringLiteral("Send all (from PC to device)"));
    const CountInto counted(http, dialog, progressClock);
    watch(dialog, QStringLiteral("send"));
    dialog.run([this, &dialog](const QString& message) { m_w.prompts().error(&dialog, message); },
        [&](const TransferEvents& events) {
            DeviceTransfer transfer(http, events);
            transfer.setSendOptions(safety);
            ok = transfer.SendToDevice(host, lists) && !transfer.cancelled();
        });
    transferEnded();
    m_w.Cameras->showCameraCopyUsage();
    return ok;
}

bool TransferCommands::ReceiveFromDevice(const THostInfo& host)
{
    HttpClient& http = httpClient();

    ReceiveResult result;
    TransferDialog dialog(&m_w, QStringLiteral("Receive all (from device to PC)"));
    const CountInto counted(http, dialog, progressClock);
    watch(dialog, QStringLiteral("receive"));
    dialog.setDevices({host.hostname});
    dialog.setContinueOptionVisible(false);
    dialog.run([this, &dialog](const QString& message) { m_w.prompts().error(&dialog, message); },
        [&](const TransferEvents& events) {
            DeviceTransfer transfer(http, events);
            result = transfer.ReceiveFromDevice(host);
        });
    transferEnded();
    // Every list that arrived counts: a receive is "ok" in the log when all four did.
    bool all = true;
    for (const auto& arrived : result.lists)
        all = all && arrived.has_value();
    TransferLog(m_w.workspace().stateFolder())
        .append(MakeTransferLogEntry(
            QStringLiteral("receive"), host.hostname, host.username, all && !result.cancelled, result.report));
    m_w.Devices->recordResult(host, QStringLiteral("receive"), all && !result.cancelled, result.report);

    // Lists the PC holds that would be replaced by other entries are not dropped unasked.
    if (!ConfirmReceivedLists(host.hostname, result.lists))
        return false;

    // Only the lists that arrived in full replace the PC's; the others stay as they were. The
    // lists of one receive are one undo step.
    m_received = ReceivedListsText(host.hostname, result.lists);
    qsizetype longPlates = 0;
    for (const auto& arrived : result.lists)
        if (arrived)
            longPlates += CountPlatesLongerThanTheField(*arrived);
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
    if (longPlates > 0)
        removed.append(LongPlatesText(longPlates));
    if (!removed.isEmpty())
        m_w.prompts().information(&m_w, removed.join(QStringLiteral("\r\r")));
    m_w.Cameras->offerTrust(host.hostname, result.report.failure);
    return result.ok;
}
