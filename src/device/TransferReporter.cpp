// The events and the report of a transfer: progress, failures in the operator's words, and the
// time an error box waited for the operator.
#include "device/DeviceTransfer.h"

#include <QElapsedTimer>

bool TransferReporter::record(const THostInfo& device, const QString& step, FailureReason reason,
    const HttpResponse& response, const QString& version)
{
    const bool byCancel = response.aborted || cancelled();
    DeviceFailure& f = m_report.failure;
    f.reason = byCancel ? FailureReason::Cancelled : reason;
    f.step = step;
    f.reasonText = ReasonText(f.reason, response, version);
    f.certificate = response.peerCertificate;
    f.message = QStringLiteral("Error: %1 - %2").arg(device.hostname, f.detail());
    // A request ended by Cancel is no failure the operator needs to be told about.
    return !byCancel;
}

void TransferReporter::fail(const THostInfo& device, const QString& step, FailureReason reason,
    const HttpResponse& response, const QString& version)
{
    if (record(device, step, reason, response, version) && m_events.error)
        tellError(m_report.failure.message);
}

void TransferReporter::tellError(const QString& message)
{
    QElapsedTimer waited;
    waited.start();
    m_events.error(message);
    m_report.waitedMs += waited.elapsed();
}

void TransferReporter::progress(TransferProgress::Step step, const QString& host, const QString& file)
{
    if (!m_events.progress)
        return;
    TransferProgress p;
    p.device = m_device;
    p.deviceCount = m_deviceCount;
    p.host = host;
    p.step = step;
    p.file = file;
    m_events.progress(p);
}

void TransferReporter::failWith(
    const THostInfo& device, const QString& step, FailureReason reason, const QString& reasonText)
{
    DeviceFailure& f = m_report.failure;
    f.reason = cancelled() ? FailureReason::Cancelled : reason;
    f.step = step;
    f.reasonText = f.reason == FailureReason::Cancelled ? ReasonText(f.reason, HttpResponse()) : reasonText;
    f.message = QStringLiteral("Error: %1 - %2").arg(device.hostname, f.detail());
    if (f.reason != FailureReason::Cancelled && m_events.error)
        tellError(f.message);
}
