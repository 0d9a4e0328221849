#include "device/DeviceTransfer.h"

#include "lists/LocalClock.h"

// What a transfer reports afterwards: the words after a receive, the log line, the send's summary.

QString InvalidBytesMessage(qsizetype entries)
{
    return QStringLiteral("%1 %2 bytes that are not UTF-8 although the camera declared UTF-8; they were removed.")
        .arg(entries)
        .arg(entries == 1 ? QStringLiteral("entry held") : QStringLiteral("entries held"));
}

TransferLogEntry MakeTransferLogEntry(
    const QString& direction, const QString& host, const QString& user, bool ok, const DeviceReport& report)
{
    TransferLogEntry e;
    e.time = LocalNow();
    e.direction = direction;
    e.host = host;
    e.username = user;
    e.ok = ok;
    e.reason = report.failure.code();
    e.text = report.failure.detail();
    e.entries = report.entries;
    e.durationMs = report.durationMs;
    return e;
}

SendSummary ComposeSendSummary(const SendAllResult& result)
{
    QString failed;
    QString succeeded;
    QString notTried;
    int attempted = 0;
    for (const DeviceOutcome& d : result.devices) {
        const QString line = QLatin1String("+ ") + d.host + u'\r';
        switch (d.state) {
        case DeviceOutcome::State::Failed:
            ++attempted;
            if (d.report.failure.failed())
                failed += QLatin1String("+ ") + d.host + QLatin1String(" - ") + d.report.failure.detail() + u'\r';
            else
                failed += line;
            break;
        case DeviceOutcome::State::Succeeded:
            ++attempted;
            succeeded += line;
            break;
        case DeviceOutcome::State::NotTried: notTried += line; break;
        }
    }

    SendSummary summary;
    summary.show = attempted > 0;
    summary.isError = !failed.isEmpty();
    if (!failed.isEmpty())
        summary.text += QLatin1String("Failed to send to:") + QLatin1String("\r\r") + failed + QLatin1String("\r\r");
    if (!succeeded.isEmpty())
        summary.text += QLatin1String("All lists successfully sent to :") + QLatin1String("\r\r") + succeeded;
    if (result.cancelled) {
        if (!succeeded.isEmpty())
            summary.text += u'\r';
        summary.text += QLatin1String("Cancelled");
        if (!notTried.isEmpty())
            summary.text += QLatin1String(", not sent to:") + QLatin1String("\r\r") + notTried;
        else
            summary.text += u'\r';
    }
    return summary;
}
