/*
 * Builds the result line kept for one device: its action and outcome, timed back by the operator's
 * wait, and worded from the failure when it failed.
 */
#include "device/TransferResult.h"

#include "lists/LocalClock.h"

DeviceResult DeviceResultOf(const QString& action, bool ok, const DeviceReport& report)
{
    DeviceResult r;
    r.time = LocalNow().addMSecs(-report.waitedMs);
    r.action = action;
    r.ok = ok;
    if (!ok) {
        r.text = report.failure.failed() ? report.failure.detail() : QStringLiteral("failed");
        r.mix = MixedSendText(report);
    }
    return r;
}
