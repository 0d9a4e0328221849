// The emulator's own socket behaviour, read from the sockets of this process.
#include "DeviceEmulator.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The connected (not listening) sockets of this process whose local port is `port`.
std::vector<int> acceptedSockets(int port)
{
    // Collected descriptors are only inspected, never closed; the caller reads an option from one
    // of them while the emulator still owns it.
    std::vector<int> found;
    // Each entry here is an open descriptor of this process, named by its number, so this works
    // only where /proc is mounted.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return found;
    while (dirent* e = readdir(dir)) {
        const int fd = atoi(e->d_name);
        // The "." and ".." entries give atoi 0 and fall under fd <= 2 along with the standard
        // streams; the directory's own descriptor is skipped because readdir is using it.
        if (fd <= 2 || fd == dirfd(dir))
            continue;
        sockaddr_in addr{};
        socklen_t len = sizeof(addr);
        // getsockname fails on files and pipes, so only sockets pass, and only IPv4 ones.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET)
            continue;
        int listening = 0;
        socklen_t optLen = sizeof(listening);
        // SO_ACCEPTCONN is nonzero on the emulator's listener, which has the same local port, so
        // dropping it leaves accepted connections. The test's own client has an ephemeral local
        // port and never matches.
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optLen) != 0 || listening)
            continue;
        if (ntohs(addr.sin_port) == port)
            found.push_back(fd);
    }
    closedir(dir);
    return found;
}

}  // namespace

TEST(DeviceEmulator, AcceptedConnectionsSendWithoutNaglesDelay)
{
    DeviceEmulator emu;
    // Port 0 asks the system for a free port; the test reads the chosen one back through
    // emu.port().
    ASSERT_TRUE(emu.start("127.0.0.1", 0));

    const int client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(emu.port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 0);

    // The server accepts on its own thread; wait until the accepted socket exists.
    std::vector<int> accepted;
    // Polls at most 2000 times with a 1 ms sleep, so it gives up after roughly two seconds.
    for (int i = 0; i < 2000 && accepted.empty(); ++i) {
        accepted = acceptedSockets(emu.port());
        if (accepted.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(accepted.size(), 1u);
    int noDelay = 0;
    socklen_t len = sizeof(noDelay);
    // TCP_NODELAY reads back nonzero when Nagle's algorithm is switched off on that socket.
    ASSERT_EQ(getsockopt(accepted[0], IPPROTO_TCP, TCP_NODELAY, &noDelay, &len), 0);
    EXPECT_NE(noDelay, 0);

    close(client);
    emu.stop();
}
