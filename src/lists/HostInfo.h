#pragma once
// A device and its login, passed by value; and the device list's add-or-update rule.

#include <QString>

class ListStore;

struct THostInfo {
    QString hostname;
    QString username;
    QString password;
    // The SHA-256 fingerprint of the certificate trusted for this device; empty: none.
    QString certificate = {};
    // A PEM file of private authorities its https peer may also chain to (the installation's
    // setting); empty: the system's authorities only.
    QString caFile = {};
    // In the device selection (what ">>>" sends to) when the program last ended.
    bool selected = true;
    // The camera group the device belongs to; empty: none (it receives the shared lists alone).
    QString group = {};
    // The most entries the camera holds in one list; 0: no limit known.
    int largestList = 0;
};

// The tooltip and check finding of a device reached over plain http.
inline const QString kPlainHttpWarning = QStringLiteral("the password travels unencrypted");

// A host as entered: "HOST[:PORT]" or "http://HOST[:PORT]" is reached over plain http,
// "https://HOST[:PORT]" over TLS (scheme in any letter case, a trailing '/' ignored).
bool HostUsesTls(const QString& hostname);
// "http://HOST[:PORT]" or "https://HOST[:PORT]": what the request paths follow.
QString HostBaseUrl(const QString& hostname);

// Adds the device, or updates user name and password of the row whose host name matches
// ignoring letter case (its caption stays). The row joins the selection and is scrolled to.
// Returns the row, or -1 when any of the three fields is empty (nothing changes).
int AddOrUpdateHost(ListStore& hosts, const THostInfo& info);

// The device on a row of the device list.
THostInfo HostAt(const ListStore& hosts, int row);
