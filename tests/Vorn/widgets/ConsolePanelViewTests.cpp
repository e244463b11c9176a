// What the three console panels share, run on each of them: a click runs the first region under the
// pointer once, even when it redraws the panel; a click outside every region runs none; a panel too
// small to draw shows nothing and offers nothing to click.
#include <gtest/gtest.h>

#include "Platform/ui/Event.h"
#include "Vorn/bridge/BridgeView.h"
#include "Vorn/cloudflare/CloudflareView.h"
#include "Vorn/tollo/TolloView.h"
#include "tests/Vorn/widgets/ConsolePanelFixture.h"

namespace vorn::test {
namespace {

template <class Panel>
std::shared_ptr<Panel> makePanel(CGRect frame) {
    if constexpr (std::is_same_v<Panel, BridgeView>) return BridgeView::make(frame);
    else return std::make_shared<Panel>(frame);
}

template <class Panel>
struct ConsolePanels : ConsolePanelFixture<Panel> {
    ConsolePanels() : ConsolePanelFixture<Panel>("vorn-console-panel") {}

    void make(double w, double h) {
        this->view = makePanel<Panel>(CGRect(0, 0, w, h));
        this->view->now = [] { return 1'800'000'000.0; };
        this->view->rebuild();
    }
    void clickAt(CGPoint point) {
        Event down = Event::mouse(EventType::leftMouseDown, CGPoint{});
        down.locationInWindow = this->view->convertToWindow(point);
        this->view->mouseDown(down);
    }
};

using Panels = ::testing::Types<CloudflareView, TolloView, BridgeView>;
TYPED_TEST_SUITE(ConsolePanels, Panels);

TYPED_TEST(ConsolePanels, AClickRunsTheFirstRegionUnderThePointerOnce) {
    this->make(1400, 820);
    auto& view = this->view;
    ASSERT_FALSE(view->hits.empty()) << "the panel offers its own regions";
    int first = 0, second = 0;
    const size_t own = view->hits.size();
    // The first region redraws the panel while it runs, which replaces every region.
    view->hits.insert(view->hits.begin(), {{CGRect(600, 700, 40, 20), [&] {
                                               ++first;
                                               view->rebuild();
                                           }},
                                           {CGRect(600, 700, 80, 20), [&] { ++second; }}});
    this->clickAt({610, 710});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0) << "only the first region under the pointer runs";
    EXPECT_EQ(view->hits.size(), own) << "the redraw put back the panel's own regions";

    view->hits.insert(view->hits.begin(), {CGRect(600, 700, 80, 20), [&] { ++second; }});
    this->clickAt({670, 710});
    EXPECT_EQ(second, 1);
    this->clickAt({1399, 819});
    EXPECT_EQ(first + second, 2) << "a click outside every region runs none";
}

TYPED_TEST(ConsolePanels, APanelTooSmallToDrawShowsNothing) {
    for (const CGSize size : {CGSize{400, 820}, CGSize{1400, 300}}) {
        this->make(size.width, size.height);
        EXPECT_TRUE(this->texts().empty()) << size.width << "\u00d7" << size.height;
        EXPECT_TRUE(this->view->hits.empty());
    }
    this->make(401, 301);
    EXPECT_FALSE(this->texts().empty()) << "just large enough";
}

}  // namespace
}  // namespace vorn::test
