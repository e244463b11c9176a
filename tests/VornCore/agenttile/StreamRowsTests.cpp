/*
 * Checks the arithmetic behind a scrolling stream and its controls, without drawing anything.
 * Items are filtered, given heights and laid out as rows; an anchor taken from those rows finds
 * the reading position again after a relayout. Swipe events are fed in order to a stateful handler
 * that answers with a tab flip, a scroll or neither. The last tests turn a position on the side
 * rail into a scroll target and fit a picture into a view.
 */
#include <gtest/gtest.h>

#include "VornCore/agenttile/RailScroll.h"
#include "VornCore/agenttile/StreamRows.h"
#include "VornCore/agenttile/SwipeScroll.h"

namespace vorn {
namespace {

using StreamItem = AgentStream::Item;
using StreamKind = AgentStream::Kind;

// Leaves the time unset; tests that depend on a timestamp assign it afterwards.
StreamItem item(std::string id, StreamKind kind, std::string text, std::string tag = "SAYS", std::optional<std::string> detail = {}) {
    StreamItem it;
    it.id = std::move(id);
    it.kind = kind;
    it.text = std::move(text);
    it.tag = std::move(tag);
    it.detail = std::move(detail);
    return it;
}

std::vector<std::string> ids(const std::vector<StreamItem>& items) {
    std::vector<std::string> out;
    for (const StreamItem& i : items) out.push_back(i.id);
    return out;
}

// The query is trimmed and compared without regard to case, and a blank one matches everything. It
// looks beyond the text: "needle" occurs only in the detail of item 2, and "hail" finds item 3
// although its text is "go". The pinned prompt bypasses both the kind filter and the query, so it
// shows even when nothing else does.
TEST(StreamView, VisibleFilterAndPinnedPrompt) {
    using V = std::vector<std::string>;
    const std::vector<StreamItem> items{item("1", StreamKind::says, "Hello World"), item("2", StreamKind::tool, "ls", "BASH", "Needle.txt"),
                                  item("3", StreamKind::hail, "go", "HAIL")};
    const StreamItem pinned = item("p", StreamKind::ask, "allow?", "PERMIT");
    EXPECT_EQ(ids(StreamRows::visible(items, StreamRows::allKinds(), " \t ", std::nullopt)), (V{"1", "2", "3"}));
    EXPECT_EQ(ids(StreamRows::visible(items, StreamRows::allKinds(), " WORLD ", std::nullopt)), (V{"1"}));
    EXPECT_EQ(ids(StreamRows::visible(items, StreamRows::allKinds(), "needle", std::nullopt)), (V{"2"}));
    EXPECT_EQ(ids(StreamRows::visible(items, StreamRows::allKinds(), "hail", std::nullopt)), (V{"3"}));
    EXPECT_EQ(ids(StreamRows::visible(items, {}, "", pinned)), (V{"p"}));
    EXPECT_EQ(ids(StreamRows::visible(items, {StreamKind::says}, "zzz", pinned)), (V{"p"}));
    EXPECT_TRUE(StreamRows::visible(items, {StreamKind::fault}, "", std::nullopt).empty());
}

TEST(StreamView, RowHeightsAndCaps) {
    StreamItem timed = item("t", StreamKind::says, "x");
    timed.at = IsoDate::parse("2026-01-01T00:00:00.000Z");
    const StreamItem untimed = item("u", StreamKind::says, "x");
    StreamItem ask = item("a", StreamKind::ask, "q?", "ASK");
    // A body of 5 is raised to a minimum of 20, or 34 when the item has a time.
    EXPECT_EQ(StreamRows::rowHeight(untimed, {5, std::nullopt}), 20);
    EXPECT_EQ(StreamRows::rowHeight(timed, {5, std::nullopt}), 34);
    // Fractional heights end in a whole number: 40 and 10.2 come to 55 with the spacing included.
    EXPECT_EQ(StreamRows::rowHeight(untimed, {40, 10.2}), 55);
    EXPECT_EQ(StreamRows::rowHeight(ask, {18, std::nullopt, 2}), 18 + 68 + 20);
    EXPECT_EQ(StreamRows::rowHeight(untimed, {17, std::nullopt, 0, true}), 121);
    // The width loses 96, as 900 gives 804, but never drops below 80: 150 would leave just 54.
    EXPECT_EQ(StreamRows::textWidth(150), 80);
    EXPECT_EQ(StreamRows::textWidth(900), 804);
    EXPECT_EQ(StreamRows::gapAfter(item("c", StreamKind::cmd, "")), 8);
    EXPECT_EQ(StreamRows::gapAfter(untimed), 14);
    // Heights round up. The warning starts strictly above 5000, while the height itself is capped
    // only at 20000. An infinite measurement yields 40 instead of that cap.
    EXPECT_EQ(StreamRows::bodyHeight(12.2).height, 13);
    EXPECT_FALSE(StreamRows::bodyHeight(5000).warn);
    EXPECT_TRUE(StreamRows::bodyHeight(5000.5).warn);
    EXPECT_EQ(StreamRows::bodyHeight(90000).height, 20000);
    EXPECT_EQ(StreamRows::bodyHeight(std::numeric_limits<double>::infinity()).height, 40);
}

TEST(StreamView, AnchorRestoresToTheNearerDuplicate) {
    StreamItem a = item("a", StreamKind::says, std::string(70, 'x'));
    a.at = IsoDate::parse("2026-01-01T00:00:01.5Z");
    const StreamItem b = item("b", StreamKind::says, "other");
    // The key joins time, tag and the first 60 characters of the text, with 0.0 for a missing
    // time. Identical items therefore share a key, which is why the anchor also stores the row
    // position.
    EXPECT_EQ(StreamRows::anchorKey(b), "0.0|SAYS|other");
    EXPECT_EQ(StreamRows::anchorKey(a), "1767225601.5|SAYS|" + std::string(60, 'x'));
    const std::vector<StreamItem> items{a, b, a};
    const std::vector<StreamRows::Row> rows{{6, 100}, {120, 40}, {174, 100}};
    // Rows are given as top and height. Scroll position 190 falls in the row from 174 to 274, so
    // the offset into it is 16.
    const auto anchor = StreamRows::anchor(items, rows, 190);
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->y, 174);
    EXPECT_EQ(anchor->offset, 16);
    // After a relayout that moved both copies, the one nearer the old position wins.
    const std::vector<StreamRows::Row> moved{{50, 100}, {160, 40}, {214, 100}};
    // The copies now start at 50 and 214, which are 124 and 40 away from the old 174. The second
    // wins, and 214 plus the offset 16 gives 230.
    EXPECT_EQ(StreamRows::restoreTarget(*anchor, items, moved, 2000, 300), 230);
    EXPECT_EQ(StreamRows::restoreTarget(*anchor, items, moved, 400, 300), 100);  // clamped to the end
    // An unknown key gives no target, and likewise a position below the last row gives no anchor.
    EXPECT_FALSE(StreamRows::restoreTarget({"gone", 0, 0}, items, moved, 2000, 300));
    EXPECT_FALSE(StreamRows::anchor(items, rows, 500));
    // Content shorter than the view must give 0, not a negative offset.
    EXPECT_EQ(StreamRows::endTarget(200, 300), 0);
    EXPECT_EQ(StreamRows::endTarget(900, 300), 600);
}

TEST(SwipeScroll, GesturesTable) {
    using E = SwipeScroll::Event;
    struct Case {
        const char* name;
        std::vector<E> events;
        std::vector<int> flips;
        int scrolled;
    };
    // Splits the distance evenly over the steps, marking the first and the last, so -200 in 10
    // steps sends -20 each. Two trailing events with other flags follow, the first still moving
    // sideways; they must not cause another flip.
    auto gesture = [](double dx, double dy, int steps, bool inverted = false) {
        std::vector<E> out;
        for (int i = 0; i < steps; ++i)
            out.push_back({dx / steps, dy / steps, true, i == 0, i == steps - 1, false, true, false, false, inverted});
        out.push_back({dx / steps, 0, true, false, false, false, false, true, false, inverted});
        out.push_back({0, 0, true, false, false, false, false, true, true, inverted});
        return out;
    };
    // Both gestures go through one handler, so its state has to reset between them for the second
    // flip to appear.
    std::vector<E> twice = gesture(-200, 0, 10);
    for (const E& e : gesture(200, 0, 10)) twice.push_back(e);
    // The third field is false here, unlike in the gestures above. Such events scroll each time
    // and never flip, even though they add up to 120 sideways.
    std::vector<E> wheel{{-40, 0, false}, {-40, 0, false}, {-40, 0, false}};
    const Case cases[] = {
        // A device delta below 0 without inversion is the fingers moving right: the previous tab.
        {"200 points flip once", gesture(-200, 0, 10), {-1}, 0},
        {"the other way flips forward", gesture(200, 0, 10), {1}, 0},
        {"inverted deltas", gesture(200, 0, 10, true), {-1}, 0},
        {"diagonal never", gesture(-200, -140, 10), {}, 12},
        {"two gestures two flips", twice, {-1, 1}, 0},
        {"wheel never", wheel, {}, 3},
        {"short sideways no flip", gesture(-40, 0, 4), {}, 1},
    };
    for (const Case& c : cases) {
        // A new handler for each case keeps gesture state from leaking into the next one.
        SwipeScroll swipe;
        std::vector<int> flips;
        int scrolled = 0;
        for (const E& e : c.events) {
            const auto out = swipe.handle(e);
            if (out.flip) flips.push_back(*out.flip);
            if (out.scroll) ++scrolled;
        }
        EXPECT_EQ(flips, c.flips) << c.name;
        EXPECT_EQ(scrolled, c.scrolled) << c.name;
    }
}

TEST(RightRail, TrackScrolling) {
    // Strip 26 high: the track starts at 28; a rail 428 high has a track of 400.
    EXPECT_EQ(RailScroll::track(30, 428, 26), (Rect{20, 28, 10, 400}));
    // The pointer's share of the track is applied to the content height, less half the view, then
    // clamped. At 228 that is 200 of 400, so 1000 - 250 = 750; at the top -250 becomes 0, and at
    // the bottom 1750 becomes 1500.
    EXPECT_EQ(RailScroll::target(28, 428, 26, 2000, 500), 0);       // the very top: the start
    EXPECT_EQ(RailScroll::target(428, 428, 26, 2000, 500), 1500);    // the very bottom: the end
    EXPECT_EQ(RailScroll::target(228, 428, 26, 2000, 500), 750);     // the middle centred
    EXPECT_EQ(RailScroll::target(300, 428, 26, 300, 500), 0);        // shorter than the view
    // A track of height 0 must not be divided by. The offset 0.5 is used as the share, giving 1000
    // - 250.
    EXPECT_EQ(RailScroll::target(28.5, 28, 26, 2000, 500), 750);     // a 0-high track: the offset itself
    // The clickable area reaches left of the drawn track, which starts at x 20: 15 still hits, 13
    // does not.
    EXPECT_TRUE(RailScroll::hits(15, 100, 30, 428, 26));
    EXPECT_FALSE(RailScroll::hits(13, 100, 30, 428, 26));
    EXPECT_FALSE(RailScroll::hits(25, 5, 30, 428, 26));  // the top bar passes clicks through
}

}  // namespace
}  // namespace vorn

#include "VornCore/agenttile/LightboxFit.h"

namespace vorn {
namespace {

TEST(Lightbox, FitsAndCentres) {
    const Rect view{0, 0, 1000, 800};
    EXPECT_EQ(LightboxFit::picture(view, 100, 50), (Rect{300, 296, 400, 200}));  // four times, 4 above centre
    // With a margin of 24 per side, 952 by 752 remains. The width limits the scale to 0.238, so
    // the height is 238, and the top is 281 less 4.
    EXPECT_EQ(LightboxFit::picture(view, 4000, 1000), (Rect{24, 277, 952, 238}));
    // A picture without width has no usable ratio, so it gets the full available area.
    EXPECT_EQ(LightboxFit::picture(view, 0, 50), (Rect{24, 20, 952, 752}));
    // The pill is placed from the top right corner: 872 + 116 leaves 12 to the right edge.
    EXPECT_EQ(LightboxFit::pill(view), (Rect{872, 10, 116, 26}));
}

}  // namespace
}  // namespace vorn
