#include "device/HttpClient.h"

#include "process/LargeBlockAllocator.h"

#include <QCryptographicHash>
#include <QFile>

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <new>

namespace {

constexpr long kMaxRedirects = 14;
// How long one wait for the socket lasts before the abort flag is looked at again.
constexpr int kPollMilliseconds = 50;

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct HeaderList {
    curl_slist* list = nullptr;
    void add(const QByteArray& line) { list = curl_slist_append(list, line.constData()); }
    ~HeaderList() { curl_slist_free_all(list); }
};

}  // namespace

HttpClient::HttpClient()
{
    globalInit();
    m_curl = curl_easy_init();
    m_multi = curl_multi_init();
    // Connections live in the multi handle's cache, cookies on the easy handle: both last as long
    // as the client.
    curl_easy_setopt(m_curl, CURLOPT_COOKIEFILE, "");
}

HttpClient::~HttpClient()
{
    curl_multi_cleanup(m_multi);
    curl_easy_cleanup(m_curl);
}

QString HttpResponse::limitReason() const
{
    if (tooLarge)
        return QStringLiteral("the answer is larger than allowed");
    if (timedOut)
        return QStringLiteral("the time allowed for the device ran out");
    if (refusedDowngrade)
        return QStringLiteral("the camera redirected from https to plain http (%1), which is not followed")
            .arg(QString::fromUtf8(refusedRedirect));
    if (!refusedRedirect.isEmpty())
        return QStringLiteral("the login was redirected to another host (%1), which is not followed")
            .arg(QString::fromUtf8(refusedRedirect));
    return {};
}

namespace {

// The host of an absolute URL in lower case, and its scheme; false when it does not parse.
bool urlHost(const QByteArray& url, QByteArray& host, QByteArray& scheme)
{
    CURLU* u = curl_url();
    bool ok = curl_url_set(u, CURLUPART_URL, url.constData(), 0) == CURLUE_OK;
    char* part = nullptr;
    if (ok && curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = QByteArray(part).toLower();
        curl_free(part);
    } else {
        ok = false;
    }
    if (ok && curl_url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
        scheme = QByteArray(part).toLower();
        curl_free(part);
    } else {
        ok = false;
    }
    curl_url_cleanup(u);
    return ok;
}

bool isHttps(const QByteArray& url)
{
    QByteArray host, scheme;
    return urlHost(url, host, scheme) && scheme == "https";
}

bool sameHost(const QByteArray& from, const QByteArray& to)
{
    QByteArray fromHost, fromScheme, toHost, toScheme;
    return urlHost(from, fromHost, fromScheme) && urlHost(to, toHost, toScheme) && fromHost == toHost
        && (toScheme == "http" || toScheme == "https");
}

// The leaf of a chain libcurl collected: its fields and the fingerprint of its DER bytes.
TlsCertificate leafCertificate(const curl_certinfo* info)
{
    TlsCertificate cert;
    if (!info || info->num_of_certs < 1)
        return cert;
    for (const curl_slist* field = info->certinfo[0]; field; field = field->next) {
        const QByteArray text(field->data);
        const qsizetype colon = text.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = text.left(colon);
        const QByteArray value = text.mid(colon + 1);
        if (key == "Subject")
            cert.subject = QString::fromUtf8(value).trimmed();
        else if (key == "Issuer")
            cert.issuer = QString::fromUtf8(value).trimmed();
        else if (key == "Start date")
            cert.notBefore = QString::fromUtf8(value).trimmed();
        else if (key == "Expire date")
            cert.notAfter = QString::fromUtf8(value).trimmed();
        else if (key == "Cert") {
            const qsizetype begin = value.indexOf("-----BEGIN CERTIFICATE-----");
            const qsizetype end = value.indexOf("-----END CERTIFICATE-----");
            if (begin < 0 || end < begin)
                continue;
            const qsizetype from = begin + qsizetype(sizeof("-----BEGIN CERTIFICATE-----") - 1);
            const QByteArray der = QByteArray::fromBase64(value.mid(from, end - from));
            if (!der.isEmpty())
                cert.sha256 = QString::fromLatin1(
                    QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex(':').toUpper());
        }
    }
    return cert;
}

}  // namespace

