#pragma once
// The few socket calls the loopback test servers make, alike on POSIX and on Windows (Winsock),
// so the same helpers serve the Linux tests and the Windows build's tests under Wine.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

using TestSocket = SOCKET;
constexpr int kSendNoSignal = 0;  // Winsock raises no SIGPIPE
constexpr int kShutWrite = SD_SEND;

inline TestSocket openTestSocket()
{
    // Winsock wants starting once per process; httplib and libcurl do it too, but not always first.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
    return ::socket(AF_INET, SOCK_STREAM, 0);
}
inline void closeTestSocket(TestSocket s)
{
    ::closesocket(s);
}
inline int pollTestSockets(pollfd* polls, size_t count, int timeoutMs)
{
    return ::WSAPoll(polls, static_cast<ULONG>(count), timeoutMs);
}
inline void setTestSocketNonBlocking(TestSocket s)
{
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
}
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using TestSocket = int;
constexpr int kSendNoSignal = MSG_NOSIGNAL;
constexpr int kShutWrite = SHUT_WR;

inline TestSocket openTestSocket()
{
    return ::socket(AF_INET, SOCK_STREAM, 0);
}
inline void closeTestSocket(TestSocket s)
{
    ::close(s);
}
inline int pollTestSockets(pollfd* polls, size_t count, int timeoutMs)
{
    return ::poll(polls, count, timeoutMs);
}
inline void setTestSocketNonBlocking(TestSocket s)
{
    ::fcntl(s, F_SETFL, O_NONBLOCK);
}
#endif

// Both take the option's bytes; Winsock as char.
inline int testSocketError(TestSocket s)
{
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) != 0)
        return -1;
    return error;
}
