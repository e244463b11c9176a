// Telling from the socket whether a peer reads what the holder sends it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "quon-zire/holder/ViewerSlots.h"

namespace quon {
namespace {

TEST(ViewerSlots, APeerIsSeenReadingWhenItTakesWhatWaitsAndNeverWhenItTakesNothing) {
    struct Case {
        const char* name;
        std::size_t sends, reads;  // writes of 1000 bytes after the first look; bytes the peer then reads
        bool reading;
    };
    const std::vector<Case> cases = {
        {"reads nothing", 2, 0, false},
        {"reads nothing, and nothing more came", 0, 0, false},
        {"reads what waited at the first look", 0, 2000, true},
        {"reads more than came meanwhile", 1, 2000, true},
        {"reads everything", 2, 4000, true},
    };
    const std::vector<std::uint8_t> bytes(1000, 'b');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        Viewer viewer(pair[0], 1);
        auto send = [&] { return viewer.out.send(viewer.fd, {std::span<const std::uint8_t>(bytes)}); };
        // Two writes wait unread at the first look.
        ASSERT_TRUE(send());
        ASSERT_TRUE(send());
        mark_peer_baseline(viewer);
        for (std::size_t i = 0; i < c.sends; ++i) ASSERT_TRUE(send());
        std::vector<char> sink(c.reads + 1);
        if (c.reads > 0) {
            ASSERT_EQ(::recv(pair[1], sink.data(), c.reads, MSG_WAITALL), static_cast<ssize_t>(c.reads));
        }
        auto now = std::chrono::steady_clock::now();
        note_peer_progress(viewer, now);
        EXPECT_EQ(viewer.seen_reading == now, c.reading);
        // Nothing read since that look while more came: the next look does not see it reading.
        if (c.reads < (c.sends + 2) * bytes.size()) {
            ASSERT_TRUE(send());
            auto later = now + std::chrono::seconds(1);
            note_peer_progress(viewer, later);
            EXPECT_NE(viewer.seen_reading, later);
        }
        ::close(pair[0]);
        ::close(pair[1]);
    }
}

}  // namespace
}  // namespace quon
