// Send and receive of the four lists (device transfer commands of the main window).
#include "app/UMain.h"

void TFormMain::btnSendClick()
{
    // Not wired to the devices yet.
}

void TFormMain::btnReceiveClick()
{
    // Not wired to the devices yet.
}

bool TFormMain::SendToDevice(const THostInfo& host)
{
    Q_UNUSED(host);
    return false;
}

bool TFormMain::ReceiveFromDevice(const THostInfo& host)
{
    Q_UNUSED(host);
    return false;
}
