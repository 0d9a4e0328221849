// Sending to many cameras from the window: reasons, "Continue past errors", "Select failed
// devices" and the transfer log.

#include "CameraWindowTest.h"
#include "DeviceEmulator.h"
#include "app/TransferDialog.h"
#include "app/TransferLogDialog.h"
#include "common/DeadPort.h"
#include "storage/TransferLog.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Adds a fixture with a four-device fleet, and texts built from those devices' hosts, for the
// sends below.
class FleetWindowTest : public CameraWindowTest
{
protected:
    // Four devices: refused port, wrong password, old software, a good camera; in this order.
    void addFleet()
    {
        // Three emulated cameras: a default one, one whose password differs from the kPassword the
        // host rows use, and one reporting version 4.3.1. The dead port gives the first row.
        good = &camera();
        wrong = &camera([](EmulatorConfig& c) { c.password = "other"; });
        old = &camera([](EmulatorConfig& c) { c.version = "4.3.1"; });
        // Rows are added in the order dead, wrong, old, good; the marks and selected rows below
        // are checked by these indexes.
        addHost(dead.host(), QStringLiteral("admin"), QLatin1String(kPassword));
        addHost(host(*wrong), QStringLiteral("admin"), QLatin1String(kPassword));
        addHost(host(*old), QStringLiteral("admin"), QLatin1String(kPassword));
        addHost(host(*good), QStringLiteral("admin"), QLatin1String(kPassword));
        // One Wiegand entry is added, so the good camera receives a one-line wiegandlist.txt.
        form->Plates->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("7"), false);
    }

    // The per-device lines of the summary for the three failing devices, in row order, each ending
    // in '\r'.
    QString failedLines() const
    {
        return QStringLiteral("+ %1 - failed to login admin: nothing answers at that address (connection refused)\r"
                              "+ %2 - failed to login admin: the camera refused the user name or password\r"
                              "+ %3 - KOVA software version incompatible, please update: the software is older "
                              "than 4.3.2 (the camera reports 4.3.1)\r")
            .arg(dead.host(), host(*wrong), host(*old));
    }
    // The full text of the closing error box: the failed section, then the section listing the
    // good camera.
    QString summary() const
    {
        return QStringLiteral("Failed to send to:\r\r") + failedLines()
            + QStringLiteral("\r\rAll lists successfully sent to :\r\r+ %1\r").arg(host(*good));
    }

    // An address where nothing answers, so its login fails with connection refused.
    DeadPort dead;
    DeviceEmulator* good = nullptr;
    DeviceEmulator* wrong = nullptr;
    DeviceEmulator* old = nullptr;
};

TEST_F(FleetWindowTest, ContinuePastErrorsTriesEveryDeviceWithoutABoxAndSummarisesTheReasons)
{
    open();
    addFleet();
    form->workspace().options().continuePastErrors = true;
    form->Transfers->btnSendClick();

    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "error");
    EXPECT_EQ(prompts.shown[0].text, summary());
    // A failed device is marked 1 and the good camera 0.
    EXPECT_EQ(hosts().mark(0), 1);
    EXPECT_EQ(hosts().mark(1), 1);
    EXPECT_EQ(hosts().mark(2), 1);
    EXPECT_EQ(hosts().mark(3), 0);
    EXPECT_EQ(good->list("wiegandlist.txt"), "AB12$7\r\n");
    // The option set before the send is still set afterwards.
    EXPECT_TRUE(form->workspace().options().continuePastErrors);
}

TEST_F(FleetWindowTest, WithoutContinuePastErrorsEachFailureHasItsBoxFirst)
{
    open();
    addFleet();
    form->Transfers->btnSendClick();

    ASSERT_EQ(prompts.shown.size(), 4u);
    // Splitting on '\r' and dropping empty parts gives the three "+ host - ..." lines; mid(2)
    // removes the leading "+ ".
    const QStringList boxes = failedLines().split(u'\r', Qt::SkipEmptyParts);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(prompts.shown[static_cast<size_t>(i)].kind, "error");
        // "Error: host - ..." where the summary line reads "+ host - ...".
        EXPECT_EQ(prompts.shown[static_cast<size_t>(i)].text, QStringLiteral("Error: ") + boxes[i].mid(2));
    }
    EXPECT_EQ(prompts.shown[3].text, summary());
    // Without the option, each failure gets its own box and the option stays off.
    EXPECT_FALSE(form->workspace().options().continuePastErrors);
}

