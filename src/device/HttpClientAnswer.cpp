#include "device/HttpClient.h"

#include "process/LargeBlockAllocator.h"

#include <curl/curl.h>
#ifndef _WIN32
#include <sys/socket.h>
#endif

#include <algorithm>
#include <cerrno>
#include <new>

// libcurl's callbacks while a request runs, and what its answer and its failure say.

int HttpClient::onProgress(void* self, long long, long long downloaded, long long, long long uploaded)
{
    auto* client = static_cast<HttpClient*>(self);
    if (client->m_activity)
        client->m_activity->requestBytes(downloaded + uploaded);
    return client->abortRequested() ? 1 : 0;
}

size_t HttpClient::onWrite(char* data, size_t size, size_t count, void* target)
{
    auto* self = static_cast<HttpClient*>(target);
    HttpResponse* response = self->m_current.response;
    const qsizetype n = static_cast<qsizetype>(size * count);
    // Stop reading at once: an endless answer must not take the memory with it.
    if (self->m_current.maxBody >= 0 && response->body.size() + n > self->m_current.maxBody) {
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
    if (m_current.maxBody >= 0)
        limit = std::min<curl_off_t>(limit, m_current.maxBody);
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
        static_cast<HttpClient*>(self)->m_current.excess = true;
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
#ifdef _WIN32
    // Winsock has no peek without waiting; the count of bytes waiting says the same.
    u_long waiting = 0;
    return ioctlsocket(socket, FIONREAD, &waiting) == 0 && waiting > 0;
#else
    char byte = 0;
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
#endif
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
#ifdef _WIN32
        response.refused = osError == WSAECONNREFUSED;
#else
        response.refused = osError == ECONNREFUSED;
#endif
        break;
    }
    case CURLE_OPERATION_TIMEDOUT:
        // The same code for both limits: whether a connection stood tells them apart.
        response.error = m_current.connected ? HttpError::Stalled : HttpError::ConnectTimeout;
        response.limitSeconds = m_current.connected ? m_stallTimeout : m_connectTimeout;
        break;
    case CURLE_ABORTED_BY_CALLBACK: response.error = HttpError::Aborted; break;
    default: response.error = HttpError::Other; break;
    }
}
