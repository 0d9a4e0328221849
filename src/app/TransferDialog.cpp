#include "app/TransferDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

TransferDialog::TransferDialog(QWidget* parent, const QString& title)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    lblDevice = new QLabel(this);
    lblDevice->setObjectName(QStringLiteral("lblDevice"));
    lblFile = new QLabel(this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &TransferDialog::requestCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDevice);
    layout->addWidget(lblFile);
    layout->addLayout(buttons);
    setMinimumWidth(360);
}

void TransferDialog::requestCancel()
{
    m_cancel = true;
    btnCancel->setEnabled(false);
    lblFile->setText(QStringLiteral("Cancelling ..."));
}

void TransferDialog::reject()
{
    if (m_finished)
        QDialog::reject();
    else
        requestCancel();
}

void TransferDialog::accept()
{
    if (m_finished)
        QDialog::accept();
}

void TransferDialog::showProgress(const TransferProgress& p)
{
    if (m_cancel)
        return;
    lblDevice->setText(QStringLiteral("Device %1 of %2: %3").arg(p.device).arg(p.deviceCount).arg(p.host));
    switch (p.step) {
    case TransferProgress::Step::Login: lblFile->setText(QStringLiteral("Logging in")); break;
    case TransferProgress::Step::VersionCheck: lblFile->setText(QStringLiteral("Checking the software version")); break;
    case TransferProgress::Step::Upload: lblFile->setText(QStringLiteral("Sending %1").arg(p.file)); break;
    case TransferProgress::Step::Download: lblFile->setText(QStringLiteral("Receiving %1").arg(p.file)); break;
    }
}

void TransferDialog::run(
    const std::function<void(const QString&)>& showError, const std::function<void(const TransferEvents&)>& job)
{
    TransferEvents events;
    events.cancel = &m_cancel;
    events.progress = [this](const TransferProgress& p) {
        QMetaObject::invokeMethod(
            this, [this, p] { showProgress(p); }, Qt::QueuedConnection);
    };
    events.error = [this, &showError](const QString& message) {
        // The worker waits here until the operator has confirmed the box.
        QMetaObject::invokeMethod(
            this, [&] { showError(message); }, Qt::BlockingQueuedConnection);
    };

    m_finished = false;
    std::unique_ptr<QThread> worker(QThread::create([&job, &events] { job(events); }));
    connect(worker.get(), &QThread::finished, this, [this] {
        m_finished = true;
        done(QDialog::Accepted);
    });
    worker->start();
    exec();
    worker->wait();
}
