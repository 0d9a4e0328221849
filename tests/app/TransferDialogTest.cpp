// The progress box of send and receive with its worker: error boxes, Cancel, and the program
// quitting in the middle of a transfer.

#include "app/TransferDialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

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

}  // namespace
