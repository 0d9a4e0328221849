// Before a send: the preview of what it would change, keeping each camera's lists before they are
// replaced, the check after the upload, and sending a kept copy back (restore).
#include "app/UMain.h"

#include "app/SendPreviewDialog.h"
#include "app/TransferDialog.h"
#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "device/CameraBackup.h"
#include "device/SendPreview.h"
#include "lists/AccessListModel.h"
#include "storage/TransferLog.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

namespace {

// Cameras downloaded at once by a preview.
constexpr int kPreviewParallel = 8;

// The copy's name as the operator reads it: 20260301-100001 -> 2026-03-01 10:00:01.
QString copyCaption(const QString& name)
{
    // The pieces are cut at fixed positions: characters 0-3, 4-5 and 6-7 give the date, character
    // 8 is skipped, and 9-10, 11-12 and 13-14 give the time. A shorter name yields shorter pieces,
    // because left and mid clamp to the string's end.
    QString text = name.left(4) + u'-' + name.mid(4, 2) + u'-' + name.mid(6, 2) + u' ' + name.mid(9, 2) + u':'
        + name.mid(11, 2) + u':' + name.mid(13, 2);
    // Anything beyond the first fifteen characters is shown in parentheses. The character at index
    // 15 is passed over as a separator, since the text is taken from index 16.
    if (name.size() > 15)
        text += QStringLiteral(" (") + name.mid(16) + u')';
    return text;
}

}  // namespace

// Appends a separator, two commands, another separator and two checkable options to the end of
// mnuTransfer. Each one gets an object name so it can be looked up by name.
void TFormMain::createSafetyMenus()
{
    // Each action is owned by the window and appended as soon as it is made, so the order of the
    // calls below is the order in the menu.
    auto item = [this](const char* name, const QString& caption) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        mnuTransfer->addAction(a);
        return a;
    };
    N16 = mnuTransfer->addSeparator();
    N16->setObjectName(QStringLiteral("N16"));
    mnuPreviewSend = item("mnuPreviewSend", QStringLiteral("Preview send..."));
    mnuRestoreCamera = item("mnuRestoreCamera", QStringLiteral("Restore camera..."));
    N17 = mnuTransfer->addSeparator();
    N17->setObjectName(QStringLiteral("N17"));
    mnuKeepCameraLists = item("mnuKeepCameraLists", QStringLiteral("Keep camera lists before sending"));
    mnuCheckAfterSend = item("mnuCheckAfterSend", QStringLiteral("Check lists after sending"));
    // Only the two option items carry a check mark. Preview and restore are plain commands.
    for (QAction* a : {mnuKeepCameraLists, mnuCheckAfterSend})
        a->setCheckable(true);
    connect(mnuPreviewSend, &QAction::triggered, this, &TFormMain::mnuPreviewSendClick);
    connect(mnuRestoreCamera, &QAction::triggered, this, &TFormMain::mnuRestoreCameraClick);
    // Toggling an item writes straight into the workspace options, which sendSafetyOptions reads
    // at the next send.
    connect(
        mnuKeepCameraLists, &QAction::toggled, this, [this](bool on) { FWorkspace->options().keepCameraLists = on; });
    connect(mnuCheckAfterSend, &QAction::toggled, this, [this](bool on) { FWorkspace->options().checkAfterSend = on; });
    // The items show the options as they are when the menu opens (settings may load later).
    connect(mnuTransfer, &QMenu::aboutToShow, this, [this] {
        mnuKeepCameraLists->setChecked(FWorkspace->options().keepCameraLists);
        mnuCheckAfterSend->setChecked(FWorkspace->options().checkAfterSend);
        // Preview needs at least one selected device. Restore needs only some device in the list,
        // because its dialog picks the device itself.
        const bool anyHost = !hostModel().selectedRows().empty();
        mnuPreviewSend->setEnabled(anyHost);
        mnuRestoreCamera->setEnabled(hostModel().count() > 0);
    });
    // Gives the items their first state; the aboutToShow handler keeps them current after settings
    // load.
    mnuKeepCameraLists->setChecked(FWorkspace->options().keepCameraLists);
    mnuCheckAfterSend->setChecked(FWorkspace->options().checkAfterSend);
}

