#pragma once
// A loopback port where nothing answers: it listens with the smallest backlog, and connections of
// its own fill that backlog, so a further connection attempt gets no answer at all and runs into
// the client's connect time-out.

#include <QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

class SilentPort
{
public:
    SilentPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 0);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(c, F_SETFL, O_NONBLOCK);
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
        for (const int c : m_fillers)
            ::close(c);
        ::close(m_fd);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    bool anyFillerConnected() const
    {
        std::vector<pollfd> polls;
        for (const int c : m_fillers)
            polls.push_back(pollfd{c, POLLOUT, 0});
        if (::poll(polls.data(), polls.size(), 100) <= 0)
            return false;
        for (const pollfd& p : polls) {
            int error = 0;
            socklen_t len = sizeof error;
            if ((p.revents & POLLOUT) && ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0)
                return true;
        }
        return false;
    }

    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};
