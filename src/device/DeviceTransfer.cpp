/*
 * Drives one camera session over the shared HttpClient: a login, a check of the camera's software
 * version, then reads or writes of the four list files under the access segment. The send, read
 * and receive paths each start a fresh m_report, time themselves and subtract m_report.waitedMs
 * from the duration. Each of those paths runs DeviceLogin and CheckDeviceVersion before any list
 * request and stops at the first failing step. Failures are told through fail, failWith or record,
 * which set m_report.failure. useDevice runs before every request, so the certificate settings
 * follow whichever device is being served.
 */
#include "device/DeviceTransfer.h"
#include "lists/LocalClock.h"
#include "storage/TextFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>

#include <future>
#include <new>
#include <optional>
#include <system_error>

namespace {

// The login's form, and the type every bodiless request of a camera session has always carried.
constexpr char kFormType[] = "application/x-www-form-urlencoded";

// Builds a Session-mode request with a cap on the answer's size; the content type defaults to the
// form type, and an empty array sends none, as getList does for the read-back check.
HttpRequest sessionGet(const QByteArray& url, qint64 maxBody, const QByteArray& contentType = kFormType)
{
    HttpRequest r;
    r.url = url;
    r.contentType = contentType;
    r.mode = HttpMode::Session;
    r.maxBody = maxBody;
    return r;
}

}  // namespace

// Hands the client the events' cancel flag; the destructor clears it and the deadline, so a client
// used again afterwards carries neither.
DeviceTransfer::DeviceTransfer(HttpClient& http, TransferEvents events)
    : TransferReporter(std::move(events))
    , m_http(http)
{
    m_http.setAbortFlag(m_events.cancel);
}

DeviceTransfer::~DeviceTransfer()
{
    m_http.setAbortFlag(nullptr);
    m_http.setDeadline(std::nullopt);
}

// A positive limit becomes one absolute deadline from now (30000 ms means every later request must
// end within 30 s of this call); zero or negative removes it.
void DeviceTransfer::limitTime(std::chrono::milliseconds limit)
{
    if (limit.count() > 0)
        m_http.setDeadline(std::chrono::steady_clock::now() + limit);
    else
        m_http.setDeadline(std::nullopt);
}

// For the segment "access" and the file "white.txt", this gives the host's base URL followed by
// "/access/white.txt/file", as UTF-8.
QByteArray DeviceTransfer::listUrl(const THostInfo& device, const QString& segment, const QString& fileName) const
{
    return QStringLiteral("%1/%2/%3/file").arg(HostBaseUrl(device.hostname), segment, fileName).toUtf8();
}

void DeviceTransfer::useDevice(const THostInfo& device)
{
    m_http.setPinnedCertificate(device.certificate);
    // None given leaves the client's own (a test's, or the one set for the run).
    if (!device.caFile.isEmpty())
        m_http.setCaFile(QFile::encodeName(device.caFile));
}

// Succeeds only on a completed answer with status 200; any other status, including other 2xx
// codes, is a failed login.
bool DeviceTransfer::DeviceLogin(const THostInfo& device)
{
    progress(TransferProgress::Step::Login, device.hostname);
    if (device.password.isEmpty()) {
        // Kept in a keyring that did not answer: nothing goes out, least of all an empty login.
        failWith(device, QStringLiteral("failed to login %1").arg(device.username), FailureReason::NoPassword,
            ReasonText(FailureReason::NoPassword, HttpResponse()));
        return false;
    }
    useDevice(device);
    HttpRequest login;
    login.method = HttpRequest::Method::Post;
    login.url = QStringLiteral("%1/login").arg(HostBaseUrl(device.hostname)).toUtf8();
    login.body = DeviceFormat::LoginBody(device.username, device.password);
    login.contentType = kFormType;
    login.mode = HttpMode::Login;
    const HttpResponse r = m_http.send(login);
    if (r.completed && r.status == 200)
        return true;
    fail(device, QStringLiteral("failed to login %1").arg(device.username), ResponseReason(r, true), r);
    return false;
}

