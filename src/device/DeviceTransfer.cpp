#include "device/DeviceTransfer.h"

#include <QDateTime>

#include <new>

DeviceTransfer::DeviceTransfer(HttpClient& http, TransferEvents events)
    : m_http(http)
    , m_events(std::move(events))
{
    m_http.setAbortFlag(m_events.cancel);
}

DeviceTransfer::~DeviceTransfer()
{
    m_http.setAbortFlag(nullptr);
    m_http.setDeadline(std::nullopt);
}

void DeviceTransfer::limitTime(std::chrono::milliseconds limit)
{
    if (limit.count() > 0)
        m_http.setDeadline(std::chrono::steady_clock::now() + limit);
    else
        m_http.setDeadline(std::nullopt);
}

void DeviceTransfer::fail(const HttpResponse& response, const QString& message)
{
    // A request ended by Cancel is no failure the operator needs to be told about.
    if (response.aborted || cancelled())
        return;
    if (!m_events.error)
        return;
    const QString reason = response.limitReason();
    m_events.error(reason.isEmpty() ? message : message + QStringLiteral(" (") + reason + u')');
}

void DeviceTransfer::progress(TransferProgress::Step step, const QString& host, const QString& file)
{
    if (!m_events.progress)
        return;
    TransferProgress p;
    p.device = m_device;
    p.deviceCount = m_deviceCount;
    p.host = host;
    p.step = step;
    p.file = file;
    m_events.progress(p);
}

QByteArray DeviceTransfer::listUrl(const THostInfo& device, const QString& segment, const QString& fileName) const
{
    return QStringLiteral("http://%1/%2/%3/file").arg(device.hostname, segment, fileName).toUtf8();
}

bool DeviceTransfer::DeviceLogin(const THostInfo& device)
{
    progress(TransferProgress::Step::Login, device.hostname);
    const QByteArray type = m_http.contentType();
    if (type.isEmpty() || type.toLower().startsWith("text/html"))
        m_http.setContentType("application/x-www-form-urlencoded");
    const HttpResponse r = m_http.postLogin(QStringLiteral("http://%1/login").arg(device.hostname).toUtf8(),
        DeviceFormat::LoginBody(device.username, device.password));
    if (r.completed && r.status == 200)
        return true;
    fail(r, QStringLiteral("Error: %1 - failed to login %2").arg(device.hostname, device.username));
    return false;
}

bool DeviceTransfer::CheckDeviceVersion(const THostInfo& device)
{
    progress(TransferProgress::Step::VersionCheck, device.hostname);
    const HttpResponse r
        = m_http.get(QStringLiteral("http://%1/live/status").arg(device.hostname).toUtf8(), kMaxStatusBytes);
    if (r.completed && r.status == 200
        && DeviceFormat::IsVersionAccepted(DeviceFormat::StatusVersion(r.body, r.contentType)))
        return true;
    fail(r, QStringLiteral("Error: %1 - KOVA software version incompatible, please update").arg(device.hostname));
    return false;
}

bool DeviceTransfer::downloadText(
    const THostInfo& device, const QString& segment, const QString& fileName, QString& text)
{
    progress(TransferProgress::Step::Download, device.hostname, fileName);
    HttpResponse r = m_http.get(listUrl(device, segment, fileName), m_maxListBytes);
    if (r.completed && r.status >= 200 && r.status < 300) {
        try {
            text = DeviceFormat::DecodeBody(r.body, r.contentType);
            return true;
        } catch (const std::bad_alloc&) {
            r = HttpResponse();
        }
        fail(r, QStringLiteral("Error: %1 - failed to get %2 (not enough memory)").arg(device.hostname, fileName));
        return false;
    }
    fail(r, QStringLiteral("Error: %1 - failed to get %2").arg(device.hostname, fileName));
    return false;
}

bool DeviceTransfer::DownloadList(
    const THostInfo& device, const QString& segment, QStringList& lines, const QString& fileName)
{
    QString text;
    if (!downloadText(device, segment, fileName, text))
        return false;
    lines = DeviceFormat::SplitLines(text);
    return true;
}

