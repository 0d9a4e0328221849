#include "device/HttpClient.h"

#include <curl/curl.h>

#include <mutex>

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

}  // namespace

HttpResponse HttpClient::get(const QByteArray& url, qint64 maxBody)
{
    HttpRequest request;
    request.url = url;
    request.maxBody = maxBody;
    return send(request);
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

HttpResponse HttpClient::send(const HttpRequest& request)
{
    const QByteArray& url = request.url;
    const bool sameHostOnly = request.mode == HttpMode::Login;
    if (!sameHostOnly && !isHttps(url) && m_tls.pinned.isEmpty())
        return performOnce(request, url, true);
    // Followed here, one hop at a time, so that no hop leaves the host the request was meant for,
    // none goes from https back to plain http, and each https peer is checked as it should be.
    QByteArray current = url;
    for (long hop = 0;; ++hop) {
        const TlsCheck tls = isHttps(current) && !m_tls.pinned.isEmpty() ? TlsCheck::Pinned : TlsCheck::Authority;
        HttpResponse r = performOnce(request, current, false, tls);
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

void HttpClient::setRequestOptions(
    const HttpRequest& request, const QByteArray& url, bool followRedirects, TlsCheck tls)
{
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
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBody >= 0 ? request.maxBody : 0));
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
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    const bool http10 = request.mode == HttpMode::Login;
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
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &HttpClient::onDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);

    switch (request.method) {
    case HttpRequest::Method::Get:
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        break;
    case HttpRequest::Method::Post:
    case HttpRequest::Method::Put:
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method == HttpRequest::Method::Put ? "PUT" : nullptr);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
        // Keep 301/302/303 answers from turning the request into a GET without its body.
        curl_easy_setopt(h, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
        break;
    }
}

HttpResponse HttpClient::performOnce(
    const HttpRequest& request, const QByteArray& url, bool followRedirects, TlsCheck tls)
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
    m_current.maxBody = request.maxBody;
    m_current.response = &response;
    m_current.connected = false;
    m_tls.check = tls;
    m_tls.stoppedAtPeer = false;
    m_tls.seen = TlsCertificate();
    m_current.excess = false;
    CURL* h = m_curl;
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &response);
    setRequestOptions(request, url, followRedirects, tls);
    QByteArray bundle;
    if (m_tls.caFile.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, nullptr);
    } else if (caBundle(bundle)) {
        curl_blob blob{bundle.data(), static_cast<size_t>(bundle.size()), CURL_BLOB_COPY};
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    } else {
        // An unreadable authority file fails every https request rather than being left out.
        curl_easy_setopt(h, CURLOPT_CAINFO, m_tls.caFile.constData());
    }
    // "Content-Type:" with no value keeps libcurl from adding its own to a body.
    HeaderList headers;
    if (request.mode != HttpMode::Plain)
        headers.add("Connection: keep-alive");
    headers.add(request.contentType.isEmpty() ? QByteArray("Content-Type:") : "Content-Type: " + request.contentType);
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
    const bool excess = result == CURLE_OK && (m_current.excess || excessPending());
    curl_multi_remove_handle(m_multi, h);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, nullptr);

    m_current.response = nullptr;
    if (m_tls.stoppedAtPeer && result == CURLE_ABORTED_BY_CALLBACK) {
        // Stopped by the certificate check, not by the operator.
        result = CURLE_PEER_FAILED_VERIFICATION;
        response.peerCertificate = m_tls.seen;
        response.certificateChanged = tls == TlsCheck::Pinned;
        if (response.certificateChanged)
            response.pinnedCertificate = m_tls.pinned;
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
