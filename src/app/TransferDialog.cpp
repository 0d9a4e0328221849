/*
 * Runs a transfer job on a worker thread while a modal box shows one row per device, a progress
 * bar and each device's elapsed and quiet time. The worker reports through TransferEvents:
 * progress and device-done events are posted to the GUI thread as queued calls, while an error
 * event blocks the worker until the operator has confirmed a box shown on the GUI thread,
 * coordinated through a shared gate. Cancelling only sets a flag the job reads, so the box stays
 * up until the job returns. CountInto points the HTTP client's activity counter at the box for its
 * own lifetime, and a one-second ticker refreshes the time column from that counter.
 */
#include "app/TransferDialog.h"

#include "device/HttpClient.h"

#include <QBrush>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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
    TransferList1 = new QTreeWidget(this);
    TransferList1->setObjectName(QStringLiteral("TransferList1"));
    // The list stays hidden until setDevices gives it at least one host.
    TransferList1->setColumnCount(3);
    TransferList1->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("State"), QStringLiteral("Time")});
    TransferList1->setRootIsDecorated(false);
    TransferList1->setSelectionMode(QAbstractItemView::NoSelection);
    TransferList1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    TransferList1->header()->setStretchLastSection(false);
    TransferList1->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    TransferList1->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    TransferList1->setVisible(false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // One device's span until setDevices rescales the bar to the device count.
    ProgressBar1->setRange(0, kStepsPerDevice);
    ProgressBar1->setValue(0);
    chkContinuePastErrors = new QCheckBox(QStringLiteral("Continue past errors"), this);
    chkContinuePastErrors->setObjectName(QStringLiteral("chkContinuePastErrors"));
    // m_continue mirrors the check; the worker's error handler reads it to decide whether to wait
    // for a box.
    connect(chkContinuePastErrors, &QCheckBox::toggled, this, [this](bool on) { m_continue = on; });
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Cancel never closes the box; it only asks the job to stop.
    connect(btnCancel, &QPushButton::clicked, this, &TransferDialog::requestCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkContinuePastErrors);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDevice);
    layout->addWidget(lblFile);
    layout->addWidget(TransferList1);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    // Steady milliseconds by default; setClock replaces this, as CountInto does when given a
    // non-empty clock.
    m_clock = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    m_ticker = new QTimer(this);
    // The time column advances each second even when no progress event arrives.
    m_ticker->setInterval(1000);
    connect(m_ticker, &QTimer::timeout, this, &TransferDialog::updateTimes);
}

// CountInto must be made before run so the client's traffic is counted into this box's activity.
CountInto::CountInto(HttpClient& http, TransferDialog& dialog, const TransferDialog::Clock& clock)
    : m_http(http)
{
    if (clock)
        dialog.setClock(clock);
    http.setActivity(&dialog.activity());
}

CountInto::~CountInto()
{
    // The client stops counting into the box's activity before the box itself goes.
    m_http.setActivity(nullptr);
}

void TransferDialog::noteProgress(int index)
{
    // Rows outside those set by setDevices are ignored, such as index -1 from a progress event
    // with device 0.
    if (index < 0 || index >= static_cast<int>(m_started.size()))
        return;
    const qint64 now = m_clock();
    // -1 means not begun, so the start time is taken from the first progress only.
    if (m_started[static_cast<size_t>(index)] < 0)
        m_started[static_cast<size_t>(index)] = now;
    m_current = index;
    // A step that begins is an answer that came in.
    m_lastData[static_cast<size_t>(index)] = now;
    // The shared counter's current value is taken as seen, so updateTimes does not credit this
    // device again for traffic already counted.
    m_seenMoved = m_activity.moved();
    updateTimes();
}

// May be called from the worker: the row updates are queued to the GUI thread, and the returned
// per-device counter is usable at once. It stays valid until setDevices replaces the array.
DataActivity* TransferDialog::startDeviceOnItsOwn(int index)
{
    if (index < 0 || index >= static_cast<int>(m_onItsOwn.size()))
        return nullptr;
    QMetaObject::invokeMethod(
        this,
        [this, index] {
            const auto i = static_cast<size_t>(index);
            const qint64 now = m_clock();
            if (m_started[i] < 0)
                m_started[i] = now;
            m_lastData[i] = now;
            m_deviceSeen[i] = m_deviceActivity[i].moved();
            m_onItsOwn[i] = true;
            // Only a waiting row becomes reading; a later state is not overwritten.
            if (deviceState(index) == QLatin1String("waiting"))
                setDeviceState(index, QStringLiteral("reading"));
            updateTimes();
        },
        Qt::QueuedConnection);
    return &m_deviceActivity[static_cast<size_t>(index)];
}

