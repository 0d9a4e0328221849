// A camera that takes the connection and then sends nothing shows as such in the progress box:
// its time runs on and "no data for N s" appears after five seconds of silence.
#include "DeviceEmulator.h"
#include "MainWindowFixture.h"
#include "app/TransferDialog.h"
#include "device/CameraAudit.h"
#include "device/CameraBackup.h"
#include "device/SendPreview.h"

#include <QApplication>
#include <QDateTime>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <atomic>

TEST_F(MainWindowTest, AStalledCameraShowsInTheProgressBoxHowLongNothingCame)
{
    open();
    EmulatorConfig config;
    config.password = "pw";
    config.stallFile = "wiegandlist.txt";
    DeviceEmulator camera(config);
    ASSERT_TRUE(camera.start());
    addHost(QString::fromStdString(camera.hostText()));
    form->Plates->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("7"), false);
    // The box's clock is the test's: five seconds of silence pass at once.
    std::atomic<qint64> now{0};
    form->Transfers->progressClock = [&now] { return now.load(); };

    QString stalled;
    QString state;
    QTimer::singleShot(0, form.get(), [&] {
        TransferDialog* const box = WaitForProgressBoxAtFirstDownload();
        if (!box)
            return;
        // The half answer's bytes may still be counted at the next look; the clock moves on until
        // a look finds the silence.
        for (int step = 1; step <= 10 && stalled.isEmpty(); ++step) {
            now = step * 6000;
            (void)QTest::qWaitFor([&] { return box->deviceTime(0).contains(QStringLiteral("no data")); }, 2500);
            if (box->deviceTime(0).contains(QStringLiteral("no data")))
                stalled = box->deviceTime(0);
        }
        state = box->deviceState(0);
        box->btnCancel->click();
    });
    form->Transfers->btnSendClick();

    EXPECT_EQ(state, QStringLiteral("keeping wiegandlist.txt"));
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("^(\\d+) s, no data for (\\d+) s$")).match(stalled);
    ASSERT_TRUE(m.hasMatch()) << stalled.toStdString();
    EXPECT_GE(m.captured(2).toInt(), 5);
    EXPECT_GE(m.captured(1).toInt(), m.captured(2).toInt());
}

namespace {

// A box of the window's that talks to cameras, played by the test: once its first device has
// started, the test's clock moves on until the box says the camera sent nothing (that text), and
// the box is cancelled. Empty when the box never said it.
constexpr qint64 kStepMs = 600000;

struct StallWatch {
    std::atomic<qint64> now{0};
    QString stalled;
    QString title;

    void watchNextBox(QObject* context)
    {
        QTimer::singleShot(0, context, [this] {
            TransferDialog* box = nullptr;
            (void)QTest::qWaitFor(
                [&] {
                    box = qobject_cast<TransferDialog*>(QApplication::activeModalWidget());
                    return box && !box->deviceTime(0).isEmpty();
                },
                30000);
            if (!box)
                return;
            title = box->windowTitle();
            // Bytes of the half answer may still be counted at the next look; the clock moves on
            // (ten minutes a step: only the test's clock gets that far) until a look finds the silence.
            for (int step = 1; step <= 10 && stalled.isEmpty(); ++step) {
                now = step * kStepMs;
                (void)QTest::qWaitFor([&] { return box->deviceTime(0).contains(QStringLiteral("no data")); }, 2500);
                if (box->deviceTime(0).contains(QStringLiteral("no data")))
                    stalled = box->deviceTime(0);
            }
            box->btnCancel->click();
        });
    }
};

void expectStallShown(const StallWatch& watch, const char* title)
{
    EXPECT_EQ(watch.title, QLatin1String(title));
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("^(\\d+) s, no data for (\\d+) s$")).match(watch.stalled);
    ASSERT_TRUE(m.hasMatch()) << title << ": " << watch.stalled.toStdString();
    // Counted on the box's clock, the test's: the real one would be seconds in.
    EXPECT_GE(m.captured(2).toInt(), kStepMs / 1000);
    EXPECT_GE(m.captured(1).toInt(), m.captured(2).toInt());
}

}  // namespace

TEST_F(MainWindowTest, PreviewCompareAndRestoreShowAStalledCameraAsTheSendDoes)
{
    open();
    EmulatorConfig config;
    config.password = "pw";
    DeviceEmulator camera(config);
    ASSERT_TRUE(camera.start());
    const THostInfo device{QString::fromStdString(camera.hostText()), QStringLiteral("admin"), QStringLiteral("pw")};
    addHost(device.hostname);
    form->Plates->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("7"), false);
    // A send first, so there is a kept copy to restore.
    ASSERT_TRUE(form->Transfers->SendToDevice(device));
    const QStringList copies = CameraCopies(form->workspace().stateFolder(), device.hostname);
    ASSERT_EQ(copies.size(), 1);

    // From now on the camera sends half of its Wiegand list and then nothing.
    config.stallFile = "wiegandlist.txt";
    camera.setConfig(config);
    StallWatch watch;
    form->Transfers->progressClock = [&watch] { return watch.now.load(); };

    watch.watchNextBox(form.get());
    const std::vector<DevicePreview> previews = form->Cameras->previewSend({device}, true);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_FALSE(previews[0].ok);
    expectStallShown(watch, "Preview send");

    StallWatch compare;
    form->Transfers->progressClock = [&compare] { return compare.now.load(); };
    compare.watchNextBox(form.get());
    (void)form->Cameras->compareWithCameras({device}, QDateTime::currentDateTime());
    expectStallShown(compare, "Compare with cameras");

    StallWatch restore;
    form->Transfers->progressClock = [&restore] { return restore.now.load(); };
    restore.watchNextBox(form.get());
    prompts.answer = true;
    EXPECT_FALSE(form->Cameras->restoreCamera(device, copies.front()));
    expectStallShown(restore, "Restore camera");
}
