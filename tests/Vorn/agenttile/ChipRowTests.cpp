/*
 * Builds a chip row on its own, feeds it data, paints it into a bitmap and then clicks it or opens
 * its menus. The tests follow three paths: chip data to fades, clicks and hover; pipeline runs to
 * the drawn stages, the ageing timer and the running pulse; links and background work to menu
 * items. Opened URLs and copied text are read back from the shared URLOpener and Pasteboard, so
 * URLOpener is reset before its contents are compared. The ageing timer is driven by advancing the
 * loop by hand.
 */
#include <gtest/gtest.h>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/Url.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn {
namespace {

using AgentPipeline::Stage;
using AgentPipeline::State;

// Motion is switched on before each test because the fade checks look for an animation that Reduce
// Motion suppresses. Both settings are static, so they could otherwise carry over from an earlier
// test.
struct ChipRowView : test::UiTest {
    ChipRowView() {
        Theme::resetForTesting();
        MotionPreference::setReduceMotion(false);
    }
    // The loop's wall clock rather than the system's, so run times stay in step with
    // loop().advance.
    Date now() { return RunLoop::main().clock().wallNow(); }
    // The tests paint again after changing the data and before reading rects or pipeRect, so
    // clicks land on what was last drawn.
    static void paint(View& v) {
        Bitmap bitmap(static_cast<int>(v.bounds().width()), static_cast<int>(v.bounds().height()));
        GraphicsContext ctx(bitmap, 1);
        v.draw(ctx, v.bounds());
    }
    // Takes p in the view's own coordinates and converts it, since a mouse event carries its
    // location in window coordinates.
    static Event at(View& v, CGPoint p) {
        Event e = Event::mouse(EventType::leftMouseDown, CGPoint{});
        e.locationInWindow = v.convertToWindow(p);
        return e;
    }
    // Leaving out ended gives a run that has not finished. The command follows the stage, so
    // Stage::build yields "make build", the text the menu test expects.
    static AgentPipeline::Run run(Stage stage, State state, std::optional<Date> at, std::optional<Date> ended = std::nullopt) {
        AgentPipeline::Run r;
        r.stage = stage;
        r.state = state;
        r.at = at;
        r.ended = ended;
        r.command = "make " + std::string(rawValue(stage));
        return r;
    }
};

TEST_F(ChipRowView, RebuildFadesOnlyOnChangeAndClicksReportWhereToPopUp) {
    auto row = View::make<ChipRow>(CGRect(0, 0, 900, 24));
    row->cwd = "/home/u/atlas";
    row->lastMeta.model = "claude-opus-4-1";
    row->lastMeta.permissionMode = "plan";
    row->rebuildChips();
    // One chip each for DIR, MODEL and MODE, the keys under which their rects are looked up below.
    ASSERT_EQ(row->chips.size(), 3u);
    EXPECT_NE(row->layer()->animation("chips"), nullptr);
    // Clears the first fade so that the next lookup can only find one added by the second rebuild.
    row->layer()->removeAllAnimations();
    row->rebuildChips();  // the same data: no fade
    EXPECT_EQ(row->layer()->animation("chips"), nullptr);
    MotionPreference::setReduceMotion(true);
    // The live mode differs from the stored "plan", so the missing fade is due to Reduce Motion
    // and not to equal data.
    row->liveMode = "acceptEdits";
    row->rebuildChips();
    EXPECT_EQ(row->layer()->animation("chips"), nullptr);
    MotionPreference::setReduceMotion(false);

    paint(*row);
    std::vector<std::pair<std::string, CGPoint>> calls;
    row->onModel = [&](View&, CGPoint p) { calls.emplace_back("model", p); };
    row->onMode = [&](View&, CGPoint p) { calls.emplace_back("mode", p); };
    row->onFilter = [&] { calls.emplace_back("filter", CGPoint{}); };
    const CGRect model = row->rects.at("MODEL");
    row->mouseDown(at(*row, {model.midX(), 12}));
    row->mouseDown(at(*row, {row->rects.at("MODE").midX(), 12}));
    row->mouseDown(at(*row, {row->funnelRect.midX(), 12}));
    ASSERT_EQ(calls.size(), 3u);
    // A chip reports its own lower left corner moved down 4 points, not the click point, so the
    // menu lines up with the chip wherever it was hit.
    EXPECT_EQ(calls[0].second, (CGPoint{model.minX(), model.maxY() + 4}));
    EXPECT_EQ(calls[1].first, "mode");
    EXPECT_EQ(calls[2].first, "filter");
    URLOpener::reset();
    row->mouseDown(at(*row, {row->rects.at("DIR").midX(), 12}));
    EXPECT_EQ(URLOpener::opened(), std::vector<std::string>{Url::file("/home/u/atlas").absolute()});

    // An empty folder shows "—" and opens nothing.
    row->cwd = "";
    row->rebuildChips();
    paint(*row);
    EXPECT_EQ(row->chips.front().second, "—");
    row->mouseDown(at(*row, {row->rects.at("DIR").midX(), 12}));
    // Still the one opening from the earlier click, as URLOpener is not reset in between.
    EXPECT_EQ(URLOpener::opened().size(), 1u);
    const auto hover = row->hoverTarget({row->rects.at("DIR").midX(), 12});
    ASSERT_TRUE(hover);
    EXPECT_EQ(hover->key, "DIR");
}

TEST_F(ChipRowView, PipelineDrawsEveryStageAgesEveryMinuteAndPulsesWhileRunning) {
    auto row = View::make<ChipRow>(CGRect(0, 0, 900, 24));
    paint(*row);
    EXPECT_EQ(row->pipeRect, CGRect());  // no runs: nothing drawn, no hit area
    EXPECT_FALSE(row->pipeAger);

    const Date t = now();
    // Of these two runs only the test stage is running, and that is what puts the pulse layer on
    // the row.
    row->setPipeline({run(Stage::build, State::passed, t - std::chrono::hours(2), t - std::chrono::hours(2)),
                      run(Stage::test, State::running, t - std::chrono::seconds(30))});
    EXPECT_TRUE(row->pipeAger);
    paint(*row);
    ASSERT_GT(row->pipeRect.width(), 0);
    // The pipeline is aligned to the right and ends 8 points before the funnel.
    EXPECT_DOUBLE_EQ(row->pipeRect.maxX(), row->funnelRect.minX() - 8);
    EXPECT_EQ(row->pipePulse->superlayer(), row->layer().get());
    EXPECT_NE(row->pipePulse->animation("breathe"), nullptr);

    // The ageing timer redraws once a minute while there are runs, and stops with them.
    row->clearNeedsDisplayRecursively();
    // The flag was just cleared, so a redraw request now comes from the timer firing within these
    // 60 seconds.
    loop().advance(60);
    EXPECT_TRUE(row->needsDisplay());
    // A failed deploy replaces both runs, and the next paint finds the pulse taken off the row.
    row->setPipeline({run(Stage::deploy, State::failed, t)});
    paint(*row);
    EXPECT_EQ(row->pipePulse->superlayer(), nullptr);  // no running stage
    row->setPipeline({});
    EXPECT_FALSE(row->pipeAger);

    // The pipeline menu lists the runs, all disabled, under its heading.
    const Date later = now();
    // The run began 5 minutes ago and ended 4 minutes ago. The menu shows 4M, so a finished run's
    // age counts from its end.
    row->setPipeline({run(Stage::build, State::passed, later - std::chrono::minutes(5), later - std::chrono::minutes(4))});
    const auto menu = row->pipelineMenu();
    // One heading, then two items for the run, its summary and its indented command: 1 + 2 = 3.
    ASSERT_EQ(menu->numberOfItems(), 3u);
    EXPECT_EQ(menu->item(0)->title, "PIPELINE · this session's last build, test and deploy");
    EXPECT_EQ(menu->item(1)->title, "BUILD · passed · 4M ago");
    EXPECT_EQ(menu->item(2)->title, "    make build");
    for (const auto& item : menu->items()) EXPECT_FALSE(item->isEffectivelyEnabled());
}

TEST_F(ChipRowView, LinksMenuNumbersNineListsThirtyAndCopies) {
    auto row = View::make<ChipRow>(CGRect(0, 0, 900, 24));
    std::vector<LinkFinder::Harvested> links;
    // 35 links go past both limits, the nine numbered titles and the thirty listed links.
    for (int i = 0; i < 35; ++i) links.push_back({*Url::parse("https://example.com/p" + std::to_string(i)), "ctx", std::nullopt});
    row->setLinks(links);
    EXPECT_TRUE(row->needsDisplay());
    row->clearNeedsDisplayRecursively();
    row->setLinks(links);
    EXPECT_FALSE(row->needsDisplay());  // the same URLs: no redraw
    const auto menu = row->linksMenu();
    EXPECT_EQ(menu->item(0)->title, "LINKS · 35 · click opens · ⌥ copies");
    EXPECT_EQ(menu->item(1)->title, "1  example.com/p0");
    EXPECT_EQ(menu->item(2)->title, "Copy  example.com/p0");
    EXPECT_TRUE(menu->item(2)->isAlternate);
    // Each link takes two items, the opener and its copying alternate, so link i sits at 1 + 2i:
    // p8 at 17 and p9 at 19.
    EXPECT_EQ(menu->item(17)->title, "9  example.com/p8");
    EXPECT_EQ(menu->item(19)->title, "example.com/p9");  // only the first nine are numbered
    // The heading, 30 links at two items each and two closing items make 63. The last five links
    // get no items of their own, yet the heading and "Copy all" still count 35.
    EXPECT_EQ(menu->numberOfItems(), 1u + 60u + 2u);
    EXPECT_EQ(menu->items().back()->title, "Copy all 35");
    EXPECT_TRUE(menu->chooseTitle("Copy  example.com/p3"));
    EXPECT_EQ(Pasteboard::general().string(), "https://example.com/p3");
    URLOpener::reset();
    EXPECT_TRUE(row->linksMenu()->chooseTitle("2  example.com/p1"));
    EXPECT_EQ(URLOpener::opened(), std::vector<std::string>{"https://example.com/p1"});
    EXPECT_TRUE(row->linksMenu()->chooseTitle("Copy all 35"));
    // The URLs are joined by newlines in list order and keep their scheme, which the titles leave
    // out.
    EXPECT_TRUE(Pasteboard::general().string()->starts_with("https://example.com/p0\nhttps://example.com/p1\n"));

    row->setBg({{"npm run dev"}, {"watch"}});
    const auto bg = row->backgroundMenu();
    ASSERT_EQ(bg->numberOfItems(), 3u);
    EXPECT_EQ(bg->item(0)->title, "BACKGROUND · 1 WORKING · 1 LISTENING");
    EXPECT_EQ(bg->item(2)->title, "◌ watch");
}

}  // namespace
}  // namespace vorn