// Built from the options as they stand at the moment of the call. When keeping is off, keep is
// left at SendOptions' default.
SendOptions TFormMain::sendSafetyOptions() const
{
    SendOptions o;
    o.checkAfterSend = FWorkspace->options().checkAfterSend;
    if (FWorkspace->options().keepCameraLists)
        o.keep = KeepCopiesWithin(FWorkspace->stateFolder(), CameraCopyLimitsOf(FWorkspace->options()));
    return o;
}

// The usage is summed over every device in the list, not only the selected ones. Nothing is shown
// while keeping is off.
void TFormMain::showCameraCopyUsage()
{
    if (!FWorkspace->options().keepCameraLists)
        return;
    QStringList hosts;
    for (int row = 0; row < hostModel().count(); ++row)
        hosts.append(HostAt(hostModel(), row).hostname);
    StatusBar1->showMessage(QStringLiteral("Camera copies: %1")
                                .arg(DescribeCameraCopyUsage(CameraCopiesUsage(FWorkspace->stateFolder(), hosts))));
}

// One snapshot of the window's lists is taken before the dialog runs, so every camera is compared
// against the same lines.
std::vector<DevicePreview> TFormMain::previewSend(const std::vector<THostInfo>& devices, bool keepChanges)
{
    const DeviceListSnapshot lists = listsSnapshot();
    const DeviceLines pc = SnapshotLines(lists);

    std::vector<DevicePreview> previews;
    TransferDialog dialog(this, QStringLiteral("Preview send"));
    dialog.setDevices(devices);
    dialog.setContinueOptionVisible(false);
    // run gets an error handler and a work function. The work function fills previews by
    // reference, so the vector is complete only after run returns.
    dialog.run([this, &dialog](const QString& message) { prompts().error(&dialog, message); },
        [&](const TransferEvents& events) {
            previews = PreviewSend(devices, pc, kPreviewParallel, keepChanges, events.cancel,
                [&dialog](int index, const DevicePreview& p) {
                    const bool ok = p.ok;
                    const DeviceReport report = p.report;
                    QMetaObject::invokeMethod(
                        &dialog, [&dialog, index, ok, report] { dialog.finishDevice(index, ok, report, "read"); },
                        Qt::QueuedConnection);
                });
        });
    return previews;
}

// Devices are taken in the order of the selected rows, and names keeps the same order for the
// preview dialog.
void TFormMain::mnuPreviewSendClick()
{
    AccessListModel& hosts = hostModel();
    std::vector<THostInfo> devices;
    QStringList names;
    for (const int row : hosts.selectedRows()) {
        devices.push_back(FWorkspace->device(row));
        names.append(devices.back().hostname);
    }
    if (devices.empty())
        return;
    SendPreviewDialog dialog(this, names, previewSend(devices, true));
    dialog.exec();
}

// Works in two dialogs. The first reads and checks the copy and reads what the camera holds now.
// After the operator confirms, the second sends the copy.
bool TFormMain::restoreCamera(const THostInfo& host, const QString& copy)
{
    const QString state = FWorkspace->stateFolder();
    HttpClient& http = httpClient();
    // The copy is read and checked, and the camera's lists counted, on the worker thread: a copy's
    // file may be large or slow, and the window stays responsive.
    DeviceFiles files;
    // Per-page entry counts filled by CheckCameraCopy. The question below sets them against the
    // counts the camera reported.
    std::array<qsizetype, kDevicePageCount> inCopy{};
    QString copyError;
    DeviceHeld now;
    {
        TransferDialog reading(this, QStringLiteral("Restore camera"));
        reading.setDevices({host.hostname});
        reading.setContinueOptionVisible(false);
        reading.run([this, &reading](const QString& message) { prompts().error(&reading, message); },
            [&](const TransferEvents& events) {
                // A copy that cannot be read, or that fails the check, leaves its reason in
                // copyError, and the camera is never contacted.
                if (!ReadCameraCopy(state, host.hostname, copy, files, &copyError)
                    || !CheckCameraCopy(files, inCopy, &copyError))
                    return;
                DeviceTransfer transfer(http, events);
                now = transfer.ReadDeviceLists(host);
            });
        // The copy's error is tested first, so a bad copy reports that reason rather than a failed
        // read.
        if (!copyError.isEmpty()) {
            prompts().error(this, copyError);
            return false;
        }
        // A failed read or a cancel ends the restore here with false and no further message.
        if (!now.ok || reading.cancelRequested())
            return false;
    }
    // The question separates its lines with \r.
    if (!prompts().confirm(this,
            QStringLiteral("Send the lists kept at %1 back to %2?\r\r%3\r\rThey replace all four lists the device "
                           "holds now.")
                .arg(copyCaption(copy), host.hostname, RestoreCountLines(inCopy, now.report.entries).join(u'\r'))))
        return false;

    // The send safety options apply to a restore as well: with keeping on, the camera's current
    // lists go through the same keep step as in any send.
    const SendOptions safety = sendSafetyOptions();
    bool ok = false;
    DeviceReport report;
    TransferDialog dialog(this, QStringLiteral("Restore camera"));
    dialog.setDevices({host.hostname});
    dialog.setContinueOptionVisible(false);
    dialog.run([this, &dialog](const QString& message) { prompts().error(&dialog, message); },
        [&](const TransferEvents& events) {
            DeviceTransfer transfer(http, events);
            transfer.setSendOptions(safety);
            // A send that was cancelled counts as failed even if SendLinesToDevice returned true.
            ok = transfer.SendLinesToDevice(host, CameraCopyLines(files)) && !transfer.cancelled();
            report = transfer.lastReport();
        });

    // The log entry is written for both outcomes. On success its text names the copy; on failure
    // it carries the failure's detail.
    TransferLogEntry e;
    e.time = QDateTime::currentDateTime();
    e.direction = QStringLiteral("restore");
    e.host = host.hostname;
    e.username = host.username;
    e.ok = ok;
    e.reason = report.failure.code();
    e.text = ok ? QStringLiteral("from %1").arg(copy) : report.failure.detail();
    e.entries = report.entries;
    e.durationMs = report.durationMs;
    TransferLog(state).append(e);
    // Refreshed after every restore attempt, whether or not it succeeded.
    showCameraCopyUsage();
    if (ok)
        prompts().information(
            this, QStringLiteral("%1 holds the lists kept at %2 again.").arg(host.hostname, copyCaption(copy)));
    return ok;
}

