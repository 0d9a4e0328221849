#include "device/HttpClient.h"

#include <QCryptographicHash>
#include <QFile>

#include <curl/curl.h>

// What an https peer shows and whether it is trusted: its certificate, the pinned fingerprint, the
// authorities added to the system's.

namespace {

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
    if (m_tls.caBundle.isEmpty()) {
        QFile own(QFile::decodeName(m_tls.caFile));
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
        m_tls.caBundle = system + "\n" + own.readAll() + "\n";
    }
    bundle = m_tls.caBundle;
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
    HttpRequest look;
    look.url = url;
    return performOnce(look, url, false, TlsCheck::Look);
}

int HttpClient::onConnected(void* self, char*, char*, int, int)
{
    auto* client = static_cast<HttpClient*>(self);
    client->m_current.connected = true;
    // The handshake is done and nothing of the request has gone out: the peer's certificate
    // decides whether it ever does.
    curl_certinfo* info = nullptr;
    curl_easy_getinfo(client->m_curl, CURLINFO_CERTINFO, &info);
    client->m_tls.seen = leafCertificate(info);
    if (!client->m_tls.seen.isNull())
        client->m_tls.lastPeer = client->m_tls.seen;
    if (client->m_tls.check == TlsCheck::Authority)
        return CURL_PREREQFUNC_OK;
    if (client->m_tls.check == TlsCheck::Pinned && !client->m_tls.seen.isNull()
        && client->m_tls.seen.sha256 == client->m_tls.pinned)
        return CURL_PREREQFUNC_OK;
    client->m_tls.stoppedAtPeer = true;
    return CURL_PREREQFUNC_ABORT;
}
