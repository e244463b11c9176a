// Stream sockets: unix paths that do not fit are refused, TCP connects and relays over loopback,
// writes to a gone peer fail without a signal.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "Platform/net/StreamSocket.h"
#include "Platform/net/TcpListener.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

int listenUnix(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 4);
    return fd;
}

TEST(StreamSocket, LongUnixPathsAreRefusedNotCut) {
    test::TempDir dir{"vorn-ss"};
    // A socket at the path a cut would reach must not be reached through the longer name.
    std::string longPath = dir.path() + "/" + std::string(120 - dir.path().size(), 'a');
    std::string cut = longPath.substr(0, StreamSocket::kMaxUnixPath);
    int listener = listenUnix(cut);
    auto refused = StreamSocket::connectUnix(longPath);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("longer than 103 bytes"), std::string::npos);
    auto fits = StreamSocket::connectUnix(cut);
    ASSERT_TRUE(fits) << fits.error();
    ::close(*fits);
    ::close(listener);
    EXPECT_FALSE(StreamSocket::connectUnix(dir / "none.sock"));
}

TEST(StreamSocket, TcpOnLoopback) {
    auto listener = TcpListener::listen("127.0.0.1", 0);
    ASSERT_TRUE(listener) << listener.error();
    int accepted = -1;
    std::atomic<bool> ready{false};
    (*listener)->start([&](int fd) {
        accepted = fd;
        ready = true;
    });
    auto client = StreamSocket::connectTcp("localhost", (*listener)->port(), 2);
    ASSERT_TRUE(client);
    ASSERT_TRUE(test::eventually([&] { return ready.load(); }));
    EXPECT_EQ(StreamSocket::peerAddress(accepted), "127.0.0.1");
    EXPECT_TRUE(StreamSocket::sendAll(*client, "hello"));
    char buffer[16];
    EXPECT_EQ(StreamSocket::receive(accepted, buffer, sizeof buffer, 2), 5);
    EXPECT_EQ(StreamSocket::receive(accepted, buffer, sizeof buffer, 0.05), -2);
    ::close(accepted);
    // The peer is gone: writes fail (no SIGPIPE ends the test) and reads see the end.
    std::string big(1 << 20, 'x');
    bool failed = false;
    for (int i = 0; i < 20 && !failed; ++i) failed = !StreamSocket::sendAll(*client, big);
    EXPECT_TRUE(failed);
    ::close(*client);
    uint16_t port = (*listener)->port();
    (*listener)->cancel();
    EXPECT_EQ(StreamSocket::connectTcp("127.0.0.1", port, 1).error(), StreamSocket::ConnectError::refused);
    EXPECT_EQ(StreamSocket::connectTcp("no-such-host.invalid", port, 1).error(), StreamSocket::ConnectError::cannotResolve);
    EXPECT_FALSE(TcpListener::listen("not an address", 0));
}

}  // namespace
}  // namespace vorn
