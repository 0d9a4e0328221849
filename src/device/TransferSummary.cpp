/*
 * Builds the words a transfer reports afterwards: the note on entries with invalid UTF-8, the log
 * entry, a send's failure text and the summary of a whole send. MixedSendText is the shared piece.
 * For a send that wrote some lists but not all, it names the lists that were replaced and those
 * that were kept. MakeTransferLogEntry, SendFailureText and ComposeSendSummary each append it
 * after the failure's detail. Summary lines end in carriage returns, and the sections are
 * separated by pairs of them.
 */
#include "device/DeviceTransfer.h"

#include "lists/LocalClock.h"

// What a transfer reports afterwards: the words after a receive, the log line, the send's summary.

QString InvalidBytesMessage(qsizetype entries)
{
    // Example: 1 gives "1 entry held bytes…" and 3 gives "3 entries held bytes…". Zero takes the
    // plural too.
    return QStringLiteral("%1 %2 bytes that are not UTF-8 although the camera declared UTF-8; they were removed.")
        .arg(entries)
        .arg(entries == 1 ? QStringLiteral("entry held") : QStringLiteral("entries held"));
}

TransferLogEntry MakeTransferLogEntry(
    const QString& direction, const QString& host, const QString& user, bool ok, const DeviceReport& report)
{
    TransferLogEntry e;
    // When the device was done, had no box waited for the operator.
    e.time = LocalNow().addMSecs(-report.waitedMs);
    e.direction = direction;
    e.host = host;
    e.username = user;
    e.ok = ok;
    e.reason = report.failure.code();
    e.text = report.failure.detail();
    if (const QString mix = MixedSendText(report); !ok && !mix.isEmpty())
        e.text += QLatin1String("; ") + mix;
    e.entries = report.entries;
    e.durationMs = report.durationMs;
    return e;
}

namespace {

// "a", "a and b", "a, b and c"
QString JoinedNames(const QStringList& names)
{
    // With fewer than two names this returns the single name, or an empty text for none.
    if (names.size() < 2)
        return names.join(QString());
    // Example: a, b, c joins "a, b" with " and c".
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QLatin1String(" and ") + names.last();
}

}  // namespace

QString MixedSendText(const DeviceReport& report)
{
    // When no list was written, or every list was, there is no mix to report, so the text is
    // empty.
    if (report.written <= 0 || report.written >= kDevicePageCount)
        return {};
    QStringList replaced;
    QStringList kept;
    for (int page = 0; page < kDevicePageCount; ++page)
        (page < report.written ? replaced : kept).append(QLatin1String(DeviceListFiles[static_cast<size_t>(page)]));
    // Example: written 1 over pages a, b, c gives "a was already replaced, b and c were not: the
    // camera holds a mix."
    return QStringLiteral("%1 %2 already replaced, %3 %4 not: the camera holds a mix.")
        .arg(JoinedNames(replaced), replaced.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"),
            JoinedNames(kept), kept.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"));
}

QString SendFailureText(const QString& host, const DeviceReport& report, const QString& restoreCommand)
{
    // Without a recorded failure the text is just "failed"; a complete or empty send adds nothing
    // after it.
    QString text = report.failure.failed() ? report.failure.detail() : QStringLiteral("failed");
    const QString mix = MixedSendText(report);
    if (mix.isEmpty())
        return text;
    text += QLatin1String("; ") + mix + u' ';
    // report.kept chooses the advice: either the restore command, which puts back what the camera
    // held, or a full resend.
    if (report.kept) {
        const QString command
            = restoreCommand.contains(QLatin1String("%1")) ? restoreCommand.arg(host) : restoreCommand;
        text += QStringLiteral("%1 puts back what it held.").arg(command);
    } else {
        text += QStringLiteral("Send all four again to replace them all.");
    }
    return text;
}

SendSummary ComposeSendSummary(const SendAllResult& result, const QString& restoreCommand)
{
    QString failed;
    QString succeeded;
    QString notTried;
    int attempted = 0;
    for (const DeviceOutcome& d : result.devices) {
        // The plain line for a device, without detail: "+ host" followed by a carriage return.
        const QString line = QLatin1String("+ ") + d.host + u'\r';
        switch (d.state) {
        case DeviceOutcome::State::Failed:
            ++attempted;
            // A failure with no recorded reason is listed by host alone.
            if (d.report.failure.failed())
                failed += QLatin1String("+ ") + d.host + QLatin1String(" - ")
                    + SendFailureText(d.host, d.report, restoreCommand) + u'\r';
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
    // Devices that were not tried don't count, so a run that attempted none shows no summary.
    summary.show = attempted > 0;
    summary.isError = !failed.isEmpty();
    if (!failed.isEmpty())
        summary.text += QLatin1String("Failed to send to:") + QLatin1String("\r\r") + failed + QLatin1String("\r\r");
    if (!succeeded.isEmpty())
        summary.text += QLatin1String("All lists successfully sent to :") + QLatin1String("\r\r") + succeeded;
    // After a cancel, the devices never reached are listed; when there are none, the line simply
    // ends.
    if (result.cancelled) {
        // Separates the success list from the cancel words that follow.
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
