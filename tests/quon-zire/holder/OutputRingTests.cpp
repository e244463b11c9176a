#include <gtest/gtest.h>

#include "quon-zire/holder/OutputRing.h"

namespace quon {
namespace {

std::vector<std::uint8_t> pattern(std::size_t count, std::size_t start = 0) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>((start + i) * 7 % 251);
    return bytes;
}

TEST(OutputRing, KeepsTheLastMiBInOrderHoweverItIsWritten) {
    constexpr std::size_t kCap = OutputRing::kCapacity;
    // Each case writes pattern(total) in pieces of the given sizes.
    struct Case {
        std::size_t total;
        std::vector<std::size_t> pieces;
    };
    std::vector<Case> cases = {
        {0, {}},
        {5, {5}},
        {kCap, {kCap}},                        // exactly full: wraps to position 0
        {kCap + 10, {kCap, 10}},               // the edge case of a replay: begins with byte 10
        {kCap + 10, {4096, kCap - 4096, 10}},
        {kCap + 10, {kCap + 10}},              // one write longer than the ring
        {3 * kCap + 5, {kCap - 3, 2 * kCap + 8}},
        {kCap - 1, {kCap - 1}},                // not yet wrapped
    };
    for (const auto& c : cases) {
        OutputRing ring;
        auto all = pattern(c.total);
        std::size_t at = 0;
        for (auto size : c.pieces) {
            ring.write(std::span(all.data() + at, size));
            at += size;
        }
        auto expected = c.total > kCap ? pattern(kCap, c.total - kCap) : all;
        EXPECT_EQ(ring.contents(), expected) << c.total;
        EXPECT_EQ(ring.empty(), c.total == 0);
    }
}

}  // namespace
}  // namespace quon
