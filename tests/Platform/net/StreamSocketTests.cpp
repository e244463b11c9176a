// Stream sockets: unix paths too long for an address reached whole, TCP connects and relays over loopback,
// writes to a gone peer fail without a signal.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Platform/net/StreamSocket.h"
#include "Platform/net/UnixAddress.h"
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

// A path too long for a socket address (a long home folder) reaches its own socket through its
// folder: never the socket a cut path would name, and a missing one says why.
TEST(StreamSocket, LongUnixPathsAreReachedWholeNeverCut) {
    test::TempDir dir{"vorn-ss"};
    const std::string folder = dir.path() + "/" + std::string(110 - dir.path().size(), 'f');
    std::filesystem::create_directories(folder);
    const std::string longPath = folder + "/x.sock";
    ASSERT_GT(longPath.size(), sizeof(sockaddr_un::sun_path));
    int cutListener = listenUnix(longPath.substr(0, 103));
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    UnixAddress address(longPath);
    ASSERT_TRUE(address.ok()) << address.error();
    ASSERT_EQ(::bind(listener, address.get(), address.length()), 0) << std::strerror(errno);
    ASSERT_EQ(::listen(listener, 4), 0);
    EXPECT_TRUE(std::filesystem::is_socket(longPath)) << "the socket lies at the long path itself";

    auto reached = StreamSocket::connectUnix(longPath);
    ASSERT_TRUE(reached) << reached.error();
    int accepted = ::accept(listener, nullptr, nullptr);
    EXPECT_GE(accepted, 0) << "the long path's own socket took the connection";
    pollfd cut{cutListener, POLLIN, 0};
    EXPECT_EQ(::poll(&cut, 1, 0), 0) << "the cut path's socket heard nothing";
    ::close(accepted);
    ::close(*reached);
    ::close(listener);
    ::close(cutListener);

    auto none = StreamSocket::connectUnix(folder + "/none.sock");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), std::strerror(ENOENT));
    auto noFolder = StreamSocket::connectUnix(dir.path() + "/missing/" + std::string(120, 'm') + "/x.sock");
    ASSERT_FALSE(noFolder);
    EXPECT_NE(noFolder.error().find(std::strerror(ENOENT)), std::string::npos) << noFolder.error();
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
