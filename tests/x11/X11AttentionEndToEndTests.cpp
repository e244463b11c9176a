// A window that asks for the user on a real display: the urgency flag of its WM_HINTS, or
// _NET_WM_STATE_DEMANDS_ATTENTION asked for by another program (wmctrl), paints the cell of its
// workspace on the rail's strip in the attention colour, seen from another workspace, and rings its
// row while it stands on the shown workspace without the keys; focusing it, or the client taking
// its ask back, clears both.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/graphics/Bitmap.h"
#include "x11/VornOnXvfb.h"

namespace vorn::test {
namespace {

using nlohmann::json;

// The amber of what asks for the user, also while its cell breathes (down to 70 % over the rail).
bool amber(const Color& c) { return c.red > 0.7 && c.green > 0.35 && c.green < 0.8 && c.blue < 0.3; }

class X11Attention : public VornOnXvfb {
protected:
    json rail() const {
        return json::parse(readWholeFile(home() + "/Library/Application Support/Vorn/rail.json").value_or(""), nullptr, false);
    }
    // The rail's rows once it lists `count`, and from the first one the strip above them: it stands
    // 30 points over the first row, as wide as a row, nine cells 20 points high.
    bool rows(size_t count, json& out) {
        return within(20, [&] {
            out = rail();
            if (!out.is_object() || out["rows"].size() != count) return false;
            strip_ = rectOf(out["rows"][0]);
            strip_ = CGRect(strip_.minX(), strip_.minY() - 30, strip_.width(), 20);
            return true;
        });
    }
    // How much of workspace `index`'s cell (its edge and its number left out) is amber, 0…1.
    double amberInCell(const Bitmap& shot, int index) const {
        const double c = strip_.width() / 9;
        const double left = strip_.minX() + c * index + 1;
        int seen = 0, lit = 0;
        for (double y = strip_.minY() + 3; y < strip_.maxY() - 1; ++y)
            for (double x = left + 1; x < left + c - 3; ++x, ++seen) lit += amber(shot.pixel(int(x), int(y)));
        return seen ? double(lit) / seen : 0;
    }
    // Whether the screen shows the cell of workspace `index` in the attention colour (true) or not.
    bool cellAsks(int index, bool asks, const std::string& name) {
        return within(20, [&] {
            Bitmap shot = screenshot(name);
            return shot.isValid() && (amberInCell(shot, index) > 0.5) == asks;
        });
    }
    bool demandsAttention(uint32_t window) {
        auto state = words(window, "_NET_WM_STATE");
        return std::find(state.begin(), state.end(), atom("_NET_WM_STATE_DEMANDS_ATTENTION")) != state.end();
    }
    // The client's own urgency flag, as its WM_HINTS hold it now.
    bool urgentHint(uint32_t window) {
        auto hints = words(window, "WM_HINTS");
        return !hints.empty() && (hints[0] & 256);
    }
    bool hidden(uint32_t window) { return !viewable(window) && word(window, "WM_STATE") == 3; }
    CGRect strip_;
};

TEST_F(X11Attention, AnUrgentWindowMarksItsWorkspaceAndRowUntilItIsFocused) {
    ASSERT_TRUE(startVornOnServer()) << log();
    const uint32_t one = ours({"--title", "one"});
    const uint32_t two = ours({"--title", "two"});
    XProcess* twoClient = clients_.back().get();
    ASSERT_TRUE(one && two);
    json s;
    std::string why;
    ASSERT_TRUE(tiledInSlots(2, s, why)) << why << "\n" << log();

    // "two" on workspace 2, out of sight; its cell is an occupied one, not amber.
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-r", "two", "-t", "1"}));
    ASSERT_TRUE(within(20, [&] { return hidden(two); })) << log();
    json r;
    ASSERT_TRUE(rows(1, r)) << r.dump();
    EXPECT_TRUE(cellAsks(1, false, "attention-before")) << "workspace 2 is amber before anything asked";

    // Its client raises the urgency flag: workspace 2's cell turns amber, pagers read the ask.
    twoClient->signal(SIGUSR2);
    EXPECT_TRUE(within(20, [&] { return demandsAttention(two); })) << log();
    EXPECT_TRUE(cellAsks(1, true, "attention-urgent")) << log();
    EXPECT_FALSE(demandsAttention(one));

    // Shown, it takes the keys, and the ask ends: back on workspace 1 its cell is plain again, though
    // the client still holds its flag up.
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-s", "1"}));
    ASSERT_TRUE(within(20, [&] { return activeWindow() == two; })) << log();
    EXPECT_TRUE(within(20, [&] { return !demandsAttention(two); }));
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-s", "0"}));
    ASSERT_TRUE(within(20, [&] { return activeWindow() == one && hidden(two); })) << log();
    EXPECT_TRUE(cellAsks(1, false, "attention-focused"));

    // Another program asks for it (EWMH's client message), then takes the ask back.
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-r", "two", "-b", "add,demands_attention"}));
    EXPECT_TRUE(cellAsks(1, true, "attention-asked")) << log();
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-r", "two", "-b", "remove,demands_attention"}));
    EXPECT_TRUE(cellAsks(1, false, "attention-taken-back"));

    // On the shown workspace without the keys, its row is ringed in amber (the cell of the shown
    // workspace keeps its own fill); the flag lowered, the ring goes.
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-r", "two", "-t", "0"}));
    ASSERT_TRUE(rows(2, r)) << r.dump();
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-i", "-a", std::to_string(one)}));
    ASSERT_TRUE(within(20, [&] { return activeWindow() == one; }));
    twoClient->signal(SIGUSR2);  // the flag down
    ASSERT_TRUE(within(20, [&] { return !urgentHint(two) && !demandsAttention(two); }));
    twoClient->signal(SIGUSR2);  // and up again: a new ask
    ASSERT_TRUE(within(20, [&] { return demandsAttention(two); }))
        << "hint " << urgentHint(two) << " state " << json(words(two, "_NET_WM_STATE")).dump() << " active " << activeWindow()
        << " one " << one << " two " << two << "\n" << log();
    auto rowEdgeAmber = [&](bool wanted) {
        return within(20, [&] {
            json now = rail();
            for (auto& row : now.value("rows", json::array())) {
                if (row["id"].get<uint32_t>() != two) continue;
                Bitmap shot = screenshot("attention-row");
                CGRect edge = rectOf(row);
                return shot.isValid() && amber(shot.pixel(int(edge.minX()) + 1, int(edge.midY()))) == wanted;
            }
            return false;
        });
    };
    EXPECT_TRUE(rowEdgeAmber(true)) << rail().dump();
    twoClient->signal(SIGUSR2);
    EXPECT_TRUE(within(20, [&] { return !demandsAttention(two); }));
    EXPECT_TRUE(rowEdgeAmber(false));
}

}  // namespace
}  // namespace vorn::test
