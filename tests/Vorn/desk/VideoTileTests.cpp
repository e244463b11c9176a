// The video tile against the player program on a manual clock: requests held until the page loads
// and until the player is ready, the volume and mute calls, the rotation's start against the last
// started video, and what the page reports back.
#include <gtest/gtest.h>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/web/PlayerProgram.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Window.h"
#include "Platform/web/WebView.h"
#include "Vorn/desk/RoundedTileContent.h"
#include "Vorn/desk/VideoTile.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/web/PlayerPage.h"
#include "Vorn/base/Log.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

const std::string kA = "aaaaaaaaaaa", kB = "bbbbbbbbbbb", kC = "ccccccccccc";

struct VideoTileTest : ::testing::Test {
    TempDir home{"vorn-tv"};
    ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    UserDefaults defaults{home / "defaults.json"};
    std::vector<std::string> savedIDs = VideoTile::videoIDs();

    VideoTileTest() { Log::resetForTesting(); }
    ~VideoTileTest() override {
        VideoTile::setVideoIDs(savedIDs);
        Log::resetForTesting();
    }
    std::shared_ptr<VideoTile> tile(int64_t volume = 6) { return VideoTile::make(volume, loop, defaults); }
    static PlayerProgram& player(VideoTile& t) { return *dynamic_cast<PlayerProgram*>(t.web->program()); }
    std::string log() { return readWholeFile(Log::url()).value_or(""); }
};

TEST_F(VideoTileTest, RequestsWaitForThePageAndForThePlayer) {
    auto tv = tile();
    tv->play(TVLink::Target{kA, std::nullopt, 0});
    tv->play(TVLink::Target{kB, std::nullopt, 42});
    EXPECT_EQ(tv->current, (TVLink::Target{kB, std::nullopt, 42}));
    EXPECT_TRUE(tv->web->evaluated().empty()) << "nothing reaches a page still loading";
    loop.drain();
    ASSERT_TRUE(tv->loaded);
    EXPECT_EQ(tv->web->evaluated(), std::vector<std::string>{"vornPlay({\"video\":\"" + kB + "\",\"list\":null,\"start\":42})"})
        << "only the latest request is sent";
    EXPECT_NE(log().find("VORN\u00B7TV \u25B6 " + kB), std::string::npos);
    // Loaded but the player not ready: the page holds the request and plays it on ready.
    EXPECT_FALSE(player(*tv).ready);
    EXPECT_EQ(player(*tv).pending["video"], kB);
    loop.advance(PlayerProgram::readyAfter);
    EXPECT_TRUE(player(*tv).ready);
    EXPECT_EQ(player(*tv).playingNow["video"], kB);
}

TEST_F(VideoTileTest, VolumeAndMute) {
    auto quiet = tile(0);
    EXPECT_TRUE(quiet->muted);
    EXPECT_EQ(quiet->volume, 0);
    loop.drain();
    EXPECT_TRUE(player(*quiet).muted) << "the page is built muted";

    auto tv = tile(6);
    loop.drain();
    loop.advance(PlayerProgram::readyAfter);
    struct Step {
        std::function<void()> act;
        int volume;
        bool muted;
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        {[&] { tv->setVolume(0); }, 0, true, {"vornVolume(0)", "vornMute(true)"}},
        {[&] { tv->adjustVolume(10); }, 10, false, {"vornVolume(10)"}},
        {[&] { tv->adjustVolume(-10); }, 0, true, {"vornVolume(0)"}},
        {[&] { tv->setVolume(5); }, 5, false, {"vornVolume(5)"}},
        {[&] { tv->adjustVolume(-10); }, 0, true, {"vornVolume(0)"}},
        {[&] { tv->setVolume(250); }, 100, false, {"vornVolume(100)"}},
        {[&] { tv->setVolume(-3); }, 0, true, {"vornVolume(0)", "vornMute(true)"}},
        {[&] { tv->toggleMute(); }, 0, false, {"vornMute(false)"}},
    };
    for (const auto& step : steps) {
        size_t before = tv->web->evaluated().size();
        step.act();
        EXPECT_EQ(tv->volume, step.volume);
        EXPECT_EQ(tv->muted, step.muted);
        std::vector<std::string> sent(tv->web->evaluated().begin() + long(before), tv->web->evaluated().end());
        EXPECT_EQ(sent, step.calls);
    }
    tv->adjustVolume(10);
    EXPECT_FALSE(player(*tv).muted) << "a volume above 0 unmutes the player";
    EXPECT_EQ(player(*tv).volume, 10);
    EXPECT_NE(log().find("VORN\u00B7TV volume 100 (config)"), std::string::npos);
}