void TransferDialog::updateTimes()
{
    const qint64 now = m_clock();
    const qint64 moved = m_activity.moved();
    // Traffic on the shared counter since the last look is credited to the current device only.
    if (moved != m_seenMoved) {
        m_seenMoved = moved;
        if (m_current >= 0 && m_current < static_cast<int>(m_lastData.size()))
            m_lastData[static_cast<size_t>(m_current)] = now;
    }
    for (int i = 0; i < deviceCount() && i < static_cast<int>(m_started.size()); ++i) {
        const auto d = static_cast<size_t>(i);
        const qint64 started = m_started[d];
        // A device not yet started keeps an empty time.
        if (started < 0)
            continue;
        if (m_onItsOwn[d]) {
            const qint64 own = m_deviceActivity[d].moved();
            if (own != m_deviceSeen[d]) {
                m_deviceSeen[d] = own;
                m_lastData[d] = now;
            }
        }
        const qint64 ended = m_ended[d];
        // Whole seconds, frozen at the end time once the device is done; started 2,000 and now
        // 7,500 give "5 s".
        QString text = QStringLiteral("%1 s").arg(((ended >= 0 ? ended : now) - started) / 1000);
        const qint64 quiet = now - m_lastData[d];
        // The quiet note is shown only for an unfinished device being worked on, the current one
        // or one counted on its own; 12,300 ms since the last data reads "no data for 12 s" once
        // at least kQuietMs.
        if (ended < 0 && (i == m_current || m_onItsOwn[d]) && quiet >= kQuietMs)
            text += QStringLiteral(", no data for %1 s").arg(quiet / 1000);
        TransferList1->topLevelItem(i)->setText(2, text);
    }
}

QString TransferDialog::deviceTime(int index) const
{
    const QTreeWidgetItem* item = TransferList1->topLevelItem(index);
    return item ? item->text(2) : QString();
}

void TransferDialog::setDevices(const std::vector<THostInfo>& devices)
{
    QStringList hosts;
    for (const THostInfo& d : devices)
        hosts.append(d.hostname);
    setDevices(hosts);
}

void TransferDialog::setDevices(const QStringList& hosts)
{
    TransferList1->clear();
    for (const QString& host : hosts)
        new QTreeWidgetItem(TransferList1, {host, QStringLiteral("waiting")});
    TransferList1->setVisible(!hosts.isEmpty());
    const auto count = static_cast<size_t>(hosts.size());
    // -1 marks a time not yet taken for start and end.
    m_started.assign(count, -1);
    m_ended.assign(count, -1);
    m_lastData.assign(count, 0);
    // A fresh array each call, so counters handed out earlier by startDeviceOnItsOwn are no longer
    // valid.
    m_deviceActivity = std::make_unique<DataActivity[]>(count);
    m_deviceSeen.assign(count, 0);
    m_onItsOwn.assign(count, false);
    m_current = -1;
    // At least one device's span, so an empty list still has a non-zero range; three hosts give 3
    // × kStepsPerDevice.
    ProgressBar1->setRange(0, std::max<int>(1, static_cast<int>(hosts.size())) * kStepsPerDevice);
    ProgressBar1->setValue(0);
}

int TransferDialog::deviceCount() const
{
    return TransferList1->topLevelItemCount();
}

QString TransferDialog::deviceState(int index) const
{
    const QTreeWidgetItem* item = TransferList1->topLevelItem(index);
    return item ? item->text(1) : QString();
}

bool TransferDialog::deviceFailed(int index) const
{
    const QTreeWidgetItem* item = TransferList1->topLevelItem(index);
    // The failure flag is kept in the state cell's user data, apart from its text.
    return item && item->data(1, Qt::UserRole).toBool();
}

