#pragma once
// The window's send and receive of the four lists: ">>>" and "<" (and the Transfer menu's first
// two items), run behind the progress box, with the one HTTP client the window's requests share.

#include "lists/HostInfo.h"
#include "lists/MergedLists.h"
#include "storage/ListFiles.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class HttpClient;
class TransferDialog;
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
    // The four shared lists as they stand now (whatever set the pages show), for a transfer or a
    // comparison.
    std::array<ListRows, 4> listsSnapshot() const;
    // What each of the devices receives: the shared lists with its group's merged in.
    CameraListSet cameraLists(const std::vector<THostInfo>& devices) const;
    HttpClient& httpClient();  // the one client and its cookies, made on first use
    // The clock of the progress boxes (milliseconds, steady); empty: the real one. For tests.
    std::function<qint64()> progressClock;
    // The window is being closed: while a transfer runs, asks whether to cancel it. Returns true
    // when the close must wait (the window then closes once a cancelled transfer has stopped).
    bool holdCloseForTransfer();

private:
    // The progress box of the transfer under way: its question before closing, and the window's.
    void watch(TransferDialog& dialog, const QString& what);
    // Returns true when the window closes now.
    bool transferEnded();
    // Asks before lists the PC holds are replaced by others; true when they may be (or nothing
    // would be lost).
    bool ConfirmReceivedLists(const QString& host, const std::array<std::optional<ListRows>, 4>& lists);
    // "Received from gate-1: Wiegand 51, white 200,000, black 0, ignore 3"
    QString ReceivedListsText(const QString& host, const std::array<std::optional<ListRows>, 4>& lists) const;

    TFormMain& m_w;
    QString m_received;  // what the last receive brought, for its end message
    std::shared_ptr<HttpClient> IdHTTP1;
    TransferDialog* m_running = nullptr;
    bool m_closeAfter = false;
};