QString NormalizeFingerprint(const QString& text)
{
    QByteArray hex;
    for (const QChar c : text) {
        if (c == u':' || c.isSpace())
            continue;
        const char16_t u = c.toUpper().unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F')))
            return {};
        hex.append(static_cast<char>(u));
    }
    if (hex.size() != 64)
        return {};
    return QString::fromLatin1(QByteArray::fromHex(hex).toHex(':').toUpper());
}

bool HttpClient::caBundle(QByteArray& bundle)
{
    if (m_caBundle.isEmpty()) {
        QFile own(QFile::decodeName(m_caFile));
        if (!own.open(QIODevice::ReadOnly))
            return false;
        // The system's authorities stay trusted: the private ones are added to them.
        QByteArray system;
        char* path = nullptr;
        if (curl_easy_getinfo(m_curl, CURLINFO_CAINFO, &path) == CURLE_OK && path) {
            QFile systemFile(QFile::decodeName(path));
            if (systemFile.open(QIODevice::ReadOnly))
                system = systemFile.readAll();
        }
        m_caBundle = system + "\n" + own.readAll() + "\n";
    }
    bundle = m_caBundle;
    return true;
}

void HttpClient::lookAtPeer(HttpResponse& response, const QByteArray& url)
{
    // The handshake is made again without the authority check, only to show the operator what
    // the peer presents; the request itself never goes out on that connection.
    const HttpResponse look = lookAtCertificate(url);
    response.untrustedCertificate = true;
    response.peerCertificate = look.peerCertificate;
}

HttpResponse HttpClient::lookAtCertificate(const QByteArray& url)
{
    return performOnce(Method::Get, url, nullptr, false, kNoBodyLimit, false, TlsCheck::Look);
}

HttpResponse HttpClient::get(const QByteArray& url, qint64 maxBody)
{
    return perform(Method::Get, url, nullptr, false, maxBody, false);
}

HttpResponse HttpClient::put(const QByteArray& url, const QByteArray& body)
{
    return perform(Method::Put, url, &body, false, kNoBodyLimit, false);
}

HttpResponse HttpClient::postLogin(const QByteArray& url, const QByteArray& body)
{
    // An HTTP/1.0 request would close the connection after the answer unless it asks otherwise.
    m_keepAlive = true;
    return perform(Method::Post, url, &body, true, kNoBodyLimit, true);
}

QByteArray HttpClient::cookieDump() const
{
    QByteArray out;
    curl_slist* cookies = nullptr;
    if (curl_easy_getinfo(m_curl, CURLINFO_COOKIELIST, &cookies) == CURLE_OK) {
        for (curl_slist* c = cookies; c; c = c->next)
            out.append(c->data).append('\n');
        curl_slist_free_all(cookies);
    }
    return out;
}

int HttpClient::onProgress(void* self, long long, long long, long long, long long)
{
    return static_cast<HttpClient*>(self)->abortRequested() ? 1 : 0;
}

int HttpClient::onConnected(void* self, char*, char*, int, int)
{
    auto* client = static_cast<HttpClient*>(self);
    client->m_connected = true;
    // The handshake is done and nothing of the request has gone out: the peer's certificate
    // decides whether it ever does.
    curl_certinfo* info = nullptr;
    curl_easy_getinfo(client->m_curl, CURLINFO_CERTINFO, &info);
    client->m_seen = leafCertificate(info);
    if (!client->m_seen.isNull())
        client->m_lastPeer = client->m_seen;
    if (client->m_tlsCheck == TlsCheck::Authority)
        return CURL_PREREQFUNC_OK;
    if (client->m_tlsCheck == TlsCheck::Pinned && !client->m_seen.isNull() && client->m_seen.sha256 == client->m_pinned)
        return CURL_PREREQFUNC_OK;
    client->m_stoppedAtPeer = true;
    return CURL_PREREQFUNC_ABORT;
}