void TransferDialog::setDeviceState(int index, const QString& state, bool failed)
{
    QTreeWidgetItem* item = TransferList1->topLevelItem(index);
    if (!item)
        return;
    item->setText(1, state);
    item->setData(1, Qt::UserRole, failed);
    item->setForeground(1, failed ? QBrush(Qt::red) : QBrush());
    TransferList1->scrollToItem(item);
}

void TransferDialog::finishDevice(int index, bool ok, const DeviceReport& report, const QString& okWord)
{
    if (index >= 0 && index < static_cast<int>(m_ended.size())) {
        const qint64 now = m_clock();
        auto& started = m_started[static_cast<size_t>(index)];
        // A device that ended without any progress gets zero elapsed time.
        if (started < 0)
            started = now;
        m_ended[static_cast<size_t>(index)] = now;
        updateTimes();
    }
    if (ok) {
        setDeviceState(index, okWord);
    } else {
        const DeviceFailure& f = report.failure;
        // The reason text is added only when the failure records one; the full detail goes into
        // the tooltip.
        setDeviceState(index, f.failed() ? QStringLiteral("failed: ") + f.reasonText : QStringLiteral("failed"), true);
        if (QTreeWidgetItem* item = TransferList1->topLevelItem(index))
            item->setToolTip(1, f.detail());
    }
    // The bar jumps to the end of this device's span, capped at the maximum.
    ProgressBar1->setValue(std::min(ProgressBar1->maximum(), (index + 1) * kStepsPerDevice));
}

void TransferDialog::setContinuePastErrors(bool on)
{
    chkContinuePastErrors->setChecked(on);
    // setChecked emits toggled only on a change, so the flag is set directly as well.
    m_continue = on;
}

void TransferDialog::setContinueOptionVisible(bool visible)
{
    chkContinuePastErrors->setVisible(visible);
}

void TransferDialog::requestCancel()
{
    // The job sees this through events.cancel; the box stays open until the job returns.
    m_cancel = true;
    btnCancel->setEnabled(false);
    lblFile->setText(QStringLiteral("Cancelling ..."));
}

// Escape or the close button: after the job it closes; while cancelling it is ignored; otherwise
// the close question (if one is set) must agree, and then the transfer is only asked to stop.
void TransferDialog::reject()
{
    if (m_finished) {
        QDialog::reject();
        return;
    }
    if (m_cancel)
        return;
    if (m_closeQuestion && !m_closeQuestion())
        return;
    requestCancel();
}

void TransferDialog::accept()
{
    // Before the job ends, accept does nothing, so the box cannot be closed that way mid-transfer.
    if (m_finished)
        QDialog::accept();
}

void TransferDialog::showProgress(const TransferProgress& p)
{
    // After a cancel, progress is ignored so "Cancelling ..." stays shown.
    if (m_cancel)
        return;
    lblDevice->setText(QStringLiteral("Device %1 of %2: %3").arg(p.device).arg(p.deviceCount).arg(p.host));
    QString state;
    int step = 0;
    switch (p.step) {
    case TransferProgress::Step::Login:
        lblFile->setText(QStringLiteral("Logging in"));
        state = QStringLiteral("logging in");
        break;
    case TransferProgress::Step::VersionCheck:
        lblFile->setText(QStringLiteral("Checking the software version"));
        state = QStringLiteral("checking the software version");
        step = 1;
        break;
    case TransferProgress::Step::Upload:
        lblFile->setText(QStringLiteral("Sending %1").arg(p.file));
        state = QStringLiteral("sending %1").arg(p.file);
        break;
    case TransferProgress::Step::Download:
        lblFile->setText(QStringLiteral("Receiving %1").arg(p.file));
        state = QStringLiteral("receiving %1").arg(p.file);
        break;
    case TransferProgress::Step::Keep:
        lblFile->setText(QStringLiteral("Keeping the camera's %1").arg(p.file));
        state = QStringLiteral("keeping %1").arg(p.file);
        step = 2;
        break;
    case TransferProgress::Step::Check:
        lblFile->setText(QStringLiteral("Checking %1").arg(p.file));
        state = QStringLiteral("checking %1").arg(p.file);
        break;
    }
    // Steps within a device's span: login 0, version check 1, keep 2, and a file step 2 plus the
    // page whose file name matches (2 when none does). Device 2 at the third list gives index 1
    // and step 4, a bar value of kStepsPerDevice + 4.
    if (p.step == TransferProgress::Step::Upload || p.step == TransferProgress::Step::Download
        || p.step == TransferProgress::Step::Check) {
        step = 2;
        for (int page = 0; page < kDevicePageCount; ++page)
            if (p.file == QLatin1String(DeviceListFiles[static_cast<size_t>(page)]))
                step = 2 + page;
    }
    // Progress numbers devices from 1.
    const int index = p.device - 1;
    if (index >= 0 && index < deviceCount())
        setDeviceState(index, state);
    noteProgress(index);
    ProgressBar1->setValue(std::min(ProgressBar1->maximum(), index * kStepsPerDevice + step));
}

