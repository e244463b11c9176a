// Where typed keys go on the real desk as windows leave the screen: the focused window sent to a
// hidden workspace leaves the keys to the tile that stays, and a switch to an empty workspace leaves
// them to no client at all. What a client got is read from its own log of keys.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "Platform/files/AtomicFile.h"
#include "x11/VornOnXvfb.h"
#include "x11/XvfbServer.h"

namespace vorn::test {
namespace {

using nlohmann::json;

constexpr xcb_keysym_t kControl = 0xffe3, kAlt = 0xffe9, kSuper = 0xffeb, kShift = 0xffe1;

class X11Focus : public VornOnXvfb {
protected:
    // The letters a client of ours logged (it logs every key, one "key N" line each; the modifiers of
    // a chord reach the focused client before the chord's key makes it a hot key, as they would anywhere).
    std::string keysOf(const std::string& path) {
        std::string letters;
        std::istringstream lines(readWholeFile(path).value_or(""));
        for (std::string line; std::getline(lines, line);)
            for (xcb_keysym_t letter : {'a', 'b', 'c'})
                if (line + "\n" == keyLine(letter)) letters += line + "\n";
        return letters;
    }
    std::string keyLine(xcb_keysym_t keysym) { return "key " + std::to_string(keycodeOf(own_, keysym)) + "\n"; }
    bool workspaceOf(uint32_t window, int workspace) {
        json rows = control("windows");
        for (auto& row : rows.value("data", json::array()))
            if (row.value("id", 0u) == window) return row.value("workspace", 0) == workspace;
        return false;
    }
};

TEST_F(X11Focus, KeysNeverReachAWindowThatLeftTheScreen) {
    ASSERT_TRUE(startVornOnServer()) << log();
    const std::string stayingKeys = home() + "/staying.keys", leavingKeys = home() + "/leaving.keys";
    const uint32_t staying = ours({"--title", "staying", "--log", stayingKeys});
    ASSERT_NE(staying, 0u);
    json s;
    std::string why;
    ASSERT_TRUE(tiledInSlots(1, s, why)) << why << "\n" << log();
    const uint32_t leaving = ours({"--title", "leaving", "--log", leavingKeys});
    ASSERT_NE(leaving, 0u);
    ASSERT_TRUE(tiledInSlots(2, s, why)) << why << "\n" << log();
    ASSERT_TRUE(within(20, [&] { return log().find("bindings registered") != std::string::npos; })) << log();
    // The window opened last has the keys.
    ASSERT_TRUE(within(10, [&] { return inputFocus() == leaving && activeWindow() == leaving; }))
        << "focus " << inputFocus() << "\n" << log();

    // Sent to workspace 3, it leaves the keys to the tile that stays.
    chord({kControl, kAlt, kSuper, kShift, '3'});
    ASSERT_TRUE(within(20, [&] { return workspaceOf(leaving, 3); })) << control("windows").dump() << "\n" << log();
    EXPECT_TRUE(within(10, [&] { return inputFocus() == staying && activeWindow() == staying; }))
        << "input focus " << inputFocus() << ", active " << activeWindow() << "\n" << log();
    chord({'a'});
    EXPECT_TRUE(within(10, [&] { return keysOf(stayingKeys) == keyLine('a'); })) << keysOf(stayingKeys);

    // On an empty workspace no client has the keys: what is typed reaches neither.
    chord({kControl, kAlt, kSuper, '2'});
    EXPECT_TRUE(within(10, [&] { return inputFocus() != staying && inputFocus() != leaving && activeWindow() == 0; }))
        << "input focus " << inputFocus() << ", active " << activeWindow() << "\n" << log();
    chord({'b'});
    // Back on workspace 1 the tile there takes the keys again; what it gets after the return shows
    // that everything typed before was delivered (the server hands keys on in order).
    chord({kControl, kAlt, kSuper, '1'});
    ASSERT_TRUE(within(10, [&] { return inputFocus() == staying; })) << "input focus " << inputFocus() << "\n" << log();
    chord({'c'});
    ASSERT_TRUE(within(10, [&] { return keysOf(stayingKeys).find(keyLine('c')) != std::string::npos; }))
        << keysOf(stayingKeys);
    EXPECT_EQ(keysOf(stayingKeys), keyLine('a') + keyLine('c'));
    EXPECT_EQ(keysOf(leavingKeys), "") << "keys reached the window on the hidden workspace";
}

// Two windows opened together beside a first tile: whichever the desk takes first has the keys when
// the other comes, and the other goes beside it (the dwindle desk puts a new window beside the focused
// one), not into the first tile's place, however soon the second follows.
TEST_F(X11Focus, AWindowOpenedRightAfterAnotherGoesBesideIt) {
    ASSERT_TRUE(startVornOnServer()) << log();
    const uint32_t first = ours({"--title", "first"});
    ASSERT_NE(first, 0u);
    json s;
    std::string why;
    ASSERT_TRUE(tiledInSlots(1, s, why)) << why << "\n" << log();
    const std::string client = std::string(VORN_BIN_DIR) + "/x11_test_client";
    clients_.push_back(server_->start({client, "--title", "second"}, true));
    XProcess* second = clients_.back().get();
    clients_.push_back(server_->start({client, "--title", "third"}, true));
    XProcess* third = clients_.back().get();
    auto line = second->firstLine();
    auto other = third->firstLine();
    ASSERT_TRUE(line && other);
    const uint32_t a = uint32_t(std::strtoul(line->c_str(), nullptr, 16)), b = uint32_t(std::strtoul(other->c_str(), nullptr, 16));
    ASSERT_TRUE(tiledInSlots(3, s, why)) << why << "\n" << log();
    // The first tile keeps its whole column; the two that came together share the other.
    const CGRect one = geometry(first), ga = geometry(a), gb = geometry(b);
    EXPECT_EQ(ga.minX(), gb.minX()) << log();
    EXPECT_GT(one.height(), ga.height() + 100) << log();
    EXPECT_GT(one.height(), gb.height() + 100) << log();
}

}  // namespace
}  // namespace vorn::test
