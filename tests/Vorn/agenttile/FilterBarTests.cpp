/*
 * Checks the agent tile's smaller views one at a time: filter bar, slash menu, picture lightbox,
 * review tray, live status row, right rail and swipe scrolling. The click tests give a view a
 * fixed frame, send it mouse events converted from its own coordinates to the window's, and
 * compare the resulting callbacks, files or offsets with exact values. The filter bar is drawn
 * before its buttons are clicked, and the review tray is clicked both before and after drawing.
 * The lightbox's closing is timed by advancing the loop, and the rail test joins two views, with
 * clicks on one scrolling the other.
 */
#include <gtest/gtest.h>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/TextField.h"
#include "Vorn/agenttile/FilterBar.h"
#include "Vorn/theme/Theme.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn {
namespace {

using Kind = AgentStream::Kind;
using FilterBarTest = test::UiTest;

TEST_F(FilterBarTest, GroupsToggleAndEmitTheirKindsWithTheQuery) {
    Theme::resetForTesting();
    auto bar = View::make<FilterBar>(CGRect(0, 0, 600, 26));
    bar->layout();
    // The field takes the rest of the bar from x = 284, 600 - 284 = 316, with 3 points above and
    // below it: 26 - 6 = 20.
    EXPECT_EQ(bar->field->frame(), CGRect(284, 3, 316, 20));
    Bitmap bitmap(600, 26);
    GraphicsContext ctx(bitmap);
    bar->draw(ctx, bar->bounds());
    std::vector<std::pair<FilterBar::Kinds, std::string>> reports;
    bar->onChange = [&](const FilterBar::Kinds& k, const std::string& q) { reports.emplace_back(k, q); };
    const auto click = [&](double x) {
        Event e = Event::mouse(EventType::leftMouseDown, CGPoint{});
        e.locationInWindow = bar->convertToWindow({x, 10});
        bar->mouseDown(e);
    };
    // The four groups are hit at x = 10, 80, 150 and 220. They start switched on, so each of these
    // clicks removes kinds.
    click(80);   // HAIL off
    click(220);  // ASK off
    ASSERT_EQ(reports.size(), 2u);
    // Two groups are still on but three kinds are left, so one group covers more than one kind.
    EXPECT_EQ(reports[1].first, (FilterBar::Kinds{Kind::says, Kind::tool, Kind::fault}));
    click(10);
    click(150);
    // With the four groups off the bar reports an empty set rather than falling back to showing
    // everything.
    EXPECT_TRUE(reports.back().first.empty());
    // x = 400 lies inside the text field's frame, so the number of reports stays at four.
    click(400);  // not a button
    EXPECT_EQ(reports.size(), 4u);
    bar->field->setStringValue("needle");
    // The query goes out through the same onChange as the buttons. The text must already be set
    // when this callback runs.
    bar->controlTextDidChange(*bar->field);
    EXPECT_EQ(reports.back().second, "needle");
    const auto target = bar->hoverTarget({75, 5});
    ASSERT_TRUE(target);
    EXPECT_EQ(target->key, "f1");
    EXPECT_EQ(target->radius, 13);
}

}  // namespace
}  // namespace vorn

#include "Vorn/agenttile/SlashMenu.h"

namespace vorn {
namespace {

using SlashMenuTest = test::UiTest;

// Rows are 26 points high below a 4-point margin, so y maps to (y - 4) / 26 rounded down: 30 gives
// row 1, 81.5 gives row 2, and 82 is past the third row and gives nothing.
TEST_F(SlashMenuTest, RowsAtFourPointsAndBelowTheLastRow) {
    auto menu = View::make<SlashMenu>(CGRect(0, 0, 400, 100));
    menu->items.resize(3);
    menu->items[1].name = "review";
    EXPECT_EQ(menu->rowAt(0), 0u);  // the top 4 points count as the first row
    EXPECT_EQ(menu->rowAt(4 + 26), 1u);
    EXPECT_EQ(menu->rowAt(4 + 3 * 26 - 0.5), 2u);
    EXPECT_FALSE(menu->rowAt(4 + 3 * 26));
    std::vector<std::string> picked;
    menu->onPick = [&](const SlashCommand& c) { picked.push_back(c.name); };
    const auto click = [&](double y) {
        Event e = Event::mouse(EventType::leftMouseDown, CGPoint{});
        e.locationInWindow = menu->convertToWindow({20, y});
        menu->mouseDown(e);
    };
    // (40 - 4) / 26 is about 1.4, so this picks row 1, the only item given a name.
    click(40);
    click(95);  // below the last row: nothing changes
    EXPECT_EQ(picked, (std::vector<std::string>{"review"}));
    EXPECT_EQ(menu->sel, 1);
}

}  // namespace
}  // namespace vorn

