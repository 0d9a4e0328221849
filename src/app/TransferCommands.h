#pragma once
// The window's send and receive of the four lists: ">>>" and "<" (and the Transfer menu's first
// two items), run behind the progress box, with the one HTTP client the window's requests share.

#include "lists/HostInfo.h"
#include "storage/ListFiles.h"

#include <QObject>

#include <array>
#include <memory>

class HttpClient;
class TFormMain;

class TransferCommands : public QObject
{
    Q_OBJECT
public:
    explicit TransferCommands(TFormMain& window);

    void btnSendClick();
    void btnReceiveClick();
    bool SendToDevice(const THostInfo& host);
    bool ReceiveFromDevice(const THostInfo& host);
    // The four lists as they stand now (shared rows, no copy), for a transfer or a comparison.
    std::array<ListRows, 4> listsSnapshot() const;
    HttpClient& httpClient();  // the one client and its cookies, made on first use

private:
    TFormMain& m_w;
    std::shared_ptr<HttpClient> IdHTTP1;
};