// A completed answer that is not 200 is told as a failed read of the version. An incomplete one is
// told under the incompatibility step. A readable answer passes only when its version is accepted:
// an empty one fails as NoVersion and an older one as OldVersion, with the version passed along.
bool DeviceTransfer::CheckDeviceVersion(const THostInfo& device)
{
    progress(TransferProgress::Step::VersionCheck, device.hostname);
    useDevice(device);
    const HttpResponse r = m_http.send(
        sessionGet(QStringLiteral("%1/live/status").arg(HostBaseUrl(device.hostname)).toUtf8(), kMaxStatusBytes));
    const QString step = QStringLiteral("KOVA software version incompatible, please update");
    if (r.completed && r.status != 200) {
        // An answer such as 401 or 404 says nothing about the software's version: it is named as it is.
        fail(device, QStringLiteral("failed to read the software version"), ResponseReason(r, false), r);
        return false;
    }
    if (!r.completed) {
        fail(device, step, ResponseReason(r, false), r);
        return false;
    }
    const QString version = DeviceFormat::StatusVersion(r.body, r.contentType);
    if (DeviceFormat::IsVersionAccepted(version))
        return true;
    fail(device, step, version.isEmpty() ? FailureReason::NoVersion : FailureReason::OldVersion, r, version);
    return false;
}

// Any 2xx counts as success. With show false the failure is only recorded, not failed, so a caller
// such as keepBeforeSend can tell it under its own words from m_report.failure.
bool DeviceTransfer::getList(const THostInfo& device, const QString& segment, const QString& fileName,
    TransferProgress::Step step, HttpResponse& r, bool show)
{
    progress(step, device.hostname, fileName);
    useDevice(device);
    // The read-back after an upload goes without a content type, as cameras have always had it.
    const QByteArray type = step == TransferProgress::Step::Check ? QByteArray() : QByteArray(kFormType);
    // The answer is capped at m_maxListBytes, so an oversized list file is not taken whole.
    r = m_http.send(sessionGet(listUrl(device, segment, fileName), m_maxListBytes, type));
    if (r.completed && r.status >= 200 && r.status < 300)
        return true;
    const QString what = QStringLiteral("failed to get %1").arg(fileName);
    if (show)
        fail(device, what, ResponseReason(r, false), r);
    else
        record(device, what, ResponseReason(r, false), r);
    return false;
}

bool DeviceTransfer::downloadText(const THostInfo& device, const QString& segment, const QString& fileName,
    TransferProgress::Step step, QString& text)
{
    HttpResponse r;
    if (!getList(device, segment, fileName, step, r))
        return false;
    // Decoding a list of up to the list cap can run out of memory; that becomes a NoMemory failure
    // instead of an escaping exception.
    try {
        text = DeviceFormat::DecodeBody(r.body, r.contentType);
        return true;
    } catch (const std::bad_alloc&) {
        fail(device, QStringLiteral("failed to get %1").arg(fileName), FailureReason::NoMemory, HttpResponse());
        return false;
    }
}

bool DeviceTransfer::DownloadList(
    const THostInfo& device, const QString& segment, QStringList& lines, const QString& fileName)
{
    QString text;
    if (!downloadText(device, segment, fileName, TransferProgress::Step::Download, text))
        return false;
    lines = DeviceFormat::SplitLines(text);
    return true;
}