TEST_F(VideoTileTest, TheRotationNeverStartsTwiceWithTheSameVideo) {
    VideoTile::setVideoIDs({kA, kB});
    for (int i = 0; i < 12; ++i) {
        defaults.setString("vorn.tv.lastVideo", kA);
        auto tv = tile();
        EXPECT_EQ(defaults.string("vorn.tv.lastVideo"), kB);
    }
    VideoTile::setVideoIDs({kC});
    defaults.setString("vorn.tv.lastVideo", kC);
    tile();
    EXPECT_EQ(defaults.string("vorn.tv.lastVideo"), kC) << "one id never swaps";
    VideoTile::setVideoIDs({});
    EXPECT_EQ(VideoTile::videoIDs(), std::vector<std::string>{kC}) << "an empty list changes nothing";
    VideoTile::setVideoIDs({kA, "x');alert(1);//", "bad\"quote1"});
    EXPECT_EQ(VideoTile::videoIDs(), std::vector<std::string>{kA}) << "only video ids reach the page";
    auto tv = tile();
    loop.drain();
    EXPECT_EQ(player(*tv).series, std::vector<std::string>{kA});
}

TEST_F(VideoTileTest, WhatThePageReports) {
    auto tv = tile();
    std::vector<std::pair<std::string, int>> errors;
    tv->onError = [&](const TVLink::Target& t, int code) { errors.push_back({t.label(), code}); };
    loop.drain();
    loop.advance(PlayerProgram::readyAfter);
    tv->play(TVLink::Target{kA, std::nullopt, 0});
    EXPECT_EQ(player(*tv).drive(*tv->web, {{"do", "fail"}, {"code", 150}})["reported"], true);
    EXPECT_EQ(errors, (std::vector<std::pair<std::string, int>>{{kA, 150}}));
    EXPECT_FALSE(tv->current);
    EXPECT_NE(log().find("VORN\u00B7TV could not play " + kA + " (YouTube error 150)"), std::string::npos);

    // An error that reaches the tile after its target was cleared is not reported again.
    tv->web->postScriptMessage("vorn", {{"error", 100}}, tv->web->pageOrigin());
    EXPECT_EQ(errors.size(), 1u);

    tv->play(TVLink::Target{kB, std::nullopt, 0});
    player(*tv).drive(*tv->web, {{"do", "end"}});
    EXPECT_FALSE(tv->current) << "a requested video that ends clears the request";

    TVLink::Target list{std::nullopt, "PLabcdefghijkl", 0};
    tv->play(list);
    EXPECT_EQ(player(*tv).drive(*tv->web, {{"do", "end"}})["reported"], false);
    EXPECT_EQ(tv->current, list) << "a requested playlist that ends sends nothing";
}

TEST_F(VideoTileTest, ABorderlessRoundedTileWhosePlayerStartsByItself) {
    auto tv = tile();
    Window& window = *tv->window;
    EXPECT_EQ(window.title(), "VORN\u00B7TV");
    EXPECT_EQ(window.styleMask(), WindowStyle::resizable) << "no title bar";
    EXPECT_TRUE(window.canBecomeKey());
    EXPECT_FALSE(window.isOpaque);
    EXPECT_TRUE(window.hasShadow);
    EXPECT_FALSE(window.isReleasedWhenClosed);
    EXPECT_EQ(window.collectionBehavior, CollectionBehavior::managed | CollectionBehavior::participatesInCycle);
    EXPECT_EQ(window.frame(), CGRect(200, 200, 960, 540));
    auto* face = dynamic_cast<RoundedTileContent*>(window.contentView().get());
    ASSERT_TRUE(face);
    EXPECT_EQ(face->layer()->cornerRadius, 12);
    EXPECT_TRUE(face->layer()->masksToBounds);
    EXPECT_EQ(face->layer()->backgroundColor, toColor(Theme::palette().ground));
    EXPECT_EQ(tv->web->superview(), face);
    EXPECT_FALSE(tv->web->drawsBackground) << "the rounded ground shows until the player paints";
    window.setFrame(CGRect(0, 0, 1200, 700));
    EXPECT_EQ(tv->web->frame(), CGRect(0, 0, 1200, 700)) << "the page follows the window";

    loop.drain();
    loop.advance(PlayerProgram::readyAfter);
    EXPECT_TRUE(player(*tv).playing) << "the rotation plays without a click";

    // A view that keeps the engine's default holds the same page paused until the user clicks it.
    WebView plain(CGRect(0, 0, 320, 180), loop);
    plain.loadHTMLString(PlayerPage::html({{kA, kB}, kA, false, 50, "https://player.test"}), "https://maker.test/vorn/tv");
    loop.drain();
    loop.advance(PlayerProgram::readyAfter);
    auto& held = *dynamic_cast<PlayerProgram*>(plain.program());
    EXPECT_TRUE(held.ready);
    EXPECT_FALSE(held.playing);
    plain.evaluateJavaScript(PlayerPage::playCall(TVLink::Target{kB, std::nullopt, 0}));
    EXPECT_FALSE(held.playing) << "a scripted request is no gesture";
    plain.mouseDown(Event::mouse(EventType::leftMouseDown, CGPoint{10, 10}));
    EXPECT_TRUE(held.playing);
    EXPECT_FALSE(plain.requestElementFullscreen()) << "full screen is off unless the view allows it";
}

}  // namespace
}  // namespace vorn::test