void TFormMain::mnuRestoreCameraClick()
{
    AccessListModel& hosts = hostModel();
    if (hosts.count() == 0)
        return;
    const QString state = FWorkspace->stateFolder();

    // The dialog lives on the stack, and its widgets are parented to it, so they go when this
    // function returns.
    QDialog picker(this);
    picker.setObjectName(QStringLiteral("RestoreCameraDialog"));
    picker.setWindowTitle(QStringLiteral("Restore camera"));
    auto* form = new QFormLayout(&picker);
    auto* cboDevice = new QComboBox(&picker);
    cboDevice->setObjectName(QStringLiteral("cboDevice"));
    auto* cboCopy = new QComboBox(&picker);
    cboCopy->setObjectName(QStringLiteral("cboCopy"));
    for (int row = 0; row < hosts.count(); ++row)
        cboDevice->addItem(HostAt(hosts, row).hostname, row);
    const int selected = hosts.firstSelected();
    if (selected >= 0)
        cboDevice->setCurrentIndex(selected);
    form->addRow(QStringLiteral("Device:"), cboDevice);
    form->addRow(QStringLiteral("Kept copy:"), cboCopy);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &picker);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Restore..."));
    form->addRow(buttons);
    // Captures local variables by reference. It is connected with picker as its context and called
    // only while this function runs.
    const auto fillCopies = [&] {
        cboCopy->clear();
        const QStringList copies = CameraCopies(state, cboDevice->currentText());
        // Newest first: the one a restore most often wants.
        for (auto it = copies.crbegin(); it != copies.crend(); ++it)
            cboCopy->addItem(copyCaption(*it), *it);
        // The placeholder item has no data, so a restore cannot start from it. OK is disabled in
        // the same case.
        if (copies.isEmpty())
            cboCopy->addItem(QStringLiteral("(no kept copy)"));
        cboCopy->setEnabled(!copies.isEmpty());
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!copies.isEmpty());
    };
    // The connection is made after the initial setCurrentIndex, so the explicit call below is what
    // fills the list for the first device.
    connect(cboDevice, &QComboBox::currentIndexChanged, &picker, fillCopies);
    connect(buttons, &QDialogButtonBox::accepted, &picker, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &picker, &QDialog::reject);
    fillCopies();
    if (picker.exec() != QDialog::Accepted)
        return;
    const QString copy = cboCopy->currentData().toString();
    const int row = cboDevice->currentData().toInt();
    // Stops on an empty copy name, or on a row that is no longer in the host list.
    if (copy.isEmpty() || row < 0 || row >= hosts.count())
        return;
    restoreCamera(FWorkspace->device(row), copy);
}