size_t HttpClient::onWrite(char* data, size_t size, size_t count, void* target)
{
    auto* self = static_cast<HttpClient*>(target);
    HttpResponse* response = self->m_response;
    const qsizetype n = static_cast<qsizetype>(size * count);
    // Stop reading at once: an endless answer must not take the memory with it.
    if (self->m_maxBody >= 0 && response->body.size() + n > self->m_maxBody) {
        response->tooLarge = true;
        return 0;
    }
    if (response->body.isEmpty())
        self->reserveBody(*response);
    response->body.append(data, n);
    return size * count;
}

void HttpClient::reserveBody(HttpResponse& response) const
{
    // The announced length, when there is one, spares copying a large list as it grows; only a
    // hint, and never more than a list may be, so a false length cannot claim much memory.
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length <= 0)
        return;
    constexpr curl_off_t kMostReserved = 256 * 1024 * 1024;
    curl_off_t limit = kMostReserved;
    if (m_maxBody >= 0)
        limit = std::min<curl_off_t>(limit, m_maxBody);
    try {
        const auto bytes = static_cast<qsizetype>(std::min(length, limit));
        response.body.reserve(bytes);
        OfferHugePages(response.body.data(), static_cast<std::size_t>(bytes));
    } catch (const std::bad_alloc&) {
        // Read as it comes instead.
    }
}

size_t HttpClient::onHeader(char* data, size_t size, size_t count, void* target)
{
    // A new status line starts another answer (after a redirect): only the last one's body counts.
    auto* response = static_cast<HttpResponse*>(target);
    const size_t n = size * count;
    if (n >= 5 && qstrncmp(data, "HTTP/", 5) == 0) {
        response->body.clear();
        response->contentEncoding.clear();
    }
    constexpr char kEncoding[] = "content-encoding:";
    constexpr size_t kEncodingLength = sizeof(kEncoding) - 1;
    if (n > kEncodingLength && qstrnicmp(data, kEncoding, kEncodingLength) == 0)
        response->contentEncoding
            = QByteArray(data + kEncodingLength, static_cast<qsizetype>(n - kEncodingLength)).trimmed().toLower();
    return n;
}

int HttpClient::onDebug(CURL*, int type, char* data, size_t size, void* self)
{
    // libcurl reads no further than the announced length, but bytes past it that came in the same
    // read are only mentioned in its log.
    constexpr char kExcess[] = "Excess found";
    if (type == CURLINFO_TEXT && size >= sizeof(kExcess) - 1 && qstrncmp(data, kExcess, sizeof(kExcess) - 1) == 0)
        static_cast<HttpClient*>(self)->m_excess = true;
    return 0;
}

bool HttpClient::excessPending() const
{
    // Bytes past the announced length that libcurl did not read wait on the connection it keeps
    // for the next request. Only plain http: on https the socket carries records, not the body.
    char* scheme = nullptr;
    if (curl_easy_getinfo(m_curl, CURLINFO_SCHEME, &scheme) != CURLE_OK || !scheme || qstricmp(scheme, "http") != 0)
        return false;
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
        return false;
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(m_curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
        return false;
    char byte = 0;
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

void HttpClient::classifyError(HttpResponse& response, int code) const
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: response.error = HttpError::Resolve; break;
    case CURLE_COULDNT_CONNECT: {
        response.error = HttpError::Refused;
        long osError = 0;
        curl_easy_getinfo(m_curl, CURLINFO_OS_ERRNO, &osError);
        response.refused = osError == ECONNREFUSED;
        break;
    }
    case CURLE_OPERATION_TIMEDOUT:
        // The same code for both limits: whether a connection stood tells them apart.
        response.error = m_connected ? HttpError::Stalled : HttpError::ConnectTimeout;
        response.limitSeconds = m_connected ? m_stallTimeout : m_connectTimeout;
        break;
    case CURLE_ABORTED_BY_CALLBACK: response.error = HttpError::Aborted; break;
    default: response.error = HttpError::Other; break;
    }
}

