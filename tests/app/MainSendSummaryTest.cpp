// The box after a send with failures: it counts them, lists them in a list that scrolls, stays on
// the screen with any number of cameras, and selects or retries the failed ones.
#include "DeviceEmulator.h"
#include "MainWindowFixture.h"
#include "app/SendSummaryDialog.h"
#include "common/DeadPort.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Builds a send result for named devices gate-1 onward. The first `failed` devices fail as
// unreachable, with a step and reason text, and the rest succeed. `cancelled` is copied as given.
SendAllResult fleetResult(int devices, int failed, bool cancelled = false)
{
    SendAllResult result;
    result.cancelled = cancelled;
    for (int i = 0; i < devices; ++i) {
        DeviceOutcome d;
        d.host = QStringLiteral("gate-%1").arg(i + 1);
        d.state = i < failed ? DeviceOutcome::State::Failed : DeviceOutcome::State::Succeeded;
        if (i < failed) {
            d.report.failure.reason = FailureReason::Unreachable;
            d.report.failure.step = QStringLiteral("failed to login admin");
            d.report.failure.reasonText = QStringLiteral("nothing answers at that address (connection refused)");
        }
        result.devices.push_back(d);
    }
    return result;
}

}  // namespace

TEST(SendSummaryDialogTest, HeadlineCountsTheFailedOfEveryCamera)
{
    const struct {
        int devices;
        int failed;
        const char* headline;
    } cases[] = {
        {31, 29, "29 of 31 cameras failed"},
        {1, 1, "1 of 1 camera failed"},
        {3, 1, "1 of 3 cameras failed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SendSummaryDialog::headline(fleetResult(c.devices, c.failed)), QLatin1String(c.headline));
}

TEST(SendSummaryDialogTest, ThirtyFailuresScrollInsideTheScreen)
{
    // 31 devices with 29 failures: 29 rows in the failed list, and the 2 successes go to
    // lblOthers.
    const SendAllResult result = fleetResult(31, 29);
    SendSummaryDialog box(nullptr, result);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.lblHeadline->text(), QStringLiteral("29 of 31 cameras failed"));
    ASSERT_EQ(box.FailedList->topLevelItemCount(), 29);
    // Each row carries the report's own words for the device.
    EXPECT_EQ(box.FailedList->topLevelItem(28)->text(0), QStringLiteral("gate-29"));
    EXPECT_EQ(box.FailedList->topLevelItem(28)->text(1), result.devices[28].report.failure.detail());
    EXPECT_EQ(box.lblOthers->text(), QStringLiteral("All lists successfully sent to 2 cameras."));
    // The box fits on the screen; the list scrolls for the rest.
    const QRect room = box.screen()->availableGeometry();
    EXPECT_LE(box.frameGeometry().width(), room.width());
    EXPECT_LE(box.frameGeometry().height(), room.height());
    // A positive scroll range shows the rows do not all fit, so the list scrolls instead of the
    // box growing past the screen.
    EXPECT_GT(box.FailedList->verticalScrollBar()->maximum(), 0);
    for (QPushButton* b : {box.btnSelectFailed, box.btnRetryFailed, box.btnClose})
        EXPECT_TRUE(box.rect().contains(QRect(b->mapTo(&box, QPoint(0, 0)), b->size()))) << b->text().toStdString();
}

TEST(SendSummaryDialogTest, EachButtonIsItsChoice)
{
    const SendAllResult result = fleetResult(3, 2);
    // A member pointer to each button paired with the choice it must record, so one loop tests all
    // three.
    const std::pair<QPushButton * SendSummaryDialog::*, SendSummaryDialog::Choice> cases[]
        = {{&SendSummaryDialog::btnSelectFailed, SendSummaryDialog::Choice::SelectFailed},
            {&SendSummaryDialog::btnRetryFailed, SendSummaryDialog::Choice::RetryFailed},
            {&SendSummaryDialog::btnClose, SendSummaryDialog::Choice::Close}};
    for (const auto& [button, choice] : cases) {
        SendSummaryDialog box(nullptr, result);
        // exec() blocks, so the click is queued to run inside its event loop. The binding is
        // copied into the capture because a structured binding cannot be captured directly.
        QTimer::singleShot(0, &box, [&box, button = button] { (box.*button)->click(); });
        box.exec();
        EXPECT_EQ(box.choice(), choice) << (box.*button)->text().toStdString();
    }
}

class SendSummaryWindowTest : public MainWindowTest
{
protected:
    // A dead address first, then a camera that takes the lists.
    void addDeadAndGood()
    {
        EmulatorConfig c;
        c.password = "pw";
        // The dead port comes first, then a working emulator with password pw. continuePastErrors
        // lets the good camera still get its lists after the first failure, and selecting all
        // makes both the send's targets.
        m_good = std::make_unique<DeviceEmulator>(c);
        ASSERT_TRUE(m_good->start());
        addHost(m_dead.host());
        addHost(QString::fromStdString(m_good->hostText()));
        form->workspace().options().continuePastErrors = true;
        hosts().selectAll();
    }

    DeadPort m_dead;
    std::unique_ptr<DeviceEmulator> m_good;
};

TEST_F(SendSummaryWindowTest, RetryFailedSendsAgainToTheFailedDevicesOnly)
{
    open();
    addDeadAndGood();
    prompts.summaryChoice = SendSummaryDialog::Choice::RetryFailed;
    // Headlines: first 1 of 2 failed, then, on retry, 1 of 1. The retry went only to the dead row,
    // which is left as the single selection.
    form->Transfers->btnSendClick();
    // The second send went to the dead address alone, and failed again.
    EXPECT_EQ(prompts.summaryHeadlines,
        (std::vector<QString>{QStringLiteral("1 of 2 cameras failed"), QStringLiteral("1 of 1 camera failed")}));
    EXPECT_EQ(hosts().selectedRows(), (std::vector<int>{0}));
    EXPECT_EQ(hosts().mark(0), 1);
}

TEST_F(SendSummaryWindowTest, SelectFailedDevicesSelectsThemWithoutSending)
{
    open();
    addDeadAndGood();
    prompts.summaryChoice = SendSummaryDialog::Choice::SelectFailed;
    // Selecting the failed devices shows one summary and selects row 0 without starting another
    // send.
    form->Transfers->btnSendClick();
    EXPECT_EQ(prompts.summaryHeadlines.size(), 1u);
    EXPECT_EQ(hosts().selectedRows(), (std::vector<int>{0}));

    // Close leaves the selection as the send had it.
    hosts().selectAll();
    prompts.summaryChoice = SendSummaryDialog::Choice::Close;
    // Closing after a second send to both records a second headline and leaves both rows selected.
    form->Transfers->btnSendClick();
    EXPECT_EQ(prompts.summaryHeadlines.size(), 2u);
    EXPECT_EQ(hosts().selectedCount(), 2);
}