#include <filesystem>

#include "Platform/files/Paths.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/agenttile/Lightbox.h"
#include "VornCore/text/Url.h"
#include "tests/support/TestSupport.h"

namespace vorn {
namespace {

using LightboxView = test::UiTest;

TEST_F(LightboxView, FitsThePictureSavesOncePerPictureAndClosesOnEscape) {
    test::TempDir home{"vorn-lightbox"};
    // Saved pictures go under Paths::caches(), so HOME points at a temporary folder and the file
    // count below covers this test alone. Being declared after the folder, it is destroyed before
    // it.
    test::ScopedEnv env{"HOME", home.path()};
    auto box = View::make<Lightbox>(CGRect(0, 0, 1000, 800));
    Bitmap pixels(100, 50);
    box->show(Image(pixels), std::string("\x89PNG-bytes", 10));
    // The 100 by 50 picture is enlarged four times and keeps its shape. It is centred across,
    // (1000 - 400) / 2 = 300, but sits at 296 vertically, 4 points off the centred 300.
    EXPECT_EQ(box->picture->frame(), CGRect(300, 296, 400, 200));
    // The ring lies 3 points outside the picture on each side: 300 - 3 = 297 and 400 + 6 = 406.
    EXPECT_EQ(box->frameRing->frame(), CGRect(297, 293, 406, 206));
    EXPECT_EQ(box->pillRect, CGRect(872, 10, 116, 26));
    const auto click = [&](CGPoint p) {
        Event e = Event::mouse(EventType::leftMouseDown, CGPoint{});
        e.locationInWindow = box->convertToWindow(p);
        box->mouseDown(e);
    };
    click({900, 20});
    // A second click for the same picture writes no second file, as the count below shows.
    click({900, 20});
    const std::string folder = Paths::caches() + "/stream-images";
    std::vector<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(folder)) files.push_back(f.path().filename());
    ASSERT_EQ(files.size(), 1u);
    // Of the 26 characters, "image-" and ".png" take 10, which leaves 16 between them.
    EXPECT_TRUE(files[0].starts_with("image-") && files[0].ends_with(".png") && files[0].size() == 26) << files[0];
    EXPECT_EQ(URLOpener::opened().back(), Url::file(folder + "/" + files[0]).absolute());
    EXPECT_FALSE(box->isHidden());
    box->keyDown(Event::key(53, "\x1b"));
    EXPECT_FALSE(box->isHidden());  // fading out
    // Escape only starts the fade; the view becomes hidden once hideSeconds have passed on the
    // loop.
    loop().advance(Lightbox::hideSeconds);
    EXPECT_TRUE(box->isHidden());
    // Without bytes the pill closes the overlay.
    box->show(Image(pixels), std::nullopt);
    click({900, 20});
    loop().advance(Lightbox::hideSeconds);
    EXPECT_TRUE(box->isHidden());
}

}  // namespace
}  // namespace vorn

#include "Vorn/agenttile/ReviewTray.h"

namespace vorn {
namespace {

using ReviewTrayTest = test::UiTest;

TEST_F(ReviewTrayTest, ClicksRouteToSendClearOrList) {
    auto tray = View::make<ReviewTray>(CGRect(0, 0, 500, 26));
    const auto click = [&](double x) {
        Event e = Event::mouse(EventType::leftMouseDown, CGPoint{});
        e.locationInWindow = tray->convertToWindow({x, 12});
        tray->mouseDown(e);
    };
    click(480);  // no callbacks: nothing happens
    std::string got;
    tray->onSend = [&] { got += "send "; };
    tray->onClear = [&] { got += "clear "; };
    tray->onList = [&] { got += "list "; };
    click(480);  // before the first drawing every click lists
    // The count is set before drawing, and sendRect and clearRect are read only after it, because
    // clicks are not told apart until the tray has been drawn.
    tray->count = 2;
    Bitmap bitmap(500, 26);
    GraphicsContext ctx(bitmap);
    tray->draw(ctx, tray->bounds());
    click(tray->sendRect.origin.x + 5);
    click(tray->clearRect.origin.x + 5);
    click(20);
    EXPECT_EQ(got, "list send clear list ");
    tray->resetCursorRects();
}

}  // namespace
}  // namespace vorn

#include "Vorn/agenttile/LiveRow.h"
#include "Vorn/theme/MotionPreference.h"

