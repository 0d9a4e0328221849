#pragma once
// The requests made to a camera and the send-all and receive commands built on them. No widgets:
// runs on a worker thread of the window or in the command-line program. Failures are reported
// through the events with the text the operator should read; requests return what happened.

#include "device/DeviceFormat.h"
#include "device/FailureReason.h"
#include "device/HttpClient.h"
#include "lists/HostInfo.h"
#include "lists/ListEntry.h"
#include "lists/MergedLists.h"
#include "storage/TransferLog.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// The four access lists as they stand when a send starts, by page index.
using DeviceListSnapshot = std::array<ListRows, kDevicePageCount>;
// The four list files, by page index, byte for byte as the camera sent them.
using DeviceFiles = std::array<QByteArray, kDevicePageCount>;

struct SendOptions {
    // After each upload the file is read back; other lines than were sent fail the device
    // (check-failed).
    bool checkAfterSend = false;
    // Given: before the first upload the camera's four files are downloaded and handed to it. A
    // download that fails, or false from keep (with the words in error), stops the device's send
    // before anything is written to it (backup-failed).
    std::function<bool(const THostInfo& device, const DeviceFiles& files, QString* error)> keep;
};

struct TransferProgress {
    // Keep: a download of the camera's file before the send; Check: its download after the upload.
    enum class Step { Login, VersionCheck, Upload, Download, Keep, Check };
    int device = 0;  // 1-based
    int deviceCount = 0;
    QString host;
    Step step = Step::Login;
    QString file;  // the list file under way; empty for login and version check
};

// What one device's send or receive did: for the summary, the progress list and the log.
struct DeviceReport {
    DeviceFailure failure;  // reason None when everything went well
    // Entries per list (page index) that went over; -1 for a list that did not.
    std::array<int, kDevicePageCount> entries{-1, -1, -1, -1};
    qint64 durationMs = 0;  // without waitedMs
    // A send: the lists the camera accepted, in page order (pages 0..written-1 replaced), and
    // whether its lists were kept before the first upload (a restore can put them back).
    int written = 0;
    bool kept = false;
    // How long the device's error boxes held it while they waited for the operator.
    qint64 waitedMs = 0;
};

// A send that failed after some lists were written left the camera with a mix of new and old
// lists: "wiegandlist.txt was already replaced, white.txt, black.txt and ignore.txt were not: the
// camera holds a mix."; empty when the send replaced none or all of them.
QString MixedSendText(const DeviceReport& report);
// What a summary says of a device whose send failed: the failure and, after a mix, what puts it
// right: restoreCommand ("%1" the host) when the camera's lists were kept first, else a new send.
QString SendFailureText(const QString& host, const DeviceReport& report,
    const QString& restoreCommand = QStringLiteral("Restore camera..."));

// The transfer log's line for one device's send or receive ("send", "receive"); never a password.
TransferLogEntry MakeTransferLogEntry(
    const QString& direction, const QString& host, const QString& user, bool ok, const DeviceReport& report);

// What a camera holds, for a preview: its four lists as lines.
struct DeviceHeld {
    bool ok = false;  // login, version check and all four downloads succeeded
    std::array<QStringList, kDevicePageCount> lines;
    DeviceReport report;
};

// A camera's list file as it arrived, for a comparison: its text and its lines (split as
// DeviceFormat::SplitLines splits) as views into it, without a string per line. Moved, never
// copied, so the views stay on the text they were made from.
struct CameraListText {
    QString text;
    std::vector<QStringView> lines;

    CameraListText() = default;
    explicit CameraListText(QString decoded);
    CameraListText(CameraListText&&) noexcept = default;
    CameraListText& operator=(CameraListText&&) noexcept = default;
    CameraListText(const CameraListText&) = delete;
    CameraListText& operator=(const CameraListText&) = delete;
};
using CameraListTexts = std::array<CameraListText, kDevicePageCount>;

// What a camera holds, for a comparison: as DeviceHeld, its lists as texts.
struct DeviceHeldTexts {
    bool ok = false;
    CameraListTexts lists;
    DeviceReport report;
};

struct DeviceOutcome;

