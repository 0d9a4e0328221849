// A send that stops after some lists were written: what the report, the summary and the log say,
// and the time an error box held the device left out of its duration.

#include "DeviceTransferFixture.h"

#include <QElapsedTimer>

#include <thread>

namespace {

class PartialSendTest : public DeviceTransferTest
{};

TEST_F(PartialSendTest, AFailedUploadAfterOthersNamesWhatWasReplacedAndWhatWasNot)
{
    struct Case {
        const char* failing;  // the file whose upload the camera refuses; empty: none
        int written;
        const char* mix;  // what the summary and the log add; empty: nothing
    };
    const Case cases[] = {
        {"wiegandlist.txt", 0, ""},
        {"white.txt", 1,
            "wiegandlist.txt was already replaced, white.txt, black.txt and ignore.txt were not: the camera holds a "
            "mix."},
        {"black.txt", 2,
            "wiegandlist.txt and white.txt were already replaced, black.txt and ignore.txt were not: the camera "
            "holds a mix."},
        {"ignore.txt", 3,
            "wiegandlist.txt, white.txt and black.txt were already replaced, ignore.txt was not: the camera holds a "
            "mix."},
        {"", 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        configure([&](EmulatorConfig& cfg) { cfg.failUpload = c.failing; });
        DeviceTransfer transfer(http, events());
        SendOptions keep;
        keep.keep = [](const THostInfo&, const DeviceFiles&, QString*) { return true; };
        transfer.setSendOptions(keep);
        const SendAllResult result = transfer.SendToAll({device()}, sampleLists());
        ASSERT_EQ(result.devices.size(), 1u);
        const DeviceReport& report = result.devices[0].report;
        EXPECT_EQ(report.written, c.written);
        EXPECT_TRUE(report.kept);
        EXPECT_EQ(MixedSendText(report), QString::fromUtf8(c.mix));

        const SendSummary summary = ComposeSendSummary(result);
        const TransferLogEntry log = MakeTransferLogEntry(QStringLiteral("send"), device().hostname, device().username,
            result.devices[0].state == DeviceOutcome::State::Succeeded, report);
        if (*c.failing) {
            const QString failure
                = QStringLiteral("failed to write %1: the camera answered HTTP 500").arg(QString::fromUtf8(c.failing));
            const QString logged = *c.mix ? failure + QLatin1String("; ") + QString::fromUtf8(c.mix) : failure;
            // The summary adds what puts the camera right: the copy kept before the send.
            const QString summed
                = *c.mix ? logged + QLatin1String(" Restore camera... puts back what it held.") : failure;
            EXPECT_TRUE(
                summary.text.contains(QLatin1String("+ ") + device().hostname + QLatin1String(" - ") + summed + u'\r'))
                << summary.text.toStdString();
            EXPECT_EQ(log.text, logged);
            EXPECT_EQ(SendFailureText(QStringLiteral("gate-3"), report, QStringLiteral("restore %1")),
                *c.mix ? logged + QLatin1String(" restore gate-3 puts back what it held.") : failure);
        } else {
            EXPECT_FALSE(summary.isError);
            EXPECT_TRUE(log.text.isEmpty());
        }
    }
}

TEST_F(PartialSendTest, WithoutAKeptCopyTheMixIsMendedBySendingAgain)
{
    configure([](EmulatorConfig& c) { c.failUpload = "black.txt"; });
    DeviceTransfer transfer(http, events());
    EXPECT_FALSE(transfer.SendToDevice(device(), sampleLists()));
    EXPECT_FALSE(transfer.lastReport().kept);
    EXPECT_EQ(SendFailureText(device().hostname, transfer.lastReport()),
        "failed to write black.txt: the camera answered HTTP 500; wiegandlist.txt and white.txt were already "
        "replaced, black.txt and ignore.txt were not: the camera holds a mix. Send all four again to replace them "
        "all.");
}

TEST_F(PartialSendTest, TheTimeAnErrorBoxWaitedIsLeftOutOfTheDurationAndTheLogTime)
{
    // The operator reads the box for a while; the device's duration and its log time leave that out.
    constexpr qint64 kReading = 1200;
    configure([](EmulatorConfig& c) { c.failUpload = "white.txt"; });
    TransferEvents ev = events();
    QElapsedTimer boxShown;
    ev.error = [&](const QString&) {
        boxShown.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(kReading));
    };
    DeviceTransfer transfer(http, ev);
    QElapsedTimer whole;
    whole.start();
    ASSERT_FALSE(transfer.SendToDevice(device(), sampleLists()));
    const qint64 total = whole.elapsed();
    const DeviceReport& report = transfer.lastReport();
    EXPECT_GE(report.waitedMs, kReading);
    // Whatever the machine's speed: the work and the wait together are no more than it all took.
    EXPECT_LE(report.durationMs + report.waitedMs, total);
    EXPECT_LT(report.durationMs, total - kReading + 50);

    const QDateTime before = QDateTime::currentDateTime();
    const TransferLogEntry log
        = MakeTransferLogEntry(QStringLiteral("send"), device().hostname, device().username, false, report);
    // Told when the failure came, not when the box was closed.
    EXPECT_LE(log.time.msecsTo(before), report.waitedMs + 1000);
    EXPECT_GE(log.time.msecsTo(before), report.waitedMs - 5);
}

}  // namespace
