#pragma once
// Why a request to a camera failed: a stable code for scripts and logs, and words the operator
// can act on. The words follow the request's own message ("Error: <host> - failed to login admin").

#include "device/HttpClient.h"

#include <QString>

enum class FailureReason {
    None,
    Unresolvable,          // the host name does not resolve
    Unreachable,           // connection refused, no route, or no connection within the connect time-out
    LoginRefused,          // the login was answered 401 or 403
    HttpStatus,            // any other answer that is not accepted
    OldVersion,            // the software reports a version below the minimum
    NoVersion,             // the status answer holds no version
    Stalled,               // connected, then nothing moved for the stall time
    Cancelled,             // the operator pressed Cancel
    TooLarge,              // the answer passed the size allowed for it
    TimeLimit,             // the time allowed for the device (--max-time) ran out
    RedirectRefused,       // the login was redirected to another host
    NoMemory,              // the answer could not be held in memory
    Failed,                // anything else (connection reset, protocol error, too many redirects ...)
    BackupFailed,          // the camera's lists could not be kept before the send (download or write)
    CheckFailed,           // read back after the upload, the camera holds another list than was sent
    UntrustedCertificate,  // https: the certificate is signed by no trusted authority and not trusted
    CertificateChanged,    // https: the camera shows another certificate than the one trusted for it
    BadAnswer,             // an answer that cannot be the whole file (encoded, longer than announced)
    NoPassword,            // the device's password is kept in the system keyring, which did not give it
    TooManyEntries,        // a list holds more entries than the device's largest list: nothing was sent
};

// "unresolvable", "unreachable", "login-refused", "http-status", "old-version", "no-version",
// "stalled", "cancelled", "too-large", "time-limit", "redirect-refused", "no-memory", "failed",
// "backup-failed", "check-failed", "untrusted-certificate", "certificate-changed", "bad-answer",
// "no-password", "too-many-entries";
// empty for None. These never change: scripts rely on them.
QString ReasonCode(FailureReason reason);

struct DeviceFailure {
    FailureReason reason = FailureReason::None;
    QString step;        // the request's message after "Error: <host> - ", e.g. "failed to write white.txt"
    QString reasonText;  // e.g. "the camera answered HTTP 500"
    QString message;     // the whole error text: the request's message, ": " and the reason text
    // untrusted-certificate, certificate-changed: what the camera showed, to be trusted or not.
    TlsCertificate certificate;

    bool failed() const { return reason != FailureReason::None; }
    QString code() const { return ReasonCode(reason); }
    // What a summary or log line says after the host: step, ": " and the reason text.
    QString detail() const;
};

// A device not started because the operator pressed Cancel first.
DeviceFailure CancelledBefore(const QString& step);

// The reason of a request that did not succeed: its transport error, else its status. A 401 or
// 403 answer to the login means the credentials were refused.
FailureReason ResponseReason(const HttpResponse& response, bool login);
// The words for a reason; version is what the camera reported (old-version only).
QString ReasonText(FailureReason reason, const HttpResponse& response, const QString& version = {});
