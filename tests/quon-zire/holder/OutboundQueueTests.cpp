#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "quon-zire/holder/OutboundQueue.h"

namespace quon {
namespace {

struct Pair {
    Pair() { ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }
    ~Pair() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    std::string read_all() {
        std::string out;
        char chunk[65536];
        for (;;) {
            ssize_t n = ::recv(fds[1], chunk, sizeof chunk, MSG_DONTWAIT);
            if (n <= 0) return out;
            out.append(chunk, static_cast<std::size_t>(n));
        }
    }
    int fds[2] = {-1, -1};
};

std::span<const std::uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(OutboundQueue, KeepsOrderWhenThePeerIsSlowAndRefusesBeyondItsCap) {
    Pair pair;
    OutboundQueue queue(4u << 20);
    std::string expected;
    // Far more than a socket buffer: the rest waits in the queue, in order.
    for (int i = 0; queue.size() == 0 || i < 40; ++i) {
        std::string head = "<" + std::to_string(i) + ">";
        std::string body(50000, static_cast<char>('a' + i % 26));
        ASSERT_TRUE(queue.send(pair.fds[0], {bytes(head), bytes(body)}));
        expected += head + body;
    }
    EXPECT_GT(queue.size(), 0u);
    // One more piece that would pass the cap is refused and nothing of it is queued.
    std::size_t before = queue.size();
    std::string huge((4u << 20) - before + 1, 'z');
    EXPECT_FALSE(queue.send(pair.fds[0], {bytes(huge)}));
    EXPECT_EQ(queue.size(), before);

    std::string received;
    while (!queue.empty()) {
        received += pair.read_all();
        ASSERT_TRUE(queue.flush(pair.fds[0]));
    }
    received += pair.read_all();
    EXPECT_EQ(received, expected);
    EXPECT_EQ(queue.written(), expected.size());
}

TEST(OutboundQueue, APeerThatIsGoneFailsTheSend) {
    Pair pair;
    ::close(pair.fds[1]);
    pair.fds[1] = -1;
    OutboundQueue queue(1024);
    EXPECT_FALSE(queue.send(pair.fds[0], {bytes("hello")}));
}

}  // namespace
}  // namespace quon
