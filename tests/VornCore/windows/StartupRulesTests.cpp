// The pure rules of start-up and quit: the plausibility cut of learned minimums, the quit cascade,
// and the unread-conversations flash.
#include <gtest/gtest.h>

#include "VornCore/windows/PlausibilityCut.h"
#include "VornCore/windows/QuitCascade.h"
#include "VornCore/windows/UnreadText.h"

namespace vorn {
namespace {

TEST(WindowManagerStartRules, PlausibilityCutOfLearnedMinimums) {
    // The limits are shares of the area inside the chrome: 30 % of 1440 - 150 gives 387, and half
    // of 875 - 36 - 12 gives 413.5.
    const auto limits = PlausibilityCut::limits(1440, 875, {150, 36, 12});
    EXPECT_DOUBLE_EQ(limits.width, 387);
    EXPECT_DOUBLE_EQ(limits.height, 413.5);
    struct Case {
        double w, h;
        bool changed, keep;
        double keptW, keptH;
    };
    // A side above its limit becomes 0, meaning no minimum, while the other side survives: 900 by
    // 300 turns into 0 by 300. A side equal to its limit stays. If both are too large, nothing is
    // worth keeping and the kept sizes are not looked at.
    for (const auto& c : {Case{900, 300, true, true, 0, 300}, Case{300, 300, false, true, 300, 300},
                          Case{900, 500, true, false, 0, 0}, Case{0, 300, false, true, 0, 300},
                          Case{387, 413.5, false, true, 387, 413.5}, Case{200, 414, true, true, 200, 0}}) {
        auto out = PlausibilityCut::cut(c.w, c.h, limits);
        EXPECT_EQ(out.changed, c.changed) << c.w << "×" << c.h;
        EXPECT_EQ(out.keep, c.keep) << c.w << "×" << c.h;
        if (out.keep) {
            EXPECT_EQ(out.width, c.keptW);
            EXPECT_EQ(out.height, c.keptH);
        }
    }
}

// A tile stays if its workspace is shown and enough of its known frame lies inside the visible
// frame; 60 % suffices and 40 % does not. A float is excused from the workspace condition but not
// from the area one, so a parked float with a single point inside still moves.
TEST(WindowManagerStartRules, QuitCascade) {
    const Rect v{0, 25, 1440, 800};
    struct Case {
        const char* name;
        std::optional<Rect> known;
        bool shown, floating, stays;
    };
    const Case cases[] = {
        {"60 % inside", Rect{1440 - 600, 100, 1000, 400}, true, false, true},
        {"40 % inside", Rect{1440 - 400, 100, 1000, 400}, true, false, false},
        {"other workspace", Rect{100, 100, 500, 400}, false, false, false},
        {"unknown frame", std::nullopt, true, false, false},
        {"no area", Rect{100, 100, 0, 400}, true, false, false},
        {"float on a display showing another workspace", Rect{100, 100, 500, 400}, false, true, true},
        {"parked float", Rect{1439, 824, 500, 400}, false, true, false},
    };
    for (const auto& c : cases) EXPECT_EQ(QuitCascade::staysPut(c.known, v, c.shown, c.floating), c.stays) << c.name;

    EXPECT_EQ(QuitCascade::placement(0, std::nullopt, v), (Rect{40, 65, 480, 320}));
    // Each step shifts by 26 points, so index 3 adds 78 to the first place at (40, 65). The width
    // is cut to 1440 - 80 = 1360 and the height raised to 320.
    EXPECT_EQ(QuitCascade::placement(3, Rect{0, 0, 2000, 100}, v), (Rect{40 + 78, 65 + 78, 1360, 320}));
    // Index 10 wraps round to the first place, which keeps the cascade from walking off the
    // screen.
    EXPECT_EQ(QuitCascade::placement(10, Rect{0, 0, 600, 500}, v), (Rect{40, 65, 600, 500})) << "the 11th starts again";
}

TEST(WindowManagerStartRules, UnreadFlash) {
    EXPECT_EQ(UnreadText::flash({"Ann", "Bo"}), "✉ ANN · BO");
    EXPECT_EQ(UnreadText::flash({"Ann", "Bo", "Cy"}), "✉ ANN · BO · CY");
    // At most three names are written out; the rest become a number, here 5 - 3 = 2.
    EXPECT_EQ(UnreadText::flash({"Ann", "Bo", "Cy", "Di", "Ed"}), "✉ ANN · BO · CY +2");
}

}  // namespace
}  // namespace vorn