HttpResponse HttpClient::perform(
    Method method, const QByteArray& url, const QByteArray* body, bool http10, qint64 maxBody, bool sameHostOnly)
{
    const bool secure = isHttps(url);
    if (!sameHostOnly && !secure && m_pinned.isEmpty())
        return performOnce(method, url, body, http10, maxBody, true);
    // Followed here, one hop at a time, so that no hop leaves the host the request was meant for,
    // none goes from https back to plain http, and each https peer is checked as it should be.
    QByteArray current = url;
    for (long hop = 0;; ++hop) {
        const TlsCheck tls = isHttps(current) && !m_pinned.isEmpty() ? TlsCheck::Pinned : TlsCheck::Authority;
        HttpResponse r = performOnce(method, current, body, http10, maxBody, false, tls);
        if (!r.completed || r.status < 300 || r.status > 399 || r.location.isEmpty())
            return r;
        if (isHttps(current) && !isHttps(r.location)) {
            r.completed = false;
            r.refusedRedirect = r.location;
            r.refusedDowngrade = true;
            r.body.clear();
            return r;
        }
        if (sameHostOnly && !sameHost(url, r.location)) {
            r.completed = false;
            r.refusedRedirect = r.location;
            r.body.clear();
            return r;
        }
        if (hop >= kMaxRedirects) {
            r.completed = false;
            r.errorText = "too many redirects";
            r.body.clear();
            return r;
        }
        current = r.location;
    }
}

