#pragma once
// What a send, receive or restore did to a device, as "device-results.txt" keeps it: the window
// and the command line record the same words for the same outcome.

#include "device/DeviceTransfer.h"
#include "storage/DeviceResults.h"

#include <QString>

// The result of one device: action "send", "receive" or "restore"; a failure's words and, after a
// send that stopped part-way, the mix it left. Timed when the device was done, without the time a
// box waited for the operator (as its log line is).
DeviceResult DeviceResultOf(const QString& action, bool ok, const DeviceReport& report);
