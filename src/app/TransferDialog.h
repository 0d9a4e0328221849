#pragma once
// The modal progress box of send and receive: the devices of the job with a state each
// (waiting, sending wiegandlist.txt, sent, failed: reason), a bar for the whole job, which device
// and file are under way, "Continue past errors" and a Cancel button. The transfer itself runs on
// a worker thread meanwhile.

#include "device/DeviceTransfer.h"

#include <QDialog>

#include <atomic>
#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class TransferDialog : public QDialog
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

    bool continuePastErrors() const { return m_continue.load(); }
    void setContinuePastErrors(bool on);
    // Shown for send only: a receive has no summary to collect its failures in.
    void setContinueOptionVisible(bool visible);

    QLabel* lblDevice = nullptr;
    QLabel* lblFile = nullptr;
    QTreeWidget* TransferList1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QCheckBox* chkContinuePastErrors = nullptr;
    QPushButton* btnCancel = nullptr;

    // Steps of one device on the bar: login, version check and four files.
    static constexpr int kStepsPerDevice = 2 + kDevicePageCount;

protected:
    // Esc and the close box cancel too; the box closes only when the worker has stopped, or the
    // worker could wait for a message box that no one shows.
    void reject() override;
    void accept() override;

private:
    void showProgress(const TransferProgress& progress);

    std::atomic_bool m_cancel{false};
    std::atomic_bool m_continue{false};
    bool m_finished = false;
};
