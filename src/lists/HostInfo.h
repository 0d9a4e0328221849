#pragma once
// A device and its login, passed by value; and the device list's add-or-update rule.

#include <QString>

class AccessListModel;

struct THostInfo {
    QString hostname;
    QString username;
    QString password;
};

// Adds the device, or updates user name and password of the row whose host name matches
// ignoring letter case (its caption stays). The row joins the selection and is scrolled to.
// Returns the row, or -1 when any of the three fields is empty (nothing changes).
int AddOrUpdateHost(AccessListModel& hosts, const THostInfo& info);

// The device on a row of the device list.
THostInfo HostAt(const AccessListModel& hosts, int row);
