// The progress box of send and receive with its worker: error boxes, Cancel, and the program
// quitting in the middle of a transfer.

#include "app/TransferDialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

TEST(TransferDialogTest, ErrorsAreShownOnTheWindowThreadWhileTheWorkerWaits)
{
    TransferDialog dialog(nullptr, QStringLiteral("Send"));
    std::vector<QString> shown;
    std::vector<QString> order;
    const auto guiThread = QThread::currentThread();
    dialog.run(
        [&](const QString& m) {
            EXPECT_EQ(QThread::currentThread(), guiThread);
            shown.push_back(m);
            order.push_back(QStringLiteral("box ") + m);
        },
        [&](const TransferEvents& events) {
            EXPECT_NE(QThread::currentThread(), guiThread);
            events.error(QStringLiteral("one"));
            order.push_back(QStringLiteral("after one"));
            events.error(QStringLiteral("two"));
        });
    EXPECT_EQ(shown, (std::vector<QString>{"one", "two"}));
    EXPECT_EQ(order, (std::vector<QString>{"box one", "after one", "box two"}));
}

TEST(TransferDialogTest, CancelButtonRaisesTheFlagAndTheBoxWaitsForTheWorker)
{
    TransferDialog dialog(nullptr, QStringLiteral("Send"));
    bool workerSawCancel = false;
    QTimer::singleShot(0, &dialog, [&] { dialog.btnCancel->click(); });
    dialog.run([](const QString&) {},
        [&](const TransferEvents& events) {
            while (!events.cancel->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            workerSawCancel = true;
        });
    EXPECT_TRUE(workerSawCancel);
    EXPECT_TRUE(dialog.cancelRequested());
    EXPECT_FALSE(dialog.isVisible());
}

// A hang of the window's thread cannot be failed from that thread: after a generous deadline this
// ends the test program with a message instead of leaving it to hang.
class HangWatch
{
public:
    HangWatch(std::chrono::seconds deadline, const char* what)
        : m_thread([this, deadline, what] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, deadline, [this] { return m_stopped; })) {
                std::fprintf(stderr, "FAILED: %s\n", what);
                std::_Exit(1);
            }
        })
    {}
    ~HangWatch()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stopped = false;
    std::thread m_thread;
};

// The program is told to quit while the operator has not yet answered an error box, and the
// worker goes on failing as a send to unreachable cameras does until it sees Cancel.
TEST(TransferDialogTest, QuitWhileTheWorkerWaitsOnAnErrorBoxEndsTheTransfer)
{
    int boxes = 0;
    bool workerSawCancel = false;
    TransferDialog dialog(nullptr, QStringLiteral("Send"));
    {
        HangWatch watch(std::chrono::seconds(120), "the transfer dialog hung after the program quit");
        dialog.run(
            [&](const QString& message) {
                ++boxes;
                QMessageBox box(QMessageBox::Critical, QStringLiteral("KOVA List"), message, QMessageBox::Ok);
                // The session ends while the box waits for the operator.
                QTimer::singleShot(0, &box, [] { QCoreApplication::exit(0); });
                box.exec();
            },
            [&](const TransferEvents& events) {
                while (!events.cancel->load())
                    events.error(QStringLiteral("Error: 192.0.2.1 - failed to login admin: no answer"));
                workerSawCancel = true;
            });
    }
    EXPECT_TRUE(workerSawCancel);
    EXPECT_TRUE(dialog.cancelRequested());
    EXPECT_GE(boxes, 1);
    // A box still queued when the dialog stopped is not shown afterwards.
    const int boxesWhenStopped = boxes;
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, boxesWhenStopped);

    // The event loops may run again for the tests after this one.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// A camera that stops sending: each started device shows its time, and the one under way says how
// long nothing has arrived once that passes five seconds. The clock is the test's own.
TEST(TransferDialogTest, AStalledDeviceShowsItsTimeAndHowLongNoDataCame)
{
    TransferDialog dialog(nullptr, QStringLiteral("Send"));
    std::atomic<qint64> now{100000};
    dialog.setClock([&now] { return now.load(); });
    dialog.setDevices(QStringList{QStringLiteral("gate-1"), QStringLiteral("gate-2")});

    std::mutex mutex;
    std::condition_variable changed;
    int stage = 0;  // the window side lets the worker go on by raising it
    auto waitFor = [&](int wanted) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stage >= wanted; });
    };
    auto release = [&](int to) {
        std::lock_guard lock(mutex);
        stage = to;
        changed.notify_all();
    };
    auto at = [&](qint64 ms) {
        now = 100000 + ms;
        dialog.updateTimes();
    };
    std::vector<std::pair<QString, QString>> seen;  // (gate-1, gate-2) at each look
    auto look = [&] { seen.emplace_back(dialog.deviceTime(0), dialog.deviceTime(1)); };

    QTimer::singleShot(0, &dialog, [&] {
        (void)QTest::qWaitFor([&] { return dialog.deviceState(0) == QStringLiteral("sending white.txt"); }, 10000);
        at(3000);
        look();  // 3 s, nothing for 3 s: not yet a stall
        at(4000);
        dialog.activity().requestBytes(100);  // bytes moved at 4 s
        at(4000);
        at(8000);
        look();  // quiet for 4 s only
        at(10000);
        look();  // quiet for 6 s
        release(1);
        (void)QTest::qWaitFor([&] { return dialog.deviceState(1) == QStringLiteral("logging in"); }, 10000);
        at(20000);
        look();  // gate-1's time stopped when it was done; gate-2 started at 10 s
        release(2);
    });
    dialog.run([](const QString&) {},
        [&](const TransferEvents& events) {
            events.progress(
                {1, 2, QStringLiteral("gate-1"), TransferProgress::Step::Upload, QStringLiteral("white.txt")});
            waitFor(1);
            DeviceOutcome done;
            done.host = QStringLiteral("gate-1");
            done.state = DeviceOutcome::State::Succeeded;
            events.deviceDone(1, done);
            events.progress({2, 2, QStringLiteral("gate-2"), TransferProgress::Step::Login, QString()});
            waitFor(2);
        });
    const std::vector<std::pair<QString, QString>> expected{
        {QStringLiteral("3 s"), QString()},
        {QStringLiteral("8 s"), QString()},
        {QStringLiteral("10 s, no data for 6 s"), QString()},
        {QStringLiteral("10 s"), QStringLiteral("10 s, no data for 10 s")},
    };
    EXPECT_EQ(seen, expected);
}

}  // namespace
