// The video tile on a manual clock, its page read without the engine: requests held until the page
// loads, the volume and mute calls, the rotation's start against the last started video, what the
// page reports back, and the face's line when the player or the engine is missing. The player page
// itself runs in the engine in VideoTileEndToEnd.
#include <gtest/gtest.h>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/ui/Window.h"
#include "Platform/web/WebEngine.h"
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

// Eleven characters each, the length of a YouTube video id, so they pass the check in
// `setVideoIDs`.
const std::string kA = "aaaaaaaaaaa", kB = "bbbbbbbbbbb", kC = "ccccccccccc";

// The members depend on their order: the folder comes before the variable and the defaults file
// that use its path, and the clock before the loop that runs on it. Nothing queued on the loop
// happens until a test drains it, which lets a test look at a tile whose page is still loading.
struct VideoTileTest : ::testing::Test {
    TempDir home{"vorn-tv"};
    ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    UserDefaults defaults{home / "defaults.json"};
    // The list of ids is static and shared by all tiles, so it is saved here and put back by the
    // destructor.
    std::vector<std::string> savedIDs = VideoTile::videoIDs();

    VideoTileTest() { Log::resetForTesting(); }
    ~VideoTileTest() override {
        VideoTile::setVideoIDs(savedIDs);
        Log::resetForTesting();
    }
    std::shared_ptr<VideoTile> tile(int64_t volume = 6) { return VideoTile::make(volume, loop, defaults); }
    std::string log() { return readWholeFile(Log::url()).value_or(""); }
};

// A request becomes `current` at once but reaches the page only after loading. Until then one
// pending slot holds it, and a newer request overwrites the older, so `kA` is never sent.
TEST_F(VideoTileTest, RequestsWaitForThePageAndForThePlayer) {
    auto tv = tile();
    tv->play(TVLink::Target{kA, std::nullopt, 0});
    tv->play(TVLink::Target{kB, std::nullopt, 42});
    EXPECT_EQ(tv->current, (TVLink::Target{kB, std::nullopt, 42}));
    EXPECT_TRUE(tv->web->evaluated().empty()) << "nothing reaches a page still loading";
    loop.drain();
    ASSERT_TRUE(tv->loaded);
    // The argument is JSON text with absent fields written as null, so the page gets the same
    // three members for a video and for a list.
    EXPECT_EQ(tv->web->evaluated(), std::vector<std::string>{"vornPlay({\"video\":\"" + kB + "\",\"list\":null,\"start\":42})"})
        << "only the latest request is sent";
    EXPECT_NE(log().find("VORN\u00B7TV \u25B6 " + kB), std::string::npos);
    EXPECT_FALSE(tv->pending);
    tv->play(TVLink::Target{std::nullopt, "PLabcdefghijkl", 0});
    EXPECT_EQ(tv->web->evaluated().back(), "vornPlay({\"video\":null,\"list\":\"PLabcdefghijkl\",\"start\":0})")
        << "a loaded page gets the request at once";
}

TEST_F(VideoTileTest, VolumeAndMute) {
    // A tile created at volume 0 starts out muted.
    auto quiet = tile(0);
    EXPECT_TRUE(quiet->muted);
    EXPECT_EQ(quiet->volume, 0);

    auto tv = tile(6);
    // The page must be loaded first, or the calls would not show up in `evaluated` step by step.
    loop.drain();
    struct Step {
        std::function<void()> act;
        int volume;
        bool muted;
        std::vector<std::string> calls;
    };
    // The steps build on each other, so their order counts. Volumes are clamped to 0 to 100: 5 -
    // 10 gives 0 and 250 gives 100. Setting the volume to 0 or below also sends a mute call, while
    // stepping down to 0 sends the volume alone. Only `toggleMute` changes the mute and leaves the
    // volume, which is how the last step ends unmuted at 0.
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
        // `evaluated` keeps every call since the page was made, so only the part added by this
        // step is compared.
        std::vector<std::string> sent(tv->web->evaluated().begin() + long(before), tv->web->evaluated().end());
        EXPECT_EQ(sent, step.calls);
    }
    EXPECT_NE(log().find("VORN\u00B7TV volume 100 (config)"), std::string::npos);
}

// The last started video is kept in the defaults, and a new tile skips it when there is another to
// choose. Twelve rounds are run because a plain random pick between two ids would get through all
// of them only once in 4096 times.
TEST_F(VideoTileTest, TheRotationNeverStartsTwiceWithTheSameVideo) {
    VideoTile::setVideoIDs({kA, kB});
    for (int i = 0; i < 12; ++i) {
        // Has to be set again in each round, since making the tile overwrites it with the video it
        // starts.
        defaults.setString("vorn.tv.lastVideo", kA);
        auto tv = tile();
        EXPECT_EQ(defaults.string("vorn.tv.lastVideo"), kB);
    }
    VideoTile::setVideoIDs({kC});
    defaults.setString("vorn.tv.lastVideo", kC);
    // The tile is dropped at once; making it is enough to choose a video and record it.
    tile();
    EXPECT_EQ(defaults.string("vorn.tv.lastVideo"), kC) << "one id never swaps";
    VideoTile::setVideoIDs({});
    EXPECT_EQ(VideoTile::videoIDs(), std::vector<std::string>{kC}) << "an empty list changes nothing";
    VideoTile::setVideoIDs({kA, "x');alert(1);//", "bad\"quote1"});
    EXPECT_EQ(VideoTile::videoIDs(), std::vector<std::string>{kA}) << "only video ids reach the page";
    auto tv = tile();
    // The count in the log is taken after the invalid ids were left out: one of three remains.
    EXPECT_NE(log().find("VORN\u00B7TV \u2192 " + kA + " (1 in rotation)"), std::string::npos) << log();
}

