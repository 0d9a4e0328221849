#pragma once
// What the host field of a device may hold: one host (a name, an IPv4 address or an IPv6 address
// in brackets), an optional port from 1 to 65535 after a colon, and "http://" or "https://" before
// it; no blanks, no path, no second host. The window's device editor and `devices add` both ask.

#include <QString>

// Empty when the text is a host as described; otherwise the sentence that says what is wrong.
QString HostNameProblem(const QString& entered);
