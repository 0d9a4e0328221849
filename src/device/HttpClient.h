#pragma once
// The one HTTP client of the program: owns a libcurl easy handle with its cookie store and its open
// connections. Each request states its own method, content type and mode; nothing else of one
// request carries over to the next.

#include "device/DataActivity.h"

#include <QByteArray>

#include <QString>

#include <atomic>
#include <chrono>
#include <optional>

typedef void CURL;
typedef void CURLM;

// A peer's certificate as shown to the operator before it is trusted.
struct TlsCertificate {
    QString subject;
    QString issuer;
    QString notBefore;
    QString notAfter;
    // SHA-256 of the certificate's DER bytes, upper-case hex pairs joined by ':'; empty when
    // none was seen.
    QString sha256;
    bool isNull() const { return sha256.isEmpty(); }
};

// A SHA-256 fingerprint as typed (hex digits, ':' or blanks between them, any letter case) in the
// form the client compares and shows; empty when it is not 32 bytes of hex.
QString NormalizeFingerprint(const QString& text);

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
    bool tooLarge = false;          // the answer's body passed the request's size limit
    bool timedOut = false;          // the deadline set on the client passed
    QByteArray refusedRedirect;     // a login redirect to another host, not followed
    bool refusedDowngrade = false;  // with refusedRedirect: from https to plain http, never followed
    // https: the peer's certificate is signed by no authority trusted here (or not for the name
    // it was reached by) and none is pinned; nothing was sent to it.
    bool untrustedCertificate = false;
    // https with a pinned certificate: the peer showed another one; nothing was sent to it.
    bool certificateChanged = false;
    TlsCertificate peerCertificate;  // the certificate shown, for both of the above
    QString pinnedCertificate;       // for certificateChanged: the fingerprint that was expected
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

// How a request goes out.
enum class HttpMode {
    Plain,    // HTTP/1.1, no connection header (a request outside a camera session)
    Session,  // HTTP/1.1 asking for keep-alive: every camera request after the login
    // The login: HTTP/1.0 asking for keep-alive on a fresh connection that is not reused (the
    // camera may close it after any answer without saying so); its redirects are followed only to
    // the same host (to https too, never from https to http): the form holds the password.
    Login,
};

// One request, everything that shapes its bytes on the wire.
struct HttpRequest {
    enum class Method { Get, Post, Put };
    // No size limit on an answer's body.
    static constexpr qint64 kNoBodyLimit = -1;

    Method method = Method::Get;
    QByteArray url;
    QByteArray body;  // Post and Put
    // The Content-Type header; empty: none at all (libcurl adds none of its own to a body either).
    QByteArray contentType;
    HttpMode mode = HttpMode::Plain;
    // The largest body accepted; a larger one ends the request at once (tooLarge).
    qint64 maxBody = kNoBodyLimit;
};

class HttpClient
{
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A PEM file of certificate authorities that https peers may chain to in addition to the
    // system's (a private authority of an installation, or a test's). Empty: the system's only.
    // Peer and host name are checked either way.
    void setCaFile(const QByteArray& path)
    {
        if (path != m_tls.caFile)
            m_tls.caBundle.clear();
        m_tls.caFile = path;
    }
    // The SHA-256 fingerprint (NormalizeFingerprint's form) of the one certificate https peers
    // must show from now on, whoever signed it and whatever name it carries; it is compared before
    // any request goes out. Empty: peers must chain to a trusted authority.
    void setPinnedCertificate(const QString& sha256) { m_tls.pinned = sha256; }

    // Requests under way end as soon as the flag reads true. The flag must outlive the requests.
    void setAbortFlag(const std::atomic_bool* flag) { m_abort = flag; }
    bool abortRequested() const { return m_abort && m_abort->load(); }
    // Where the bytes moved by the requests are counted (the progress box's stall display); the
    // counter must outlive the requests. nullptr: not counted.
    void setActivity(DataActivity* activity) { m_activity = activity; }

    static constexpr qint64 kNoBodyLimit = HttpRequest::kNoBodyLimit;

    // After the deadline every request ends at once as timed out; nullopt: no deadline.
    void setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline)
    {
        m_deadline = deadline;
        m_deadlinePassed = false;
    }

    // No request is redirected from https to plain http (refusedDowngrade).
    HttpResponse send(const HttpRequest& request);
    // A Plain GET without a content type.
    HttpResponse get(const QByteArray& url, qint64 maxBody = kNoBodyLimit);

    // Time-outs in seconds; tests shorten them so a silent port is given up on quickly.
    void setConnectTimeout(long seconds) { m_connectTimeout = seconds; }
    long connectTimeout() const { return m_connectTimeout; }
    void setStallTimeout(long seconds) { m_stallTimeout = seconds; }
    long stallTimeout() const { return m_stallTimeout; }

    // Makes the TLS handshake with an https URL's peer and returns what it showed in
    // peerCertificate, without asking whether anyone vouches for it; no request goes out.
    HttpResponse lookAtCertificate(const QByteArray& url);
    // The certificate the last https peer showed on a new connection; null before any.
    const TlsCertificate& lastPeerCertificate() const { return m_tls.lastPeer; }

    // The cookies held, one line each in libcurl's Netscape form (for tests and diagnostics).
    QByteArray cookieDump() const;

private:
    // How the request under way treats an https peer: chained to a trusted authority, the
    // pinned certificate exactly, or only looked at (the request never goes out).
    enum class TlsCheck { Authority, Pinned, Look };

    // The request to url (the request's own or a hop of its redirects).
    HttpResponse performOnce(
        const HttpRequest& request, const QByteArray& url, bool followRedirects, TlsCheck tls = TlsCheck::Authority);
    void setRequestOptions(const HttpRequest& request, const QByteArray& url, bool followRedirects, TlsCheck tls);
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
    const std::atomic_bool* m_abort = nullptr;
    DataActivity* m_activity = nullptr;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    // Set once a request ran into the deadline: libcurl's clock may end it a moment before ours,
    // and the next request must still fail at once.
    bool m_deadlinePassed = false;
    long m_connectTimeout = 10;
    long m_stallTimeout = 30;

    // The request under way, as the callbacks see it.
    struct Current {
        qint64 maxBody = kNoBodyLimit;
        HttpResponse* response = nullptr;
        // Set once the request has a connection: a time-out then means a stall.
        bool connected = false;
        // Set when libcurl found bytes past the announced length of the answer.
        bool excess = false;
    };
    Current m_current;

    // Whom https peers are trusted by, and what the last ones showed.
    struct Trust {
        QByteArray caFile;
        TlsCheck check = TlsCheck::Authority;
        QString pinned;
        QByteArray caBundle;  // the system's authorities and caFile's, once read
        TlsCertificate seen;  // the certificate the peer showed (Pinned, Look)
        TlsCertificate lastPeer;
        bool stoppedAtPeer = false;  // the request was stopped before it went out (Pinned, Look)
    };
    Trust m_tls;

    bool caBundle(QByteArray& bundle);
    void lookAtPeer(HttpResponse& response, const QByteArray& url);
};