bool DeviceTransfer::UploadList(
    const THostInfo& device, const QString& segment, const QStringList& lines, const QString& fileName)
{
    progress(TransferProgress::Step::Upload, device.hostname, fileName);
    useDevice(device);
    const QByteArray boundary = DeviceFormat::MultipartBoundary(LocalNow());
    HttpRequest put;
    put.method = HttpRequest::Method::Put;
    put.url = listUrl(device, segment, fileName);
    put.body = DeviceFormat::MultipartBody(boundary, fileName, lines);
    put.contentType = DeviceFormat::MultipartContentType(boundary);
    put.mode = HttpMode::Session;
    const HttpResponse r = m_http.send(put);
    put = HttpRequest();  // the body, as large as the list, is not kept while the failure is told
    if (r.completed && r.status == 200)
        return true;
    fail(device, QStringLiteral("failed to write %1").arg(fileName), ResponseReason(r, false), r);
    return false;
}

// Gives the raw bytes of a file in the access segment, undecoded, so the caller can keep them
// exactly as the camera sent them.
bool DeviceTransfer::DownloadFile(const THostInfo& device, const QString& fileName, QByteArray& body)
{
    HttpResponse r;
    if (!getList(device, QLatin1String(kDeviceListSegment), fileName, TransferProgress::Step::Download, r))
        return false;
    body = r.body;
    return true;
}

// All four pages are downloaded before anything is written, so a send never begins without a full
// copy. One failing page stops the keep. A cancel returns at once with the Cancelled reason
// already recorded. Any other failure becomes BackupFailed, carrying the download's reason text.
bool DeviceTransfer::keepBeforeSend(const THostInfo& device)
{
    DeviceFiles files;
    for (int page = 0; page < kDevicePageCount; ++page) {
        const auto p = static_cast<size_t>(page);
        const QString file = QLatin1String(DeviceListFiles[p]);
        // Its failure is told as the keep's, below.
        HttpResponse r;
        const bool ok
            = getList(device, QLatin1String(kDeviceListSegment), file, TransferProgress::Step::Keep, r, false);
        if (ok)
            files[p] = std::move(r.body);
        if (!ok) {
            if (m_report.failure.reason == FailureReason::Cancelled)
                return false;
            // The download's own reason goes into the words; the code says the send never began.
            failWith(device, QStringLiteral("failed to keep %1 before sending").arg(file), FailureReason::BackupFailed,
                QStringLiteral("the download failed (%1)").arg(m_report.failure.reasonText));
            return false;
        }
    }
    QString error;
    // The keep callback gets all four bodies at once; its error text becomes the failure's reason.
    if (!m_sendOptions.keep(device, files, &error)) {
        failWith(device, QStringLiteral("failed to keep the lists before sending"), FailureReason::BackupFailed, error);
        return false;
    }
    return true;
}

bool DeviceTransfer::checkAfterUpload(const THostInfo& device, const QString& fileName, const QStringList& sent)
{
    QString text;
    if (!downloadText(device, QLatin1String(kDeviceListSegment), fileName, TransferProgress::Step::Check, text))
        return false;
    const QStringList held = DeviceFormat::SplitLines(text);
    if (held == sent)
        return true;
    qsizetype firstOther = 0;
    while (firstOther < held.size() && firstOther < sent.size() && held[firstOther] == sent[firstOther])
        ++firstOther;
    failWith(device, QStringLiteral("failed to check %1 after sending").arg(fileName), FailureReason::CheckFailed,
        QStringLiteral("the camera holds %1 lines where %2 were sent, the first difference at line %3")
            .arg(held.size())
            .arg(sent.size())
            .arg(firstOther + 1));
    return false;
}

// A largestList of zero or less means no limit. Otherwise the first page over it fails the send.
// The counts are written with English grouping, e.g. 12,000 against 10,000.
bool DeviceTransfer::checkCapacity(const THostInfo& device, const std::array<qsizetype, kDevicePageCount>& counts)
{
    if (device.largestList <= 0)
        return true;
    for (size_t p = 0; p < counts.size(); ++p) {
        if (counts[p] <= device.largestList)
            continue;
        const QLocale english(QLocale::English);
        failWith(device, QStringLiteral("failed to write %1").arg(QLatin1String(DeviceListFiles[p])),
            FailureReason::TooManyEntries,
            QStringLiteral("the list holds %1 entries, the camera takes at most %2; nothing was sent")
                .arg(english.toString(counts[p]), english.toString(device.largestList)));
        return false;
    }
    return true;
}