HttpResponse HttpClient::performOnce(Method method, const QByteArray& url, const QByteArray* body, bool http10,
    qint64 maxBody, bool followRedirects, TlsCheck tls)
{
    HttpResponse response;
    if (abortRequested()) {
        response.aborted = true;
        response.error = HttpError::Aborted;
        return response;
    }
    long timeoutMs = 0;
    if (m_deadline) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(*m_deadline - std::chrono::steady_clock::now());
        if (m_deadlinePassed || left.count() <= 0) {
            m_deadlinePassed = true;
            response.timedOut = true;
            response.errorText = "deadline passed";
            return response;
        }
        timeoutMs = static_cast<long>(left.count());
    }
    m_maxBody = maxBody;
    m_response = &response;

    CURL* h = m_curl;
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(h, CURLOPT_AUTOREFERER, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    // A request that moves no byte for the stall time has stalled; there is no limit on the whole
    // request.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, m_connectTimeout);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, m_stallTimeout);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBody >= 0 ? maxBody : 0));
    m_connected = false;
    m_tlsCheck = tls;
    m_stoppedAtPeer = false;
    m_seen = TlsCertificate();
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &HttpClient::onConnected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    const bool atPeer = tls != TlsCheck::Authority;
    // Either a trusted authority vouches for the peer and the name it was reached by, or the
    // request waits in onConnected until the certificate itself has been compared: the check is
    // never simply switched off. Each such request makes its own handshake (no reused connection
    // or session), so every one of them is compared.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, atPeer ? 0L : 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, atPeer ? 0L : 2L);
    curl_easy_setopt(h, CURLOPT_CERTINFO, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, atPeer ? 0L : 1L);
    QByteArray bundle;
    if (m_caFile.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, nullptr);
    } else if (caBundle(bundle)) {
        curl_blob blob{bundle.data(), static_cast<size_t>(bundle.size()), CURL_BLOB_COPY};
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    } else {
        // An unreadable authority file fails every https request rather than being left out.
        curl_easy_setopt(h, CURLOPT_CAINFO, m_caFile.constData());
    }
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, http10 || atPeer ? 1L : 0L);
    // An HTTP/1.0 connection may be closed by the device after any answer without saying so;
    // the login (and each of its redirects) therefore never reuses one.
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, http10 || atPeer ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &HttpClient::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpClient::onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &HttpClient::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &response);
    m_excess = false;
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &HttpClient::onDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);

    switch (method) {
    case Method::Get:
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        break;
    case Method::Post:
    case Method::Put:
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method == Method::Put ? "PUT" : nullptr);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->constData());
        // Keep 301/302/303 answers from turning the request into a GET without its body.
        curl_easy_setopt(h, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
        break;
    }

    HeaderList headers;
    if (m_keepAlive)
        headers.add("Connection: keep-alive");
    // "Content-Type:" with no value keeps libcurl from adding its own to a body.
    headers.add(m_contentType.isEmpty() ? QByteArray("Content-Type:") : "Content-Type: " + m_contentType);
    headers.add("Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    headers.add("Accept-Encoding: identity");
    headers.add("Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);

    CURLcode result = CURLE_OK;
    curl_multi_add_handle(m_multi, h);
    for (;;) {
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(m_multi, &left))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == h)
                    result = msg->data.result;
            break;
        }
        if (abortRequested()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(m_multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
    const bool excess = result == CURLE_OK && (m_excess || excessPending());
    curl_multi_remove_handle(m_multi, h);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, nullptr);

    m_response = nullptr;
    if (m_stoppedAtPeer && result == CURLE_ABORTED_BY_CALLBACK) {
        // Stopped by the certificate check, not by the operator.
        result = CURLE_PEER_FAILED_VERIFICATION;
        response.peerCertificate = m_seen;
        response.certificateChanged = tls == TlsCheck::Pinned;
        if (response.certificateChanged)
            response.pinnedCertificate = m_pinned;
    }
    response.aborted = result == CURLE_ABORTED_BY_CALLBACK;
    response.completed = result == CURLE_OK;
    if (result == CURLE_FILESIZE_EXCEEDED)
        response.tooLarge = true;
    // libcurl's clock may end the request a moment before ours reaches the deadline, more so on a
    // busy machine.
    if (result == CURLE_OPERATION_TIMEDOUT && m_deadline
        && std::chrono::steady_clock::now() + std::chrono::milliseconds(1000) >= *m_deadline) {
        response.timedOut = true;
        m_deadlinePassed = true;
    }
    if (response.completed) {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        response.status = status;
        char* type = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            response.contentType = type;
        char* location = nullptr;
        if (!followRedirects && curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
            response.location = location;
        // Accept-Encoding asked for the bytes as they are; anything else would be taken as the list.
        if (!response.contentEncoding.isEmpty() && response.contentEncoding != "identity")
            response.badAnswer = QStringLiteral("it came encoded as %1, which was not asked for")
                                     .arg(QString::fromLatin1(response.contentEncoding.left(40)));
        else if (excess)
            response.badAnswer = QStringLiteral("it carried more bytes than its announced length");
        if (!response.badAnswer.isEmpty()) {
            response.completed = false;
            response.body.clear();
            response.errorText = "answer refused: " + response.badAnswer.toUtf8();
            // The rest of such an answer may still wait on the connection and would be read as the
            // next answer: every kept connection is closed (the cookies stay with the client).
            curl_multi_cleanup(m_multi);
            m_multi = curl_multi_init();
        }
    } else {
        response.errorText = curl_easy_strerror(result);
        response.body.clear();
        classifyError(response, result);
        if (result == CURLE_PEER_FAILED_VERIFICATION && tls == TlsCheck::Authority && !abortRequested()) {
            char* where = nullptr;
            QByteArray effective = url;
            if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &where) == CURLE_OK && where)
                effective = where;
            lookAtPeer(response, effective);
        }
    }
    return response;
}
