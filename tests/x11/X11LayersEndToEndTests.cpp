// What stands over what on the real desk, read from the server's own stacking order: a client made
// full screen (by wmctrl, as a user's program asks) covers its whole monitor over every window of the
// program, keeps its tile's place and comes back into it; a modal dialog opens whole on its display
// and over the program's tiles, panels and bars.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>

#include "x11/VornOnXvfb.h"
#include "x11/XvfbServer.h"

namespace vorn::test {
namespace {

using nlohmann::json;

class X11Layers : public VornOnXvfb {
protected:
    static std::string hex(uint32_t window) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", window);
        return text;
    }
    // The shown windows (with pixels: input-only ones aside) stacked over `window` that cover part of
    // it, from the server's stacking order; what they are, for a failure's message.
    std::vector<std::string> coveringAbove(uint32_t window) {
        std::vector<std::string> out;
        const CGRect frame = geometry(window);
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(own_)).data->root;
        auto* tree = xcb_query_tree_reply(own_, xcb_query_tree(own_, root), nullptr);
        if (!tree) return {"no tree"};
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        int at = 0;
        while (at < count && children[at] != window) ++at;  // bottom to top
        if (at == count) out.push_back("not a child of the root");
        for (int i = at + 1; i < count; ++i) {
            auto* a = xcb_get_window_attributes_reply(own_, xcb_get_window_attributes(own_, children[i]), nullptr);
            const bool drawn = a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
            std::free(a);
            const CGRect over = geometry(children[i]);
            if (drawn && over.intersects(frame))
                out.push_back(hex(children[i]) + " at " + std::to_string(int(over.minX())) + "," +
                              std::to_string(int(over.minY())) + " " + std::to_string(int(over.width())) + "x" +
                              std::to_string(int(over.height())));
        }
        std::free(tree);
        return out;
    }
    // The colour the screen shows at a point, as 0xRRGGBB.
    uint32_t pixelAt(int x, int y) {
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(own_)).data->root;
        auto* image = xcb_get_image_reply(own_, xcb_get_image(own_, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(x), int16_t(y), 1, 1, ~0u),
                                          nullptr);
        uint32_t pixel = 0;
        if (image && xcb_get_image_data_length(image) >= 4) std::memcpy(&pixel, xcb_get_image_data(image), 4);
        std::free(image);
        return pixel & 0xffffff;
    }
    std::optional<json> row(uint32_t window) {
        for (auto& r : control("windows").value("data", json::array()))
            if (r.value("id", 0u) == window) return r;
        return std::nullopt;
    }
    static std::string joined(const std::vector<std::string>& parts) {
        std::string out;
        for (auto& p : parts) out += p + "; ";
        return out;
    }
};

TEST_F(X11Layers, AFullScreenClientCoversItsMonitorOverEverythingAndComesBackIntoItsSlot) {
    ASSERT_TRUE(startVornOnServer()) << log();
    const uint32_t one = ours({"--title", "one", "--color", "cc2200"});
    ASSERT_NE(one, 0u);
    const uint32_t two = ours({"--title", "two"});
    ASSERT_NE(two, 0u);
    json s;
    std::string why;
    ASSERT_TRUE(tiledInSlots(2, s, why)) << why << "\n" << log();
    const CGRect slot = geometry(one), other = geometry(two);
    const Rect monitor = e2e::rectOf(s["displays"][0]["frame"]);

    ASSERT_TRUE(runToEnd({"wmctrl", "-i", "-r", hex(one), "-b", "add,fullscreen"}));
    EXPECT_TRUE(within(10, [&] { return geometry(one) == CGRect(monitor.x, monitor.y, monitor.w, monitor.h); }))
        << "at " << geometry(one).minX() << "," << geometry(one).minY() << " " << geometry(one).width() << "x" << geometry(one).height();
    // Nothing of the program's is drawn over it: not the menu bar along the top, not the console.
    EXPECT_TRUE(within(10, [&] { return coveringAbove(one).empty(); })) << joined(coveringAbove(one)) << "\n" << log();
    EXPECT_TRUE(within(10, [&] { return pixelAt(int(monitor.x) + 3, int(monitor.y) + 3) == 0xcc2200; }))
        << std::hex << pixelAt(int(monitor.x) + 3, int(monitor.y) + 3);
    // Its display-sized frame is no refusal of its slot: it stays a tile, the other keeps its place.
    ASSERT_TRUE(within(10, [&] { return log().find("went fullscreen") != std::string::npos; })) << log();
    EXPECT_EQ(log().find("refused size"), std::string::npos) << log();
    EXPECT_EQ(row(one).value_or(json())["floating"], false) << control("windows").dump();
    EXPECT_EQ(geometry(two), other);

    ASSERT_TRUE(runToEnd({"wmctrl", "-i", "-r", hex(one), "-b", "remove,fullscreen"}));
    EXPECT_TRUE(within(10, [&] { return geometry(one) == slot && geometry(two) == other; }))
        << "at " << geometry(one).minX() << "," << geometry(one).minY() << " " << geometry(one).width() << "x" << geometry(one).height()
        << "\n" << log();
    EXPECT_EQ(row(one).value_or(json())["floating"], false) << control("windows").dump();
    EXPECT_EQ(log().find("refused size"), std::string::npos) << log();
}

// A modal dialog larger than the room its parent's centre leaves (mousepad's Open File on a tile at
// the side): it opens whole inside the display's visible frame, over the program's own windows.
TEST_F(X11Layers, AModalDialogOpensWholeOnItsDisplayOverTheProgramsTilesAndBars) {
    ASSERT_TRUE(startVornOnServer()) << log();
    const uint32_t parent = ours({"--title", "parent"});
    ASSERT_NE(parent, 0u);
    ASSERT_NE(ours({"--title", "beside"}), 0u);
    json s;
    std::string why;
    ASSERT_TRUE(tiledInSlots(2, s, why)) << why << "\n" << log();
    const Rect visible = e2e::rectOf(s["displays"][0]["visible"]);

    const uint32_t dialog =
        ours({"--title", "open file", "--type", "DIALOG", "--transient-for", hex(parent), "--modal", "--size", "1300x700"});
    ASSERT_NE(dialog, 0u);
    auto inside = [&] {
        const CGRect g = geometry(dialog);
        return g.width() == 1300 && g.height() == 700 && g.minX() >= visible.x && g.minY() >= visible.y &&
               g.maxX() <= visible.maxX() && g.maxY() <= visible.maxY();
    };
    EXPECT_TRUE(within(10, inside)) << "at " << geometry(dialog).minX() << "," << geometry(dialog).minY() << " in "
                                    << visible.x << "," << visible.y << " " << visible.w << "x" << visible.h;
    EXPECT_TRUE(within(10, [&] { return coveringAbove(dialog).empty(); })) << joined(coveringAbove(dialog)) << "\n" << log();
}

}  // namespace
}  // namespace vorn::test