struct TransferEvents {
    // A failed request's message; may block the caller until the operator has read it.
    std::function<void(const QString& message)> error;
    std::function<void(const TransferProgress& progress)> progress;
    // Read before each request and while it runs: true ends the request under way at once,
    // without its message, and stops the command.
    const std::atomic_bool* cancel = nullptr;
    // A device of SendToAll is done (device 1-based, as in TransferProgress).
    std::function<void(int device, const DeviceOutcome& outcome)> deviceDone;
};

struct ReceiveResult {
    // Login, version check and the ignore list succeeded (the operator is told "Done").
    bool ok = false;
    bool cancelled = false;
    // The entries of every page whose file arrived in full; the others stay as they are.
    std::array<std::optional<ListRows>, kDevicePageCount> lists;
    // Per page: entries that arrived with characters a list file cannot carry, now removed.
    std::array<qsizetype, kDevicePageCount> cleaned{};
    // Per page: entries that arrived with bytes that are not UTF-8 under a declared UTF-8, now removed.
    std::array<qsizetype, kDevicePageCount> invalid{};
    // The first failure (login, version check or a download) and the entries of each list.
    DeviceReport report;
};

// "N entries held bytes that are not UTF-8; they were removed." (the words after a receive).
QString InvalidBytesMessage(qsizetype entries);

struct DeviceOutcome {
    enum class State { Succeeded, Failed, NotTried };
    QString host;
    State state = State::NotTried;
    QString username;
    DeviceReport report;  // why it failed, what went over, how long it took
    // The failure mark the device row takes: 1 when the send failed, 0 otherwise.
    int mark() const { return state == State::Failed ? 1 : 0; }
};

struct SendAllResult {
    std::vector<DeviceOutcome> devices;  // one per device handed in, same order
    bool cancelled = false;
};

struct SendSummary {
    bool show = false;     // at least one device was tried
    bool isError = false;  // at least one device failed: an error box, else an information box
    QString text;          // lines end in "\r"
};

// The summary box after a send: failed devices, then successful ones, then, after a cancel,
// the devices that were not tried. A failed device whose report holds a reason is listed as
// "+ host - failed to login admin: the camera refused the user name or password"; one that left a
// mix says so (SendFailureText).
SendSummary ComposeSendSummary(
    const SendAllResult& result, const QString& restoreCommand = QStringLiteral("Restore camera..."));

// What a transfer tells as it goes: the progress and error events, and the report of the device
// under way with its failure. DeviceTransfer makes the requests.
class TransferReporter
{
public:
    explicit TransferReporter(TransferEvents events)
        : m_events(std::move(events))
    {}

    bool cancelled() const { return m_events.cancel && m_events.cancel->load(); }
    // The last SendToDevice or ReceiveFromDevice; its failure is also set by each failing request.
    const DeviceReport& lastReport() const { return m_report; }
    const DeviceFailure& lastFailure() const { return m_report.failure; }

protected:
    // Records the failure; true when its message is to be shown (not after a cancel). step: the
    // request's message after "Error: <host> - ".
    bool record(const THostInfo& device, const QString& step, FailureReason reason, const HttpResponse& response,
        const QString& version = {});
    // Records the failure and shows its message (not after a cancel).
    void fail(const THostInfo& device, const QString& step, FailureReason reason, const HttpResponse& response,
        const QString& version = {});
    // A failure whose words the caller gives.
    void failWith(const THostInfo& device, const QString& step, FailureReason reason, const QString& reasonText);
    void progress(TransferProgress::Step step, const QString& host, const QString& file = {});
    // The error event, its wait for the operator counted in the report's waitedMs.
    void tellError(const QString& message);

    TransferEvents m_events;
    DeviceReport m_report;
    // Which device of how many is under way, for the progress.
    int m_device = 1;
    int m_deviceCount = 1;
};

class DeviceTransfer : public TransferReporter
{
public:
    explicit DeviceTransfer(HttpClient& http, TransferEvents events = {});
    // The client outlives this object; it must not keep pointing at the events' cancel flag.
    ~DeviceTransfer();
    DeviceTransfer(const DeviceTransfer&) = delete;
    DeviceTransfer& operator=(const DeviceTransfer&) = delete;

    bool DeviceLogin(const THostInfo& device);
    bool CheckDeviceVersion(const THostInfo& device);
    // On success the lines replace the content of `lines`; on failure it stays as it was.
    bool DownloadList(const THostInfo& device, const QString& segment, QStringList& lines, const QString& fileName);
    bool UploadList(const THostInfo& device, const QString& segment, const QStringList& lines, const QString& fileName);