// The order is capacity, login, version, optional keep, then each page uploaded and, if asked,
// read back. written counts the pages uploaded even when the read-back then fails. A page's
// entries count is set only once its check has passed. Lines are built per page through linesOf,
// so only one page's lines exist at a time.
bool DeviceTransfer::sendPages(const THostInfo& device, const std::array<qsizetype, kDevicePageCount>& counts,
    const std::function<QStringList(int page)>& linesOf)
{
    m_report = DeviceReport();
    QElapsedTimer timer;
    timer.start();
    const bool ok = [&] {
        // Before the login: a camera that cannot hold the lists is not touched at all.
        if (!checkCapacity(device, counts))
            return false;
        if (!DeviceLogin(device) || !CheckDeviceVersion(device))
            return false;
        if (m_sendOptions.keep && !keepBeforeSend(device))
            return false;
        // Set only after a keep has succeeded, or when no keep was asked for.
        m_report.kept = static_cast<bool>(m_sendOptions.keep);
        for (int page = 0; page < kDevicePageCount; ++page) {
            const auto p = static_cast<size_t>(page);
            const QString file = QLatin1String(DeviceListFiles[p]);
            const QStringList lines = linesOf(page);
            if (!UploadList(device, QLatin1String(kDeviceListSegment), lines, file))
                return false;
            m_report.written = page + 1;
            if (m_sendOptions.checkAfterSend && !checkAfterUpload(device, file, lines))
                return false;
            m_report.entries[p] = static_cast<int>(lines.size());
        }
        return true;
    }();
    // Time spent waiting, as counted in waitedMs, is left out of the duration.
    m_report.durationMs = timer.elapsed() - m_report.waitedMs;
    return ok;
}

bool DeviceTransfer::SendToDevice(const THostInfo& device, const DeviceListSnapshot& lists)
{
    // One line per entry: the report's counts are the lists' entries.
    std::array<qsizetype, kDevicePageCount> counts{};
    for (size_t p = 0; p < counts.size(); ++p)
        counts[p] = static_cast<qsizetype>(lists[p].size());
    return sendPages(device, counts,
        [&lists](int page) { return DeviceFormat::DeviceLines(page, lists[static_cast<size_t>(page)]); });
}

// The camera's rows are those of its own group, both for the capacity counts and for the lines
// sent.
bool DeviceTransfer::SendToDevice(const THostInfo& device, const CameraListSet& lists)
{
    std::array<qsizetype, kDevicePageCount> counts{};
    for (size_t p = 0; p < counts.size(); ++p)
        counts[p] = static_cast<qsizetype>(lists.rows(device.group, p).size());
    return sendPages(device, counts, [&lists, &device](int page) {
        return DeviceFormat::DeviceLines(page, lists.rows(device.group, static_cast<size_t>(page)));
    });
}

// The lines go out as given, and the capacity check counts lines rather than entries.
bool DeviceTransfer::SendLinesToDevice(const THostInfo& device, const std::array<QStringList, kDevicePageCount>& lines)
{
    std::array<qsizetype, kDevicePageCount> counts{};
    for (size_t p = 0; p < counts.size(); ++p)
        counts[p] = lines[p].size();
    return sendPages(device, counts, [&lines](int page) { return lines[static_cast<size_t>(page)]; });
}

// The lines are views into text, so text must stay unchanged while they are used.
CameraListText::CameraListText(QString decoded)
    : text(std::move(decoded))
{
    ForEachTextLine(QStringView(text), [this](QStringView line, qsizetype) { lines.push_back(line); });
}