TEST_F(FleetWindowTest, SelectFailedDevicesSelectsExactlyTheRedOnesSoASecondSendRetriesOnlyThem)
{
    open();
    addFleet();
    // Before any send nothing is marked, so the command is disabled.
    EXPECT_FALSE(form->Actions->mnuHostSelectFailed->isEnabled());
    form->workspace().options().continuePastErrors = true;
    form->Transfers->btnSendClick();
    ASSERT_TRUE(form->Actions->mnuHostSelectFailed->isEnabled());
    ASSERT_TRUE(form->Actions->mnuHostSelectFailed->isEnabled());

    form->Actions->mnuHostSelectFailed->trigger();
    // Only the three failed rows are selected, not the good camera.
    EXPECT_EQ(hosts().selectedRows(), (std::vector<int>{0, 1, 2}));
    // Selected failed devices keep their mark: they are the ones drawn red.
    EXPECT_EQ(hosts().mark(0), 1);
    EXPECT_EQ(hosts().mark(2), 1);

    // The wrong password is put right on the camera; only the three are tried again.
    EmulatorConfig c = wrong->config();
    c.password = kPassword;
    wrong->setConfig(c);
    // The good camera's request record is cleared, so the next send can be shown to skip it.
    good->clearRequests();
    prompts.shown.clear();
    form->Transfers->btnSendClick();
    // The second send goes only to the selected rows, so the good camera gets no request.
    EXPECT_TRUE(good->requests().empty());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(
        prompts.shown[0].text.endsWith(QStringLiteral("All lists successfully sent to :\r\r+ %1\r").arg(host(*wrong))));

    // The popup's item does the same.
    hosts().selectAll();
    form->Actions->mnuHostSelectFailed->trigger();
    // Row 1 succeeded on the retry and lost its mark, so only rows 0 and 2 are selected now.
    EXPECT_EQ(hosts().selectedRows(), (std::vector<int>{0, 2}));
}

TEST_F(FleetWindowTest, EverySendAndReceiveLogsALinePerDeviceWithoutThePassword)
{
    open();
    addFleet();
    form->workspace().options().continuePastErrors = true;
    form->Transfers->btnSendClick();
    hosts().deselectAll();
    hosts().setSelected(3, true);
    form->Transfers->btnReceiveClick();

    const TransferLog log(stateFolder());
    const std::vector<TransferLogEntry> entries = log.entries();
    // Four send lines, one per device, plus one receive line from the good camera.
    ASSERT_EQ(entries.size(), 5u);
    const char* const reasons[] = {"unreachable", "login-refused", "old-version", ""};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].direction, "send");
        EXPECT_EQ(entries[i].host, hosts().cell(static_cast<int>(i), 0));
        EXPECT_EQ(entries[i].username, "admin");
        EXPECT_EQ(entries[i].reason, QLatin1String(reasons[i]));
        EXPECT_EQ(entries[i].ok, i == 3);
    }
    // The slots hold one count per list; the single Wiegand entry counts in the first slot, both
    // for the send and for the receive.
    EXPECT_EQ(entries[3].entries, (std::array<int, 4>{1, 0, 0, 0}));
    EXPECT_EQ(entries[4].direction, "receive");
    EXPECT_TRUE(entries[4].ok);
    EXPECT_EQ(entries[4].entries, (std::array<int, 4>{1, 0, 0, 0}));

    QFile file(log.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The raw file must not contain the password anywhere.
    EXPECT_FALSE(bytes.contains(kPassword));
    // One newline-terminated line per log entry.
    EXPECT_EQ(bytes.count('\n'), 5);
}

