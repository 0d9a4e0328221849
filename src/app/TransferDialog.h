#pragma once
// The modal progress box of send and receive: the devices of the job with a state each
// (waiting, sending wiegandlist.txt, sent, failed: reason), a bar for the whole job, which device
// and file are under way, "Continue past errors" and a Cancel button. The transfer itself runs on
// a worker thread meanwhile.

#include "device/DataActivity.h"
#include "device/DeviceTransfer.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>

class HttpClient;
class QCheckBox;
class QTimer;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// The progress box's controls by name, made by TransferDialog.
struct TransferDialogControls {
    QLabel* lblDevice = nullptr;
    QLabel* lblFile = nullptr;
    QTreeWidget* TransferList1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QCheckBox* chkContinuePastErrors = nullptr;
    QPushButton* btnCancel = nullptr;
};

class TransferDialog : public QDialog, public TransferDialogControls
{
    Q_OBJECT
public:
    explicit TransferDialog(QWidget* parent, const QString& title);

    // Runs job on a worker thread while the dialog is shown modally and returns once it has ended.
    // The job's error messages go to showError on this (the window's) thread, and the worker waits
    // until showError returns, so each box is confirmed before the next request starts. With
    // "Continue past errors" ticked no box is shown: the failures stay in the device list. When the
    // program quits meanwhile (its event loops end), the job is cancelled and no further box shown.
    void run(
        const std::function<void(const QString&)>& showError, const std::function<void(const TransferEvents&)>& job);

    bool cancelRequested() const { return m_cancel.load(); }
    // Asked when the box is closed (close box, Esc) while the job runs: true cancels it, false
    // lets it go on. Unset: closing cancels at once. The Cancel button never asks.
    void setCloseQuestion(std::function<bool()> question) { m_closeQuestion = std::move(question); }
    bool running() const { return m_running; }
    // What Cancel does; usable from tests.
    void requestCancel();

    // The devices of the job in order, each "waiting"; the bar counts their steps.
    void setDevices(const QStringList& hosts);
    void setDevices(const std::vector<THostInfo>& devices);
    int deviceCount() const;
    // index: 0-based.
    QString deviceState(int index) const;
    bool deviceFailed(int index) const;
    void setDeviceState(int index, const QString& state, bool failed = false);
    // The final state of a device: "sent" / okWord, or "failed: " and the reason.
    void finishDevice(int index, bool ok, const DeviceReport& report, const QString& okWord = QStringLiteral("sent"));

    // Milliseconds on a steady clock; tests hand in their own so a stall takes no real time.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Where the job's HTTP client counts the bytes it moves (HttpClient::setActivity).
    DataActivity& activity() { return m_activity; }
    // For jobs that serve several devices at once, each on a client of its own (preview, compare):
    // device index (0-based) has started; its client counts into the counter returned, which lives
    // as long as the box. Any thread may call it while the job runs.
    DataActivity* startDeviceOnItsOwn(int index);
    // The time column: each started device's time so far (or in all, once done), and for the
    // device under way "no data for N s" once nothing has moved for kQuietMs. Runs every second.
    void updateTimes();
    QString deviceTime(int index) const;
    static constexpr qint64 kQuietMs = 5000;

    bool continuePastErrors() const { return m_continue.load(); }
    void setContinuePastErrors(bool on);
    // Shown for send only: a receive has no summary to collect its failures in.
    void setContinueOptionVisible(bool visible);

    // Steps of one device on the bar: login, version check and four files.
    static constexpr int kStepsPerDevice = 2 + kDevicePageCount;

protected:
    // Esc and the close box cancel too; the box closes only when the worker has stopped, or the
    // worker could wait for a message box that no one shows.
    void reject() override;
    void accept() override;

private:
    void showProgress(const TransferProgress& progress);
    // The device of index has started or moved on: its clock starts, and something arrived.
    void noteProgress(int index);

    std::atomic_bool m_cancel{false};
    std::atomic_bool m_continue{false};
    bool m_finished = false;
    bool m_running = false;
    std::function<bool()> m_closeQuestion;

    Clock m_clock;
    DataActivity m_activity;
    QTimer* m_ticker = nullptr;
    std::vector<qint64> m_started;   // per device, -1 until its first step
    std::vector<qint64> m_ended;     // per device, -1 until done
    std::vector<qint64> m_lastData;  // per device, when something last arrived or it moved on
    int m_current = -1;              // the device under way
    qint64 m_seenMoved = 0;          // the activity count at the last look
    // Devices served side by side: each one's own counter, its count at the last look, and
    // whether it is counted by it (started on its own).
    std::unique_ptr<DataActivity[]> m_deviceActivity;
    std::vector<qint64> m_deviceSeen;
    std::vector<char> m_onItsOwn;
};

// While a progress box is up, a client counts the bytes it moves into the box, so a camera that
// sends nothing shows as such; clock: the box's clock (tests hand in their own), none: its own.
class CountInto
{
public:
    CountInto(HttpClient& http, TransferDialog& dialog, const TransferDialog::Clock& clock);
    ~CountInto();
    CountInto(const CountInto&) = delete;
    CountInto& operator=(const CountInto&) = delete;

private:
    HttpClient& m_http;
};