bool DeviceTransfer::UploadList(
    const THostInfo& device, const QString& segment, const QStringList& lines, const QString& fileName)
{
    progress(TransferProgress::Step::Upload, device.hostname, fileName);
    const QByteArray boundary = DeviceFormat::MultipartBoundary(QDateTime::currentDateTime());
    m_http.setContentType(DeviceFormat::MultipartContentType(boundary));
    HttpResponse r;
    {
        const QByteArray body = DeviceFormat::MultipartBody(boundary, fileName, lines);
        r = m_http.put(listUrl(device, segment, fileName), body);
    }
    m_http.setContentType(QByteArray());
    if (r.completed && r.status == 200)
        return true;
    fail(r, QStringLiteral("Error: %1 - failed to write %2").arg(device.hostname, fileName));
    return false;
}

bool DeviceTransfer::SendToDevice(const THostInfo& device, const DeviceListSnapshot& lists)
{
    if (!DeviceLogin(device) || !CheckDeviceVersion(device))
        return false;
    for (int page = 0; page < kDevicePageCount; ++page) {
        const QStringList lines = DeviceFormat::DeviceLines(page, lists[static_cast<size_t>(page)]);
        if (!UploadList(device, QLatin1String(kDeviceListSegment), lines,
                QLatin1String(DeviceListFiles[static_cast<size_t>(page)])))
            return false;
    }
    return true;
}

ReceiveResult DeviceTransfer::ReceiveFromDevice(const THostInfo& device)
{
    m_device = 1;
    m_deviceCount = 1;
    ReceiveResult result;
    if (DeviceLogin(device) && CheckDeviceVersion(device)) {
        for (int page = 0; page < kDevicePageCount && !cancelled(); ++page) {
            const QString file = QLatin1String(DeviceListFiles[static_cast<size_t>(page)]);
            QString text;
            if (!downloadText(device, QLatin1String(kDeviceListSegment), file, text))
                continue;
            try {
                // Entries straight from the text: a copy of every line would double the memory.
                result.lists[static_cast<size_t>(page)]
                    = DeviceFormat::ParseDeviceText(page, text, &result.cleaned[static_cast<size_t>(page)]);
            } catch (const std::bad_alloc&) {
                fail(HttpResponse(),
                    QStringLiteral("Error: %1 - failed to get %2 (not enough memory)").arg(device.hostname, file));
            }
        }
        result.ok = result.lists[kDevicePageCount - 1].has_value();
    }
    result.cancelled = cancelled();
    if (result.cancelled)
        result.ok = false;
    return result;
}

SendAllResult DeviceTransfer::SendToAll(const std::vector<THostInfo>& devices, const DeviceListSnapshot& lists)
{
    SendAllResult result;
    result.devices.reserve(devices.size());
    m_deviceCount = static_cast<int>(devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
        DeviceOutcome outcome;
        outcome.host = devices[i].hostname;
        if (!cancelled()) {
            m_device = static_cast<int>(i + 1);
            outcome.state
                = SendToDevice(devices[i], lists) ? DeviceOutcome::State::Succeeded : DeviceOutcome::State::Failed;
        }
        result.devices.push_back(std::move(outcome));
    }
    result.cancelled = cancelled();
    m_device = 1;
    m_deviceCount = 1;
    return result;
}

SendSummary ComposeSendSummary(const SendAllResult& result)
{
    QString failed;
    QString succeeded;
    QString notTried;
    int attempted = 0;
    for (const DeviceOutcome& d : result.devices) {
        const QString line = QLatin1String("+ ") + d.host + u'\r';
        switch (d.state) {
        case DeviceOutcome::State::Failed:
            ++attempted;
            failed += line;
            break;
        case DeviceOutcome::State::Succeeded:
            ++attempted;
            succeeded += line;
            break;
        case DeviceOutcome::State::NotTried: notTried += line; break;
        }
    }

    SendSummary summary;
    summary.show = attempted > 0;
    summary.isError = !failed.isEmpty();
    if (!failed.isEmpty())
        summary.text += QLatin1String("Failed to send to:") + QLatin1String("\r\r") + failed + QLatin1String("\r\r");
    if (!succeeded.isEmpty())
        summary.text += QLatin1String("All lists successfully sent to :") + QLatin1String("\r\r") + succeeded;
    if (result.cancelled) {
        if (!succeeded.isEmpty())
            summary.text += u'\r';
        summary.text += QLatin1String("Cancelled");
        if (!notTried.isEmpty())
            summary.text += QLatin1String(", not sent to:") + QLatin1String("\r\r") + notTried;
        else
            summary.text += u'\r';
    }
    return summary;
}
