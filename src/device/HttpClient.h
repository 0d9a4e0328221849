#pragma once
// The one HTTP client of the program: owns a libcurl easy handle with its cookie store, its open
// connections and the request state that carries over from one request to the next.

#include <QByteArray>

#include <atomic>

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

    // Requests under way end as soon as the flag reads true. The flag must outlive the requests.
    void setAbortFlag(const std::atomic_bool* flag) { m_abort = flag; }
    bool abortRequested() const { return m_abort && m_abort->load(); }

    HttpResponse get(const QByteArray& url);
    HttpResponse put(const QByteArray& url, const QByteArray& body);
    // The login: HTTP/1.0 on a fresh connection. From the first one on every request asks for
    // keep-alive.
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
    HttpResponse perform(Method method, const QByteArray& url, const QByteArray* body, bool http10);
    static int onProgress(void* self, long long, long long, long long, long long);
    static size_t onWrite(char* data, size_t size, size_t count, void* target);
    static size_t onHeader(char* data, size_t size, size_t count, void* target);
    static int onConnected(void* self, char*, char*, int, int);
    void classifyError(HttpResponse& response, int code) const;

    CURL* m_curl = nullptr;
    CURLM* m_multi = nullptr;
    QByteArray m_contentType;
    bool m_keepAlive = false;
    const std::atomic_bool* m_abort = nullptr;
    long m_connectTimeout = 10;
    long m_stallTimeout = 30;
    // Set once the request under way has a connection: a time-out then means a stall.
    bool m_connected = false;
};