// Messages are posted as the page would send them, under the name `vorn` and with the page's own
// origin. An error or an end clears `current`, and an error is reported through `onError` only
// while there is a target to name.
TEST_F(VideoTileTest, WhatThePageReports) {
    auto tv = tile();
    std::vector<std::pair<std::string, int>> errors;
    tv->onError = [&](const TVLink::Target& t, int code) { errors.push_back({t.label(), code}); };
    loop.drain();
    EXPECT_EQ(tv->playerState(), "loaded");
    // Looks up `tv` at each call, so it cannot be used once the tile has been reset at the end of
    // the test.
    auto post = [&](const nlohmann::json& body) { tv->web->postScriptMessage("vorn", body, tv->web->pageOrigin()); };
    tv->play(TVLink::Target{kA, std::nullopt, 0});
    post({{"error", 150}});
    EXPECT_EQ(errors, (std::vector<std::pair<std::string, int>>{{kA, 150}}));
    EXPECT_FALSE(tv->current);
    EXPECT_NE(log().find("VORN\u00B7TV could not play " + kA + " (YouTube error 150)"), std::string::npos);

    // An error that reaches the tile after its target was cleared is not reported again; bodies
    // that are no dictionary, or an error that is no integer, are ignored.
    post({{"error", 100}});
    tv->play(TVLink::Target{kB, std::nullopt, 0});
    // A bare string, an array, and an error code given as text: none may reach `onError` or clear
    // the request.
    for (const auto& ignored : {nlohmann::json("error"), nlohmann::json::array({1}), nlohmann::json{{"error", "150"}}}) post(ignored);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(tv->current, (TVLink::Target{kB, std::nullopt, 0}));
    post({{"ended", 1}});
    EXPECT_FALSE(tv->current) << "a requested video that ends clears the request";

    // The player's script could not be fetched: the face says so, once, and the state tells it.
    EXPECT_EQ(tv->web->notice(), "");
    post({{"unavailable", 1}});
    post({{"unavailable", 1}});
    EXPECT_EQ(tv->playerState(), "unavailable");
    EXPECT_EQ(tv->web->notice(), "The video player could not be loaded from https://www.youtube.com \u2014 the TV needs the network to play.");
    const std::string warning = "VORN\u00B7TV the player could not be loaded from https://www.youtube.com";
    EXPECT_EQ(log().find(warning), log().rfind(warning)) << log();

    // A message after the tile is gone reaches nobody.
    auto web = tv->web;
    tv.reset();
    web->postScriptMessage("vorn", {{"error", 100}}, web->pageOrigin());
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(VideoTileTest, WithoutTheEngineTheFaceSaysTheTVCannotPlay) {
    // The switch is static, so it is on only while the tile is made and goes off again straight
    // after. With the variable set to `none` no engine is found, and the tile falls back to its
    // notice.
    WebEngine::setEnabled(true);
    ScopedEnv hidden{"VORN_WEB_ENGINE", "none"};
    auto tv = tile();
    WebEngine::setEnabled(false);
    loop.drain();
    EXPECT_EQ(tv->playerState(), "no engine");
    EXPECT_EQ(tv->web->notice(),
              "The web engine is not installed \u2014 the TV cannot play. Install it with: sudo apt-get install chromium-headless-shell");
    // The configured player host is an origin or the service's own.
    for (const auto& [given, used] : std::vector<std::pair<std::string, std::string>>{
             {"http://127.0.0.1:8123/", "http://127.0.0.1:8123"},
             {"javascript:alert(1)", "https://www.youtube.com"},
             {"https://x\"onload=\"alert(1)", "https://www.youtube.com"}}) {
        // The notice names the host in use, which makes the choice visible: a trailing slash is
        // cut off, and text that is no plain web origin gives way to the service's own address.
        auto other = VideoTile::make(6, loop, defaults, given);
        other->web->postScriptMessage("vorn", {{"unavailable", 1}}, other->web->pageOrigin());
        EXPECT_EQ(other->web->notice(), "The video player could not be loaded from " + used + " \u2014 the TV needs the network to play.");
    }
}

// The window is borderless, so the rounded corners come from its content: the face clips to a
// radius of 12 and paints the ground colour, and the window is not opaque so that the corners stay
// clear.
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
    // Stops the test here if the content is of another type, since the lines below use the
    // pointer.
    ASSERT_TRUE(face);
    EXPECT_EQ(face->layer()->cornerRadius, 12);
    EXPECT_TRUE(face->layer()->masksToBounds);
    EXPECT_EQ(face->layer()->backgroundColor, toColor(Theme::palette().ground));
    EXPECT_EQ(tv->web->superview(), face);
    EXPECT_FALSE(tv->web->drawsBackground) << "the rounded ground shows until the player paints";
    // Grows the tile from 960 by 540 to 1200 by 700; the page has to fill the face again without
    // being told.
    window.setFrame(CGRect(0, 0, 1200, 700));
    EXPECT_EQ(tv->web->frame(), CGRect(0, 0, 1200, 700)) << "the page follows the window";

    EXPECT_EQ(tv->web->mediaTypesRequiringUserActionForPlayback, WebView::MediaTypes::none) << "the rotation plays without a click";
    // The tile uses a fixed data store identifier, so each video tile made names the same store.
    EXPECT_EQ(tv->web->dataStoreIdentifier, VideoTile::storeIdentifier);
}

}  // namespace
}  // namespace vorn::test
