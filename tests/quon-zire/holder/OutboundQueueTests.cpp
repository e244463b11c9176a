/*
 * Drives an outbound queue against a real socket pair whose far end is read only when the test
 * wants it. A send writes what the socket takes and the queue holds the rest, so a slow reader is
 * imitated by not reading. The tests then drain both sides and compare every byte, which shows
 * order, the size cap, and which status messages were replaced while they waited.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "quon-zire/holder/OutboundQueue.h"

namespace quon {
namespace {

// Owns both ends of the socket pair: the queue writes to fds[0] and the test reads from fds[1].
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
            // MSG_DONTWAIT makes an empty socket return at once; otherwise the single test thread
            // would block here forever.
            ssize_t n = ::recv(fds[1], chunk, sizeof chunk, MSG_DONTWAIT);
            if (n <= 0) return out;
            out.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // Reads until `queue` has written everything it holds.
    std::string drain(OutboundQueue& queue) {
        std::string received;
        // Reading comes before flushing, since a full socket accepts nothing until the peer has
        // made room.
        while (!queue.empty()) {
            received += read_all();
            if (!queue.flush(fds[0])) return received + "<flush failed>";
        }
        // The last flush may have put bytes in the socket after the last read.
        return received + read_all();
    }
    int fds[2] = {-1, -1};
};

// The result only borrows the text, which must outlive every use of it.
std::span<const std::uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(OutboundQueue, KeepsOrderWhenThePeerIsSlowAndRefusesBeyondItsCap) {
    Pair pair;
    OutboundQueue queue(4u << 20);
    std::string expected;
    // Far more than a socket buffer: the rest waits in the queue, in order.
    for (int i = 0; queue.size() == 0 || i < 40; ++i) {
        // The loop makes at least 40 rounds and goes on until something is left waiting. Head and
        // body go in one send, and must come out next to each other.
        std::string head = "<" + std::to_string(i) + ">";
        std::string body(50000, static_cast<char>('a' + i % 26));
        ASSERT_TRUE(queue.send(pair.fds[0], {bytes(head), bytes(body)}));
        expected += head + body;
    }
    EXPECT_GT(queue.size(), 0u);
    // One more piece that would pass the cap is refused and nothing of it is queued.
    std::size_t before = queue.size();
    // One byte more than the room that is left, so the total would be the cap plus 1.
    std::string huge((4u << 20) - before + 1, 'z');
    EXPECT_FALSE(queue.send(pair.fds[0], {bytes(huge)}));
    EXPECT_EQ(queue.size(), before);

    EXPECT_EQ(pair.drain(queue), expected);
    EXPECT_EQ(queue.written(), expected.size());
}

TEST(OutboundQueue, APeerThatIsGoneFailsTheSend) {
    Pair pair;
    ::close(pair.fds[1]);
    // Keeps the destructor from closing the same descriptor number twice.
    pair.fds[1] = -1;
    OutboundQueue queue(1024);
    EXPECT_FALSE(queue.send(pair.fds[0], {bytes("hello")}));
}

SharedBytes shared(const std::string& text) {
    return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

TEST(OutboundQueue, APeerThatDoesNotReadKeepsOnlyTheNewestStatus) {
    struct Case {
        const char* name;
        std::size_t first_status_size;  // a status larger than the socket takes is begun at once
        bool first_kept;
    };
    const Case cases[] = {{"waiting statuses are replaced", 100, false},
                          {"a status already begun goes out whole", 4u << 20, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        OutboundQueue queue(16u << 20);
        std::string expected;
        std::string first(c.first_status_size, 'f');
        auto first_bytes = shared(first);
        // A status also brings a function that supplies its bytes as a shared buffer. Here 4 MiB
        // is more than the socket takes, so part of it has gone out and the rest must follow, or
        // the stream would break in the middle of a message.
        ASSERT_TRUE(queue.send(pair.fds[0], {bytes(first)}, [&] { return first_bytes; }, true));
        expected += first;
        if (!c.first_kept) {
            // Fill the socket so that everything after waits in the queue.
            std::string filler(1u << 20, 'x');
            ASSERT_TRUE(queue.send(pair.fds[0], {bytes(filler)}));
            expected = first + filler;
            ASSERT_GT(queue.size(), 0u);
        }
        const std::size_t before = queue.size();
        for (int i = 0; i < 500; ++i) {
            std::string status = "status " + std::to_string(i);
            auto frame = shared(status);
            ASSERT_TRUE(queue.send(pair.fds[0], {bytes(status)}, [&] { return frame; }, true));
        }
        // Of 500 statuses only the last is waiting, which adds 10 bytes.
        EXPECT_EQ(queue.size(), before + std::string("status 499").size());
        std::string output = "output";
        ASSERT_TRUE(queue.send(pair.fds[0], {bytes(output)}));
        // Ordinary output sent later neither replaces the waiting status nor overtakes it.
        expected += "status 499" + output;

        EXPECT_EQ(pair.drain(queue), expected);
    }
}

}  // namespace
}  // namespace quon
