#pragma once
// A loopback port where nothing answers: it listens with the smallest backlog, and connections of
// its own fill that backlog, so a further connection attempt gets no answer at all and runs into
// the client's connect time-out.

#include <QString>

#include "common/TestSockets.h"

#include <chrono>
#include <vector>

class SilentPort
{
public:
    SilentPort()
    {
        m_fd = openTestSocket();
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 0);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        for (int i = 0; i < 3; ++i) {
            const TestSocket c = openTestSocket();
            setTestSocketNonBlocking(c);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            m_fillers.push_back(c);
        }
        // The backlog is full once a filler's handshake has completed (the others' are dropped):
        // waited for, so nobody else knocks before.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!anyFillerConnected() && std::chrono::steady_clock::now() < deadline) {}
    }
    ~SilentPort()
    {
        for (const TestSocket c : m_fillers)
            closeTestSocket(c);
        closeTestSocket(m_fd);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    bool anyFillerConnected() const
    {
        std::vector<pollfd> polls;
        for (const TestSocket c : m_fillers)
            polls.push_back(pollfd{c, POLLOUT, 0});
        if (pollTestSockets(polls.data(), polls.size(), 100) <= 0)
            return false;
        for (const pollfd& p : polls) {
            if ((p.revents & POLLOUT) && testSocketError(p.fd) == 0)
                return true;
        }
        return false;
    }

    TestSocket m_fd;
    int m_port = 0;
    std::vector<TestSocket> m_fillers;
};
