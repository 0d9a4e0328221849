/*
 * Turns a failed camera request into a FailureReason, a stable code and the words an operator
 * reads. ResponseReason derives the reason from an HttpResponse. ReasonText and printable then
 * word it, and ReasonCode gives the code that scripts match. DeviceFailure::detail and
 * CancelledBefore assemble the pieces a summary or log line shows.
 */
#include "device/FailureReason.h"

#include "device/DeviceFormat.h"

namespace {

// A version comes from the camera: only a short printable piece of it goes into messages.
QString printable(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        // Only 32 characters are kept before "..." is added. The check runs before each append, so
        // a 32-character version comes out whole, while a 33-character one becomes its first 32
        // characters and "...". Non-printable characters become '?'.
        if (out.size() >= 32) {
            out += QStringLiteral("...");
            break;
        }
        out += c.isPrint() ? c : u'?';
    }
    return out;
}

}  // namespace

QString ReasonCode(FailureReason reason)
{
    // Every enumerator has a case here. The return after the switch only catches a value outside
    // the enum, which reports "failed" rather than an empty code that would read as None.
    switch (reason) {
    case FailureReason::None: return {};
    case FailureReason::Unresolvable: return QStringLiteral("unresolvable");
    case FailureReason::Unreachable: return QStringLiteral("unreachable");
    case FailureReason::LoginRefused: return QStringLiteral("login-refused");
    case FailureReason::HttpStatus: return QStringLiteral("http-status");
    case FailureReason::OldVersion: return QStringLiteral("old-version");
    case FailureReason::NoVersion: return QStringLiteral("no-version");
    case FailureReason::Stalled: return QStringLiteral("stalled");
    case FailureReason::Cancelled: return QStringLiteral("cancelled");
    case FailureReason::TooLarge: return QStringLiteral("too-large");
    case FailureReason::TimeLimit: return QStringLiteral("time-limit");
    case FailureReason::RedirectRefused: return QStringLiteral("redirect-refused");
    case FailureReason::NoMemory: return QStringLiteral("no-memory");
    case FailureReason::Failed: return QStringLiteral("failed");
    case FailureReason::BackupFailed: return QStringLiteral("backup-failed");
    case FailureReason::CheckFailed: return QStringLiteral("check-failed");
    case FailureReason::BadAnswer: return QStringLiteral("bad-answer");
    case FailureReason::UntrustedCertificate: return QStringLiteral("untrusted-certificate");
    case FailureReason::CertificateChanged: return QStringLiteral("certificate-changed");
    case FailureReason::NoPassword: return QStringLiteral("no-password");
    case FailureReason::TooManyEntries: return QStringLiteral("too-many-entries");
    }
    return QStringLiteral("failed");
}

QString DeviceFailure::detail() const
{
    // Without reason words the detail is the step alone, with no dangling ": ".
    if (reasonText.isEmpty())
        return step;
    return step + QStringLiteral(": ") + reasonText;
}

FailureReason ResponseReason(const HttpResponse& response, bool login)
{
    // The client's own limits come first: libcurl reports them as ordinary errors.
    if (response.tooLarge)
        return FailureReason::TooLarge;
    // The order decides which reason wins when several flags are set. For example, a response that
    // is tooLarge and also carries a transport error is TooLarge, not Failed. A changed pinned
    // certificate is reported before an untrusted one.
    if (response.timedOut)
        return FailureReason::TimeLimit;
    if (!response.refusedRedirect.isEmpty())
        return FailureReason::RedirectRefused;
    if (!response.badAnswer.isEmpty())
        return FailureReason::BadAnswer;
    if (response.certificateChanged)
        return FailureReason::CertificateChanged;
    if (response.untrustedCertificate)
        return FailureReason::UntrustedCertificate;
    // HttpError::None falls through to the completion and status checks below; every other
    // transport error returns here.
    switch (response.error) {
    case HttpError::None: break;
    case HttpError::Resolve: return FailureReason::Unresolvable;
    case HttpError::Refused:
    case HttpError::ConnectTimeout: return FailureReason::Unreachable;
    case HttpError::Stalled: return FailureReason::Stalled;
    case HttpError::Aborted: return FailureReason::Cancelled;
    case HttpError::Other: return FailureReason::Failed;
    }
    // A response with no transport error that still did not complete ends as Failed. One example
    // is a response that send() gave up on after too many redirects: its errorText then carries
    // the words.
    if (!response.completed)
        return FailureReason::Failed;
    // A 401 or 403 means refused credentials only for the login. The same 403 to a list request is
    // HttpStatus and reads "the camera answered HTTP 403".
    if (login && (response.status == 401 || response.status == 403))
        return FailureReason::LoginRefused;
    return FailureReason::HttpStatus;
}