void TransferDialog::run(
    const std::function<void(const QString&)>& showError, const std::function<void(const TransferEvents&)>& job)
{
    // Where a worker waits for the operator to confirm an error box. Once the dialog has stopped
    // (the job ended, or the program quits and ended its event loops) it is closed: a waiting
    // worker goes on at once and no box is shown any more. Shared with the posted boxes, which
    // may still be queued when this returns.
    struct ErrorGate {
        std::mutex mutex;
        std::condition_variable answered;
        bool closed = false;
    };
    const auto gate = std::make_shared<ErrorGate>();

    TransferEvents events;
    events.cancel = &m_cancel;
    // The progress is copied into a call queued to the GUI thread.
    events.progress = [this](const TransferProgress& p) {
        QMetaObject::invokeMethod(
            this, [this, p] { showProgress(p); }, Qt::QueuedConnection);
    };
    events.error = [this, gate, &showError](const QString& message) {
        // Unattended: the failure shows in the list and in the summary instead.
        if (m_continue)
            return;
        // Shared, because the queued box may run after this call has returned.
        const auto confirmed = std::make_shared<bool>(false);
        {
            std::lock_guard lock(gate->mutex);
            // Once the gate is closed, no more boxes are posted.
            if (gate->closed)
                return;
        }
        QMetaObject::invokeMethod(
            this,
            [gate, confirmed, &showError, message] {
                {
                    std::lock_guard lock(gate->mutex);
                    if (gate->closed)
                        return;  // run() has returned: showError is gone
                }
                showError(message);
                std::lock_guard lock(gate->mutex);
                *confirmed = true;
                gate->answered.notify_all();
            },
            Qt::QueuedConnection);
        // The worker waits here until the operator has confirmed the box.
        std::unique_lock lock(gate->mutex);
        // Woken by the confirmed box or by the gate closing, whichever comes first.
        gate->answered.wait(lock, [&] { return *confirmed || gate->closed; });
    };
    events.deviceDone = [this](int device, const DeviceOutcome& outcome) {
        QMetaObject::invokeMethod(
            this,
            [this, device, outcome] {
                // Device numbers from 1 become row indexes from 0.
                finishDevice(device - 1, outcome.state == DeviceOutcome::State::Succeeded, outcome.report);
            },
            Qt::QueuedConnection);
    };

    // Reset for this run, so accept and reject keep the box open until the job ends.
    m_finished = false;
    m_running = true;
    m_ticker->start();
    // A std::thread: its join is a hand-over every thread checker sees, so what the worker wrote is
    // plainly the window's once it has been joined.
    std::thread worker([this, &job, &events] {
        job(events);
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_finished = true;
                // m_finished is set before done so that accept and reject close the box normally
                // from here on.
                done(QDialog::Accepted);
            },
            Qt::QueuedConnection);
    });
    // The modal loop processes the queued progress, device and error calls until done ends it.
    exec();
    m_ticker->stop();
    m_running = false;
    // Left before the job ended: the program quits (its event loops were told to end, so no box
    // could be confirmed any more). The job is cancelled rather than waited for box by box.
    if (!m_finished)
        m_cancel = true;
    {
        std::lock_guard lock(gate->mutex);
        // Closing the gate releases a worker waiting for a box and makes still-queued boxes do
        // nothing.
        gate->closed = true;
    }
    gate->answered.notify_all();
    // Joined only after the gate is closed; a worker waiting for a box nobody can confirm would
    // otherwise never end.
    worker.join();
}