namespace vorn {
namespace {

using LiveRowTest = test::UiTest;

TEST_F(LiveRowTest, StatusFadesOnceAndTheClockIsAlwaysRewritten) {
    Theme::resetForTesting();
    MotionPreference::setReduceMotion(false);
    auto row = View::make<LiveRow>(CGRect(0, 0, 600, 30));
    row->layout();
    // The status runs from 88 to 88 + 442 = 530, which leaves 70 points at the right of the
    // 600-point row.
    EXPECT_EQ(row->status->frame(), CGRect(88, 1, 442, 18));
    // 0.22 * 508 = 111.76, so the 60-point minimum does not apply at this width.
    EXPECT_EQ(row->scan->frame().size.width, std::max(0.22 * 508, 60.0));
    row->set("Reading files", "0:05");
    ASSERT_NE(row->status->animation("fade"), nullptr);
    row->status->removeAllAnimations();
    row->set("Reading files", "0:06");
    EXPECT_EQ(row->status->animation("fade"), nullptr);  // the same status does not fade again
    EXPECT_EQ(row->clock->displayedText().string(), "0:06");
    MotionPreference::setReduceMotion(true);
    row->set("Writing", "0:07");
    EXPECT_EQ(row->status->animation("fade"), nullptr);
    // Reduce Motion drops the fade but not the change of text.
    EXPECT_EQ(row->status->displayedText().string(), "Writing");
    // The preference is static, so it is put back for the tests that follow.
    MotionPreference::setReduceMotion(false);
}

}  // namespace
}  // namespace vorn

#include "Vorn/agenttile/RightRail.h"
#include "Vorn/agenttile/SwipeScrollView.h"

namespace vorn {
namespace {

using RightRailView = test::UiTest;

// The tile's views are flipped, so the rail's holder is too.
struct FlippedHolder : View {
    using View::View;
    // With y growing downwards, the rail's top strip lies at small y, as the hit tests below
    // assume.
    bool isFlipped() const override { return true; }
};

TEST_F(RightRailView, TrackClicksScrollTheTranscriptAndTheBarPassesThrough) {
    auto holder = View::make<FlippedHolder>(CGRect(0, 0, 300, 428));
    auto rail = View::make<RightRail>(CGRect(0, 0, 30, 428));
    rail->stripHeight = 26;
    holder->addSubview(rail);
    auto scroll = View::make<SwipeScrollView>(CGRect(0, 0, 300, 500));
    scroll->setDocumentView(View::make<View>(CGRect(0, 0, 300, 2000)));
    rail->scroll = scroll;
    EXPECT_EQ(rail->hitTest({25, 5}), nullptr);  // the top bar
    EXPECT_EQ(rail->hitTest({13, 200}), nullptr);
    // Hits begin somewhere between x = 13 and x = 15; the part to the left lets clicks through.
    EXPECT_EQ(rail->hitTest({15, 200}), rail.get());
    Event e = Event::mouse(EventType::leftMouseDown, CGPoint{});
    e.locationInWindow = rail->convertToWindow({25, 228});
    // A 2000-point document in a 500-point view can scroll 1500. y = 228 is midway between 28 and
    // 428, so the offset is 750, and dragging to the bottom at 428 gives the full 1500.
    rail->mouseDown(e);
    EXPECT_EQ(scroll->contentOffset().y, 750);
    e.locationInWindow = rail->convertToWindow({25, 428});
    rail->mouseDragged(e);
    EXPECT_EQ(scroll->contentOffset().y, 1500);
}

TEST_F(RightRailView, SideSwipesFlipOnceAndNeverScroll) {
    auto scroll = View::make<SwipeScrollView>(CGRect(0, 0, 300, 500));
    scroll->setDocumentView(View::make<View>(CGRect(0, 0, 300, 2000)));
    std::vector<int> flips;
    scroll->onFlip = [&](int d) { flips.push_back(d); };
    for (int i = 0; i < 10; ++i) {
        Event e = Event::mouse(EventType::scrollWheel, CGPoint{});
        e.scrollingDeltaX = -20;
        e.hasPreciseScrollingDeltas = true;
        // Phase 1 begins the gesture, 4 continues it and 8 ends it, so the ten events form one
        // swipe of 10 * -20 = -200 points.
        e.phase = i == 0 ? 1 : i == 9 ? 8 : 4;
        scroll->scrollWheel(e);
    }
    // The whole gesture gives one flip, with the sign of the horizontal movement.
    EXPECT_EQ(flips, std::vector<int>{-1});
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

}  // namespace
}  // namespace vorn