QString ReasonText(FailureReason reason, const HttpResponse& response, const QString& version)
{
    switch (reason) {
    case FailureReason::None: return {};
    case FailureReason::Unresolvable: return QStringLiteral("cannot resolve the host name");
    case FailureReason::Unreachable:
        // A connect time-out names the limit in seconds. Otherwise the refused flag chooses
        // between "connection refused" and "no route to it".
        if (response.error == HttpError::ConnectTimeout)
            return QStringLiteral("nothing answers at that address (no answer in %1 s)").arg(response.limitSeconds);
        return response.refused ? QStringLiteral("nothing answers at that address (connection refused)")
                                : QStringLiteral("nothing answers at that address (no route to it)");
    case FailureReason::LoginRefused: return QStringLiteral("the camera refused the user name or password");
    case FailureReason::HttpStatus:
        if (response.status == 401)
            return QStringLiteral("the camera answered HTTP 401 (not logged in)");
        if (response.status == 404)
            return QStringLiteral("the camera answered HTTP 404 (no such page)");
        return QStringLiteral("the camera answered HTTP %1").arg(response.status);
    case FailureReason::OldVersion:
        // The camera's version goes through printable, so a long or binary answer cannot flood the
        // message.
        return QStringLiteral("the software is older than %1 (the camera reports %2)")
            .arg(QLatin1String(kMinimumDeviceVersion), printable(version));
    case FailureReason::NoVersion: return QStringLiteral("the camera did not report its software version");
    case FailureReason::Stalled:
        return QStringLiteral("the transfer stalled (nothing moved for %1 s)").arg(response.limitSeconds);
    case FailureReason::Cancelled: return QStringLiteral("cancelled");
    case FailureReason::TooLarge:
    case FailureReason::TimeLimit:
    // These three share limitReason, which also tells a refused https-to-http downgrade apart from
    // a redirect to another host.
    case FailureReason::RedirectRefused: return response.limitReason();
    case FailureReason::NoMemory: return QStringLiteral("not enough memory");
    case FailureReason::Failed:
        // The transport's error text is decoded as UTF-8 into the parentheses.
        return QStringLiteral("the connection failed (%1)").arg(QString::fromUtf8(response.errorText));
    // The caller words these two: they carry what went wrong underneath.
    case FailureReason::BackupFailed: return QStringLiteral("the camera's lists could not be kept");
    case FailureReason::CheckFailed: return QStringLiteral("the camera holds another list than was sent");
    case FailureReason::BadAnswer:
        return QStringLiteral("the camera's answer cannot be the whole file (%1)").arg(response.badAnswer);
    case FailureReason::UntrustedCertificate:
        return QStringLiteral("the camera's certificate is signed by no trusted authority (SHA-256 %1); "
                              "nothing was sent to it until it is trusted")
            .arg(response.peerCertificate.isNull() ? QStringLiteral("unknown") : response.peerCertificate.sha256);
    case FailureReason::CertificateChanged:
        return QStringLiteral("the camera's certificate changed (trusted SHA-256 %1, the camera showed %2); "
                              "nothing was sent to it")
            .arg(response.pinnedCertificate,
                response.peerCertificate.isNull() ? QStringLiteral("none") : response.peerCertificate.sha256);
    case FailureReason::NoPassword:
        return QStringLiteral("its password is kept in the system keyring, which did not give it; nothing was sent");
    // The caller words it: the list and both numbers.
    case FailureReason::TooManyEntries: return QStringLiteral("the list holds more entries than the camera takes");
    }
    // Reached only for a value outside the enum: no words.
    return {};
}

DeviceFailure CancelledBefore(const QString& step)
{
    // Only reason, step and reasonText are set; message and certificate stay empty. The Cancelled
    // words do not depend on the response, so an empty HttpResponse is enough.
    DeviceFailure failure;
    failure.reason = FailureReason::Cancelled;
    failure.step = step;
    failure.reasonText = ReasonText(FailureReason::Cancelled, HttpResponse());
    return failure;
}
