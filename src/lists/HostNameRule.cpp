#include "lists/HostNameRule.h"

namespace {

// Added to most messages to show accepted forms; only the bare empty-text message goes without it.
const QString kExample = QStringLiteral(" (for example gate-1, 192.168.1.20:8080 or https://gate-1)");

bool isNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'
        || c == u'.';
}

bool isIpv6Character(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' || c == u'.';
}

QString portProblem(QStringView port)
{
    // Up to five digits fit an int, so toInt cannot overflow. An empty port or a non-digit gives 0
    // and fails the range check. For example "080" passes as 80, and "65536" fails.
    bool digits = !port.isEmpty() && port.size() <= 5;
    for (QChar c : port)
        digits = digits && c >= u'0' && c <= u'9';
    const int value = digits ? port.toInt() : 0;
    if (value < 1 || value > 65535)
        return QStringLiteral("The port after the colon must be a number from 1 to 65535") + kExample;
    return {};
}

}  // namespace

QString HostNameProblem(const QString& entered)
{
    if (entered.isEmpty())
        return QStringLiteral("The host name must not be empty");
    for (QChar c : entered)
        if (c.isSpace())
            return QStringLiteral("The host name must not hold blanks") + kExample;
    QStringView rest(entered);
    for (const QString& scheme : {QStringLiteral("https://"), QStringLiteral("http://")}) {
        if (rest.startsWith(scheme, Qt::CaseInsensitive)) {
            rest = rest.mid(scheme.size());
            break;
        }
    }
    // Only one '/' is dropped: "gate-1//" still holds one and fails as a path.
    if (rest.endsWith(u'/'))
        rest.chop(1);
    if (rest.contains(u'/') || rest.contains(u',') || rest.contains(u';'))
        return QStringLiteral("The host name must be one host, without a path") + kExample;

    QStringView host = rest;
    QStringView port;
    bool hasPort = false;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0)
            return QStringLiteral("An IPv6 address must end in \"]\"") + kExample;
        // The host excludes both brackets: "[::1]:443" gives host "::1" and port "443". "[]" gives
        // an empty host, which fails the colon test below.
        host = rest.mid(1, close - 1);
        const QStringView after = rest.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(u':'))
                return QStringLiteral("Only a port may follow the address, after a colon") + kExample;
            port = after.mid(1);
            hasPort = true;
        }
        bool ok = host.contains(u':');
        for (QChar c : host)
            ok = ok && isIpv6Character(c);
        if (!ok)
            return QStringLiteral("\"%1\" is no IPv6 address").arg(host.toString()) + kExample;
    } else {
        // The split is at the first colon, so an unbracketed "::1" leaves an empty host, and
        // "a:b:c" leaves port "b:c", which fails as a port.
        const qsizetype colon = rest.indexOf(u':');
        if (colon >= 0) {
            host = rest.left(colon);
            port = rest.mid(colon + 1);
            hasPort = true;
        }
        if (host.isEmpty())
            return QStringLiteral("The host name must not be empty") + kExample;
        for (QChar c : host)
            if (!isNameCharacter(c))
                return QStringLiteral("The host name must not hold \"%1\"").arg(c) + kExample;
        // A trailing dot is allowed. Leading dots, leading hyphens, "..", and names longer than
        // 253 units are refused.
        if (host.size() > 253 || host.startsWith(u'.') || host.startsWith(u'-') || host.contains(QStringLiteral("..")))
            return QStringLiteral("\"%1\" is no host name").arg(host.toString()) + kExample;
    }
    if (hasPort)
        return portProblem(port);
    return {};
}
