// A touchpad's swipe on the X11 desk reaches the transcript as a trackpad's phased scrolling: a
// sideways swipe flips the tab once, toward the fingers' direction as on the Mac; an upright one
// scrolls the transcript and flips nothing; one cancelled before it went far flips nothing.
#include <gtest/gtest.h>

#include <vector>

#include "Platform/ui/EventConversion.h"
#include "Platform/x11/XIGestures.h"
#include "Vorn/agenttile/SwipeScrollView.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn {
namespace {

using TouchpadSwipe = test::UiTest;
using x11::XIGesture;

// A swipe of `fingers` in `steps` equal moves of (dx, dy) pixels, ended or cancelled.
std::vector<XIGesture> swipe(double dx, double dy, int steps, bool cancelled = false, uint32_t fingers = 3) {
    std::vector<XIGesture> events;
    XIGesture g;
    g.kind = XIGesture::Kind::swipe;
    g.fingers = fingers;
    g.rootX = 500;
    g.rootY = 400;
    events.push_back(g);
    g.stage = XIGesture::Stage::update;
    g.dx = dx;
    g.dy = dy;
    for (int i = 0; i < steps; ++i) events.push_back(g);
    g.stage = XIGesture::Stage::end;
    g.dx = g.dy = 0;
    g.cancelled = cancelled;
    events.push_back(g);
    return events;
}

TEST_F(TouchpadSwipe, ASidewaysSwipeFlipsTheTabOnceAndAnUprightOneScrolls) {
    struct Case {
        const char* what;
        std::vector<std::vector<XIGesture>> swipes;
        std::vector<int> flips;
        bool scrolled;
    };
    const Case cases[] = {
        {"fingers to the left: the next tab", {swipe(-25, 1, 10)}, {1}, false},
        {"fingers to the right: the previous tab", {swipe(25, -2, 10)}, {-1}, false},
        {"four fingers flip as three do", {swipe(-30, 0, 5, false, 4)}, {1}, false},
        {"two swipes flip twice, one each", {swipe(-25, 0, 10), swipe(25, 0, 10)}, {1, -1}, false},
        {"fingers down scroll the transcript", {swipe(0, -20, 10)}, {}, true},
        {"a slant steeper than the sideways judgement scrolls", {swipe(-15, -12, 10)}, {}, true},
        {"a sideways swipe cancelled short of a flip", {swipe(-10, 0, 3, true)}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto scroll = View::make<SwipeScrollView>(CGRect(0, 0, 300, 500));
        scroll->setDocumentView(View::make<View>(CGRect(0, 0, 300, 2000)));
        scroll->scrollTo({0, 1000});
        std::vector<int> flips;
        scroll->onFlip = [&](int d) { flips.push_back(d); };
        x11::GestureTranslator translator;
        for (const auto& one : c.swipes)
            for (const auto& g : one) {
                const auto out = translator.feed(g);
                for (const CGEventRef& e : out.scrolls) scroll->scrollWheel(EventConversion::eventFrom(e));
            }
        EXPECT_EQ(flips, c.flips);
        EXPECT_EQ(scroll->contentOffset().y != 1000, c.scrolled) << scroll->contentOffset().y;
    }
}

}  // namespace
}  // namespace vorn