// Stops at the first page that fails to download or decode. take consumes the decoded text and
// returns the number that goes into the report's entries for that page.
bool DeviceTransfer::readLists(
    const THostInfo& device, const std::function<qsizetype(size_t page, QString&& text)>& take)
{
    if (!DeviceLogin(device) || !CheckDeviceVersion(device))
        return false;
    for (int page = 0; page < kDevicePageCount; ++page) {
        const auto p = static_cast<size_t>(page);
        QString text;
        if (!downloadText(device, QLatin1String(kDeviceListSegment), QLatin1String(DeviceListFiles[p]),
                TransferProgress::Step::Download, text))
            return false;
        m_report.entries[p] = static_cast<int>(take(p, std::move(text)));
    }
    return true;
}

DeviceHeld DeviceTransfer::ReadDeviceLists(const THostInfo& device)
{
    m_report = DeviceReport();
    QElapsedTimer timer;
    timer.start();
    DeviceHeld held;
    // Each page is split into lines, and its line count is reported as the page's entries.
    held.ok = readLists(device, [&held](size_t p, QString&& text) {
        held.lines[p] = DeviceFormat::SplitLines(text);
        return held.lines[p].size();
    });
    m_report.durationMs = timer.elapsed() - m_report.waitedMs;
    held.report = m_report;
    return held;
}

DeviceHeldTexts DeviceTransfer::ReadDeviceListTexts(
    const THostInfo& device, const std::function<bool(size_t page, const CameraListText& list)>& arrived)
{
    m_report = DeviceReport();
    QElapsedTimer timer;
    timer.start();
    DeviceHeldTexts held;
    // When arrived is set and returns true, it has taken the list and nothing is stored for that
    // page. Otherwise the list is kept in held.
    held.ok = readLists(device, [&](size_t p, QString&& text) {
        CameraListText list(std::move(text));
        const auto lines = static_cast<qsizetype>(list.lines.size());
        if (!arrived || !arrived(p, list))
            held.lists[p] = std::move(list);
        return lines;
    });
    m_report.durationMs = timer.elapsed() - m_report.waitedMs;
    held.report = m_report;
    return held;
}