TEST_F(FleetWindowTest, TheProgressBoxListsTheDevicesAndItsCheckBoxIsRemembered)
{
    open();
    DeviceEmulator& held = camera();
    DeviceEmulator& refusing = camera([](EmulatorConfig& c) { c.password = "other"; });
    addHost(host(held), QStringLiteral("admin"), QLatin1String(kPassword));
    addHost(host(refusing), QStringLiteral("admin"), QLatin1String(kPassword));
    // The first camera holds its login until the box has been looked at, so the first device is
    // still under way then however busy the machine is.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    const auto gate = std::make_shared<Gate>();
    // Sets the flag under the lock and wakes the waiting hook. It runs both from the poll and
    // after the send, so the camera is released even if the poll never fires.
    auto openGate = [gate] {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
        gate->changed.notify_all();
    };
    // Each request to the first camera waits until the gate opens, or for at most 60 seconds.
    held.setRequestHook([gate](const ReceivedRequest&) {
        std::unique_lock lock(gate->mutex);
        gate->changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate->open; });
    });

    QStringList seenAtStart;
    // Starts true, so the later check fails unless the poll really read the box as clear.
    bool checkedAtStart = true;
    // Looked at as soon as the first device is under way.
    QTimer poll;
    poll.setInterval(10);
    // The form is the context object. The slot runs inside the modal progress dialog's event loop
    // while the send is in progress.
    QObject::connect(&poll, &QTimer::timeout, form.get(), [&] {
        auto* dialog = qobject_cast<TransferDialog*>(QApplication::activeModalWidget());
        // Waits until the dialog exists, lists both devices and the first device has left the
        // waiting state.
        if (dialog == nullptr || dialog->deviceCount() < 2 || dialog->deviceState(0) == "waiting")
            return;
        poll.stop();
        for (int i = 0; i < dialog->deviceCount(); ++i)
            seenAtStart.append(dialog->deviceState(i));
        checkedAtStart = dialog->chkContinuePastErrors->isChecked();
        EXPECT_EQ(dialog->chkContinuePastErrors->text(), "Continue past errors");
        // The bar has kStepsPerDevice steps for each of the two devices.
        EXPECT_EQ(dialog->ProgressBar1->maximum(), 2 * TransferDialog::kStepsPerDevice);
        // Ticked while the first device is under way: the second one's failure shows no box.
        dialog->chkContinuePastErrors->click();
        openGate();
    });
    poll.start();
    // Returns only when the whole send has finished, after the poll has run inside it.
    form->Transfers->btnSendClick();
    poll.stop();
    openGate();
    // The hook is removed, so the camera answers normally for the rest of the test.
    held.setRequestHook(nullptr);

    ASSERT_EQ(seenAtStart.size(), 2);
    // The second device is still waiting while the first is held.
    EXPECT_EQ(seenAtStart[1], "waiting");
    EXPECT_FALSE(checkedAtStart);
    // Ticking the box mid-send suppressed the per-failure box, so only the summary appears.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(prompts.shown[0].text.startsWith("Failed to send to:"));
    // Ticking the dialog's box also set the workspace option.
    EXPECT_TRUE(form->workspace().options().continuePastErrors);

    // Kept in the settings file across a restart.
    form->FormDestroy();
    form.reset();
    // The option is read back from the settings file written by FormDestroy.
    open();
    EXPECT_TRUE(form->workspace().options().continuePastErrors);
}

TEST(TransferDialogStates, DevicesGoFromWaitingToSentOrFailedWithTheReason)
{
    TransferDialog dialog(nullptr, QStringLiteral("Send"));
    dialog.setDevices({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(dialog.deviceState(0), "waiting");
    DeviceReport report;
    // An empty report with success gives the state "sent".
    dialog.finishDevice(0, true, report);
    report.failure.reason = FailureReason::HttpStatus;
    report.failure.step = QStringLiteral("failed to write white.txt");
    report.failure.reasonText = QStringLiteral("the camera answered HTTP 500");
    // A failed device shows "failed: " followed by the report's reasonText.
    dialog.finishDevice(1, false, report);
    EXPECT_EQ(dialog.deviceState(0), "sent");
    EXPECT_FALSE(dialog.deviceFailed(0));
    EXPECT_EQ(dialog.deviceState(1), "failed: the camera answered HTTP 500");
    EXPECT_TRUE(dialog.deviceFailed(1));
    // Once every device has finished, the bar stands at its maximum.
    EXPECT_EQ(dialog.ProgressBar1->value(), dialog.ProgressBar1->maximum());
}

TEST_F(FleetWindowTest, HelpTransferLogShowsTheLoggedTransfersNewestFirst)
{
    open();
    TransferLogEntry e;
    e.time = QDateTime::currentDateTime();
    e.direction = QStringLiteral("send");
    e.host = QStringLiteral("cam-1");
    e.username = QStringLiteral("admin");
    e.ok = true;
    ASSERT_TRUE(TransferLog(stateFolder()).append(e));
    e.host = QStringLiteral("cam-2");
    e.ok = false;
    e.reason = QStringLiteral("unreachable");
    e.text = QStringLiteral("failed to login admin: nothing answers at that address (connection refused)");
    // The second entry is appended last, so it is the newest.
    ASSERT_TRUE(TransferLog(stateFolder()).append(e));

    ASSERT_NE(form->Actions->mnuTransferLog, nullptr);
    EXPECT_EQ(form->Actions->mnuTransferLog->text(), "Transfer log");
    EXPECT_TRUE(form->Menus->mnuHelp->actions().contains(form->Actions->mnuTransferLog));
    QStringList rows;
    // A zero-delay timer fires once the modal dialog's event loop is running. It reads the rows
    // and then closes the dialog, so the trigger below returns.
    QTimer::singleShot(0, form.get(), [&] {
        auto* dialog = qobject_cast<TransferLogDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < dialog->TransferLogList1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = dialog->TransferLogList1->topLevelItem(i);
            // Columns 2, 4 and 5 hold the host, the result and the text.
            rows.append(item->text(2) + u' ' + item->text(4) + u' ' + item->text(5));
        }
        dialog->btnClose->click();
    });
    form->Actions->mnuTransferLog->trigger();
    // cam-2 comes first because it is newest. The successful row has empty text, so it ends with a
    // space.
    EXPECT_EQ(rows,
        (QStringList{
            "cam-2 failed failed to login admin: nothing answers at that address (connection refused)", "cam-1 ok "}));
}

}  // namespace
