// A camera that takes the connection and then sends nothing shows as such in the progress box:
// its time runs on and "no data for N s" appears after five seconds of silence.
#include "DeviceEmulator.h"
#include "MainWindowFixture.h"
#include "app/TransferDialog.h"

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
