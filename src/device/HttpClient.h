#pragma once
// The one HTTP client of the program: owns a libcurl easy handle with its cookie store, its open
// connections and the request state that carries over from one request to the next.

#include <QByteArray>

#include <atomic>

typedef void CURL;
typedef void CURLM;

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

    HttpResponse get(const QByteArray& url);
    HttpResponse put(const QByteArray& url, const QByteArray& body);
    // The login: HTTP/1.0 on a fresh connection. From the first one on every request asks for
    // keep-alive.
    HttpResponse postLogin(const QByteArray& url, const QByteArray& body);

    // The cookies held, one line each in libcurl's Netscape form (for tests and diagnostics).
    QByteArray cookieDump() const;

private:
    enum class Method { Get, Post, Put };
    HttpResponse perform(Method method, const QByteArray& url, const QByteArray* body, bool http10);
    static int onProgress(void* self, long long, long long, long long, long long);
    static size_t onWrite(char* data, size_t size, size_t count, void* target);
    static size_t onHeader(char* data, size_t size, size_t count, void* target);

    CURL* m_curl = nullptr;
    CURLM* m_multi = nullptr;
    QByteArray m_contentType;
    QByteArray m_caFile;
    bool m_keepAlive = false;
    const std::atomic_bool* m_abort = nullptr;
};