    // Login, version check, then the four pages in order, stopping at the first failure.
    bool SendToDevice(const THostInfo& device, const DeviceListSnapshot& lists);
    // The same with the lists of the device's group (CameraListSet::forGroup), written out where
    // they lie rather than merged into a copy first.
    bool SendToDevice(const THostInfo& device, const CameraListSet& lists);
    // The same with the lines of each page given as they are to be written (a restore).
    bool SendLinesToDevice(const THostInfo& device, const std::array<QStringList, kDevicePageCount>& lines);
    // Keeping and checking for the sends from now on (none by default).
    void setSendOptions(SendOptions options) { m_sendOptions = std::move(options); }
    // The GET of a list file, its bytes as they arrived; false (message shown) when it did not arrive.
    bool DownloadFile(const THostInfo& device, const QString& fileName, QByteArray& body);
    // Login, version check, then the four files as lines, stopping at the first failure. Changes
    // nothing on the camera.
    DeviceHeld ReadDeviceLists(const THostInfo& device);
    // The same, the lists kept as their texts (same requests, same report). arrived, when given,
    // sees each list as soon as it is in; when it returns true it is done with it and the text is
    // not kept (the report still counts its lines).
    DeviceHeldTexts ReadDeviceListTexts(
        const THostInfo& device, const std::function<bool(size_t page, const CameraListText& list)>& arrived = {});
    // Login, version check, then all four downloads whatever their outcome.
    ReceiveResult ReceiveFromDevice(const THostInfo& device);
    // SendToDevice for each device in order; after a cancel the rest are left untried.
    SendAllResult SendToAll(const std::vector<THostInfo>& devices, const DeviceListSnapshot& lists);
    // The same, each device sent the lists of its group (CameraListSet::forGroup).
    SendAllResult SendToAll(const std::vector<THostInfo>& devices, const CameraListSet& lists);

    // The certificate the device's https peer showed last (for check); null for plain http.
    const TlsCertificate& peerCertificate() const { return m_http.lastPeerCertificate(); }

    // From now on the requests to the device under way end, as failures, when this time has
    // passed; call it as each device starts. Zero: no limit.
    void limitTime(std::chrono::milliseconds limit);
    // The largest list file accepted (kMaxListBytes unless changed).
    void setMaxListBytes(qint64 bytes) { m_maxListBytes = bytes; }

private:
    // The client checks the device's https peer as trusted for it (its pinned certificate).
    void useDevice(const THostInfo& device);
    QByteArray listUrl(const THostInfo& device, const QString& segment, const QString& fileName) const;
    // The GET of a list file, its body decoded; false (message shown) when it did not arrive.
    bool downloadText(const THostInfo& device, const QString& segment, const QString& fileName,
        TransferProgress::Step step, QString& text);
    // The GET of a list file as it arrived; step: what the progress reports. A failure is recorded,
    // and its message shown when show is set.
    bool getList(const THostInfo& device, const QString& segment, const QString& fileName, TransferProgress::Step step,
        HttpResponse& r, bool show = true);
    // The pages' lines (built one page at a time) and entry counts; keep and check as set. counts:
    // the entries of each page, held against the device's largest list before anything is sent.
    bool sendPages(const THostInfo& device, const std::array<qsizetype, kDevicePageCount>& counts,
        const std::function<QStringList(int page)>& linesOf);
    // send: one device's send (SendToDevice).
    SendAllResult sendEach(const std::vector<THostInfo>& devices, const std::function<bool(const THostInfo&)>& send);
    // False (too-many-entries, its message shown) when a page holds more than the device takes.
    bool checkCapacity(const THostInfo& device, const std::array<qsizetype, kDevicePageCount>& counts);
    bool keepBeforeSend(const THostInfo& device);
    // Login, version check, then the four files' texts handed to take (page, text), which gives
    // the entries the page holds; stops at the first failure.
    bool readLists(const THostInfo& device, const std::function<qsizetype(size_t page, QString&& text)>& take);
    bool checkAfterUpload(const THostInfo& device, const QString& fileName, const QStringList& sent);

    HttpClient& m_http;
    qint64 m_maxListBytes = kMaxListBytes;
    SendOptions m_sendOptions;
};