// A single-device operation: the device index and count are set to 1 for the progress reports.
// Failures are collected per page, and the report keeps the earliest page's failure, or a login or
// version failure.
ReceiveResult DeviceTransfer::ReceiveFromDevice(const THostInfo& device)
{
    m_device = 1;
    m_deviceCount = 1;
    m_report = DeviceReport();
    QElapsedTimer timer;
    timer.start();
    ReceiveResult result;
    DeviceFailure first;
    if (DeviceLogin(device) && CheckDeviceVersion(device)) {
        // Each file is parsed on a thread of its own while the next one downloads; the outcomes
        // are taken in page order, so the first failure is still the first page's.
        struct Parsed {
            std::optional<ListRows> rows;
            qsizetype cleaned = 0;
            qsizetype invalid = 0;
        };
        std::array<std::future<Parsed>, kDevicePageCount> parsing;
        std::array<std::optional<DeviceFailure>, kDevicePageCount> downloadFailure;
        // A page whose download fails is noted and the loop goes on to the next page. A cancel
        // stops the loop before the next download.
        for (int page = 0; page < kDevicePageCount && !cancelled(); ++page) {
            const auto p = static_cast<size_t>(page);
            HttpResponse r;
            if (!getList(device, QLatin1String(kDeviceListSegment), QLatin1String(DeviceListFiles[p]),
                    TransferProgress::Step::Download, r)) {
                downloadFailure[p] = m_report.failure;
                continue;
            }
            // The lambda owns the body and content type moved out of the response. A bad_alloc
            // while parsing leaves rows empty, which the collecting loop below reports as
            // NoMemory.
            auto parse = [page, body = std::move(r.body), contentType = std::move(r.contentType)]() {
                Parsed out;
                try {
                    // Entries straight from the bytes: a decoded copy of the text, or of every
                    // line, would double the memory to be touched.
                    out.rows = DeviceFormat::ParseDeviceBody(page, body, contentType, &out.cleaned, &out.invalid);
                } catch (const std::bad_alloc&) {
                    out.rows.reset();
                }
                return out;
            };
            try {
                // A copy: the bytes are shared, not copied, and parse keeps them should this throw.
                parsing[p] = std::async(std::launch::async, parse);
            } catch (const std::system_error&) {
                // No thread to be had: parsed later, on this one.
                parsing[p] = std::async(std::launch::deferred, std::move(parse));
            }
        }
        // Outcomes are collected in page order. get waits for a running parse, or runs a deferred
        // one here. A parse failure is stored in the same per-page slot as a download failure.
        for (int page = 0; page < kDevicePageCount; ++page) {
            const auto p = static_cast<size_t>(page);
            if (parsing[p].valid()) {
                Parsed parsed = parsing[p].get();
                if (parsed.rows) {
                    result.lists[p] = std::move(parsed.rows);
                    result.cleaned[p] = parsed.cleaned;
                    result.invalid[p] = parsed.invalid;
                    m_report.entries[p] = static_cast<int>(result.lists[p]->size());
                } else {
                    fail(device, QStringLiteral("failed to get %1").arg(QLatin1String(DeviceListFiles[p])),
                        FailureReason::NoMemory, HttpResponse());
                    downloadFailure[p] = m_report.failure;
                }
            }
            if (downloadFailure[p] && !first.failed())
                first = *downloadFailure[p];
        }
        result.ok = result.lists[kDevicePageCount - 1].has_value();
    } else {
        first = m_report.failure;
    }
    // A cancel always makes the result not ok. If nothing failed before it, a Cancelled failure is
    // made up with the step "receive", so the report still names a reason.
    result.cancelled = cancelled();
    if (result.cancelled) {
        result.ok = false;
        if (!first.failed()) {
            first.reason = FailureReason::Cancelled;
            first.step = QStringLiteral("receive");
            first.reasonText = ReasonText(FailureReason::Cancelled, HttpResponse());
            first.message = QStringLiteral("Error: %1 - %2").arg(device.hostname, first.detail());
        }
    }
    // The first failure says most: a later one may only be its consequence.
    m_report.failure = first;
    m_report.durationMs = timer.elapsed() - m_report.waitedMs;
    result.report = m_report;
    return result;
}

SendAllResult DeviceTransfer::SendToAll(const std::vector<THostInfo>& devices, const DeviceListSnapshot& lists)
{
    return sendEach(devices, [this, &lists](const THostInfo& d) { return SendToDevice(d, lists); });
}

SendAllResult DeviceTransfer::SendToAll(const std::vector<THostInfo>& devices, const CameraListSet& lists)
{
    return sendEach(devices, [this, &lists](const THostInfo& d) { return SendToDevice(d, lists); });
}

// Every device gets an outcome in input order. After a cancel the remaining ones are pushed with
// only host and username filled in. m_device is the 1-based index passed to deviceDone after each
// send. The index and count return to 1 afterwards, for single-device calls.
SendAllResult DeviceTransfer::sendEach(
    const std::vector<THostInfo>& devices, const std::function<bool(const THostInfo&)>& send)
{
    SendAllResult result;
    result.devices.reserve(devices.size());
    m_deviceCount = static_cast<int>(devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
        DeviceOutcome outcome;
        outcome.host = devices[i].hostname;
        outcome.username = devices[i].username;
        if (!cancelled()) {
            m_device = static_cast<int>(i + 1);
            outcome.state = send(devices[i]) ? DeviceOutcome::State::Succeeded : DeviceOutcome::State::Failed;
            // Copied right after the send, because the next device's send starts a fresh m_report.
            outcome.report = m_report;
            if (m_events.deviceDone)
                m_events.deviceDone(m_device, outcome);
        }
        result.devices.push_back(std::move(outcome));
    }
    result.cancelled = cancelled();
    m_device = 1;
    m_deviceCount = 1;
    return result;
}
