/*
 * Serves one fixed answer to every connection on a loopback port that the system picks. The
 * constructor binds, listens and starts a thread before it returns, so host() is usable at once.
 * For each connection, serve() reads the request head and any body, counts the request, writes the
 * whole answer and half-closes. It then waits for the client to close before closing its own end.
 * The destructor sets m_stop, which the polling loop notices within about 50 ms, joins the thread
 * and only then closes the listening socket that serve() polls.
 */
#pragma once
// A loopback server that answers every request with the same bytes, written as given and then
// closed: answers no camera emulator would give (any status, no length header, a body that ends
// only with the connection).

#include <QString>

#include "common/TestSockets.h"

#include <atomic>
#include <cctype>
#include <string>
#include <thread>

class CannedAnswer
{
public:
    explicit CannedAnswer(std::string answer)
        : m_answer(std::move(answer))
    {
        m_fd = openTestSocket();
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 8);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        // m_port is set before the thread starts, so host() never reports an unset port.
        m_thread = std::thread([this] { serve(); });
    }
    // Closing m_fd before join() would pull the listening socket out from under a running serve().
    ~CannedAnswer()
    {
        m_stop = true;
        m_thread.join();
        closeTestSocket(m_fd);
    }
    CannedAnswer(const CannedAnswer&) = delete;
    CannedAnswer& operator=(const CannedAnswer&) = delete;

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    int requests() const { return m_requests; }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // The 50 ms timeout bounds how long m_stop can go unnoticed when no client connects.
            if (pollTestSockets(&p, 1, 50) <= 0)
                continue;
            const TestSocket c = ::accept(m_fd, nullptr, nullptr);
            if (c == TestSocket(-1))
                continue;
            readRequest(c);
            // This counts each accepted connection, even one whose request read gave up on a
            // timeout or an early close.
            ++m_requests;
            size_t sent = 0;
            // send() may write only part of the buffer, so the loop resumes at the offset reached;
            // an error or a closed peer ends it with the answer cut short.
            while (sent < m_answer.size()) {
                const auto n = ::send(c, m_answer.data() + sent, int(m_answer.size() - sent), kSendNoSignal);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            ::shutdown(c, kShutWrite);
            // Let the client read to the end before the socket goes.
            char drain[256];
            pollfd r{c, POLLIN, 0};
            while (pollTestSockets(&r, 1, 5000) > 0 && ::recv(c, drain, sizeof drain, 0) > 0) {}
            closeTestSocket(c);
        }
    }
    // The head, and a body as long as its Content-Length says.
    static void readRequest(TestSocket c)
    {
        std::string in;
        char buf[4096];
        // npos means the head has not been parsed yet, so the length is worked out once, on the
        // first read that holds the blank line.
        size_t need = std::string::npos;
        for (;;) {
            pollfd r{c, POLLIN, 0};
            if (pollTestSockets(&r, 1, 10000) <= 0)
                return;
            const auto n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            in.append(buf, size_t(n));
            const size_t head = in.find("\r\n\r\n");
            if (head == std::string::npos)
                continue;
            if (need == std::string::npos) {
                // For example, a head whose blank line starts at index 40 gives need = 44; with
                // "Content-Length: 5" need becomes 49, so reading continues until 49 bytes have
                // arrived. std::stoul skips the space after the colon.
                need = head + 4;
                std::string lower = in.substr(0, head);
                for (char& ch : lower)
                    ch = char(std::tolower(static_cast<unsigned char>(ch)));
                const size_t at = lower.find("content-length:");
                if (at != std::string::npos)
                    need += std::stoul(lower.substr(at + 15));
            }
            if (in.size() >= need)
                return;
        }
    }

    std::string m_answer;
    TestSocket m_fd;
    int m_port = 0;
    std::atomic_bool m_stop{false};
    std::atomic_int m_requests{0};
    std::thread m_thread;
};
