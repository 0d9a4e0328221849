#pragma once
// The modal progress box of send and receive: which device (i of n) and which file are under
// way, and a Cancel button. The transfer itself runs on a worker thread meanwhile.

#include "device/DeviceTransfer.h"

#include <QDialog>

#include <atomic>
#include <functional>

class QLabel;
class QPushButton;

class TransferDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TransferDialog(QWidget* parent, const QString& title);

    // Runs job on a worker thread while the dialog is shown modally and returns once it has ended.
    // The job's error messages go to showError on this (the window's) thread, and the worker waits
    // until showError returns, so each box is confirmed before the next request starts.
    void run(
        const std::function<void(const QString&)>& showError, const std::function<void(const TransferEvents&)>& job);

    bool cancelRequested() const { return m_cancel.load(); }
    // What Cancel does; usable from tests.
    void requestCancel();

    QLabel* lblDevice = nullptr;
    QLabel* lblFile = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    // Esc and the close box cancel too; the box closes only when the worker has stopped, or the
    // worker could wait for a message box that no one shows.
    void reject() override;
    void accept() override;

private:
    void showProgress(const TransferProgress& progress);

    std::atomic_bool m_cancel{false};
    bool m_finished = false;
};
