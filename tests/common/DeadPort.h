#pragma once
// A loopback port that is bound but not listening: connections to it are refused, so a device
// there is unreachable without touching any other address.

#include <QString>

#include "common/TestSockets.h"

class DeadPort
{
public:
    DeadPort()
    {
        m_fd = openTestSocket();
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~DeadPort() { closeTestSocket(m_fd); }
    DeadPort(const DeadPort&) = delete;
    DeadPort& operator=(const DeadPort&) = delete;

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    TestSocket m_fd;
    int m_port = 0;
};
