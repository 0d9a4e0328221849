#pragma once
// The one HTTP client of the program: owns a libcurl easy handle with its cookie store, its open
// connections and the request state that carries over from one request to the next.

#include <QByteArray>

#include <QString>

#include <atomic>
#include <chrono>
#include <optional>

typedef void CURL;
typedef void CURLM;

// Why a request ended without an answer; the operator is told in words (see FailureReason.h).
enum class HttpError {
    None,
    Resolve,         // the host name could not be resolved
    Refused,         // the connection was refused or no route leads there
    ConnectTimeout,  // no connection within the connect time-out
    Stalled,         // connected, then nothing moved for the stall time
    Aborted,         // ended by the abort flag
    Other,
};

struct HttpResponse {
    // Final status after redirects; 0 when no status line arrived.
    long status = 0;
    // True when the transfer ended without any error (connection, time-out, protocol, redirects).
    bool completed = false;
    // True when the request was ended by the abort flag.
    bool aborted = false;
    QByteArray contentType;
    QByteArray body;
    QByteArray errorText;  // libcurl's text, for logs only; the operator never sees it
    // Why the client itself ended the request (each also leaves completed false):
    bool tooLarge = false;       // the answer's body passed the request's size limit
    bool timedOut = false;       // the deadline set on the client passed
    QByteArray refusedRedirect;  // a login redirect to another host, not followed
    // The answer cannot be what the camera meant to send whole (a Content-Encoding not asked for,
    // more bytes than its announced length): what is wrong with it, in words. Its body is dropped.
    QString badAnswer;
    QByteArray location;         // internal: where a redirect not followed by libcurl leads
    QByteArray contentEncoding;  // internal: the last answer's Content-Encoding, if any

    // The operator's words for the above; empty when none applies.
    QString limitReason() const;
    HttpError error = HttpError::None;
    // For Refused: the connection was refused (rather than no route to the host).
    bool refused = false;
    // The limit that ended a ConnectTimeout or Stalled request, in seconds.
    long limitSeconds = 0;
};

class HttpClient
{
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The content type the client sends with every request once set (also with bodiless ones).
    const QByteArray& contentType() const { return m_contentType; }
    void setContentType(const QByteArray& type) { m_contentType = type; }

    // A PEM file of the certificate authorities that https peers must chain to, in place of the
    // system's bundle (a private authority of an installation, or a test's). Empty: the system's.
    // Peer and host name are checked either way. Set before the first request.
    void setCaFile(const QByteArray& path) { m_caFile = path; }

    // Requests under way end as soon as the flag reads true. The flag must outlive the requests.
    void setAbortFlag(const std::atomic_bool* flag) { m_abort = flag; }
    bool abortRequested() const { return m_abort && m_abort->load(); }

    // No size limit on an answer's body.
    static constexpr qint64 kNoBodyLimit = -1;

    // After the deadline every request ends at once as timed out; nullopt: no deadline.
    void setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline)
    {
        m_deadline = deadline;
        m_deadlinePassed = false;
    }

    // maxBody: the largest body accepted; a larger one ends the request at once (tooLarge).
    HttpResponse get(const QByteArray& url, qint64 maxBody = kNoBodyLimit);
    HttpResponse put(const QByteArray& url, const QByteArray& body);
    // The login: HTTP/1.0 on a fresh connection. From the first one on every request asks for
    // keep-alive. Its redirects are followed only to the same host (to https too): the form holds
    // the password.
    HttpResponse postLogin(const QByteArray& url, const QByteArray& body);

    // Time-outs in seconds; tests shorten them so a silent port is given up on quickly.
    void setConnectTimeout(long seconds) { m_connectTimeout = seconds; }
    long connectTimeout() const { return m_connectTimeout; }
    void setStallTimeout(long seconds) { m_stallTimeout = seconds; }
    long stallTimeout() const { return m_stallTimeout; }

    // The cookies held, one line each in libcurl's Netscape form (for tests and diagnostics).
    QByteArray cookieDump() const;

private:
    enum class Method { Get, Post, Put };
    HttpResponse perform(
        Method method, const QByteArray& url, const QByteArray* body, bool http10, qint64 maxBody, bool sameHostOnly);
    HttpResponse performOnce(Method method, const QByteArray& url, const QByteArray* body, bool http10, qint64 maxBody,
        bool followRedirects);
    static int onProgress(void* self, long long, long long, long long, long long);
    static size_t onWrite(char* data, size_t size, size_t count, void* target);
    void reserveBody(HttpResponse& response) const;
    static size_t onHeader(char* data, size_t size, size_t count, void* target);
    static int onConnected(void* self, char*, char*, int, int);
    static int onDebug(CURL*, int type, char* data, size_t size, void* self);
    // Bytes of the answer that arrived past its announced length (still unread on the connection).
    bool excessPending() const;
    void classifyError(HttpResponse& response, int code) const;

    CURL* m_curl = nullptr;
    CURLM* m_multi = nullptr;
    QByteArray m_contentType;
    QByteArray m_caFile;
    bool m_keepAlive = false;
    const std::atomic_bool* m_abort = nullptr;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    // Set once a request ran into the deadline: libcurl's clock may end it a moment before ours,
    // and the next request must still fail at once.
    bool m_deadlinePassed = false;
    qint64 m_maxBody = kNoBodyLimit;  // of the request under way
    HttpResponse* m_response = nullptr;
    long m_connectTimeout = 10;
    long m_stallTimeout = 30;
    // Set once the request under way has a connection: a time-out then means a stall.
    bool m_connected = false;
    // Set when libcurl found bytes past the announced length of the answer under way.
    bool m_excess = false;
};
