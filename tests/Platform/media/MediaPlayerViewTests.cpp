// The player view on screen with a real clip: the window's pixels show the clip's colour before
// and while it plays and change when the clip does, the controls play and pause by click and seek
// along the track, and a file that does not play says why in the view.
#include <gtest/gtest.h>

#include "Platform/desk/CGGeometry.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/media/MediaPipeline.h"
#include "Platform/ui/MediaPlayerView.h"
#include "Platform/ui/Window.h"
#include "VornCore/text/Url.h"
#include "support/MediaClips.h"
#include "support/TestSupport.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

class MediaPlayerViewTest : public UiTest {
protected:
    MediaPlayerViewTest() {
        RunLoop::setMain(&live);
        MediaPipeline::setAudioOutput("none");
        window = std::make_unique<Window>(appKitRectFromDesk(CGRect(0, 0, 320, 240), 1080), WindowStyle::borderless);
        player = std::make_shared<MediaPlayerView>(CGRect(0, 0, 320, 240), &live);
        window->setContentView(player);
        window->makeKeyAndOrderFront();
        MediaPlayerView::resetRecord();
    }
    ~MediaPlayerViewTest() override {
        window.reset();
        player.reset();
        MediaPipeline::setAudioOutput("");
        RunLoop::setMain(nullptr);
    }
    bool pump(const std::function<bool()>& condition, double seconds = 10) {
        return eventually(condition, seconds, [&] { live.runOnce(0.01); });
    }
    // The colour in the middle of the picture as the window shows it.
    Color middle() { return window->render(1).pixel(160, 100); }
    static bool isRed(const Color& c) { return c.red > 0.8 && c.green < 0.2 && c.blue < 0.2; }
    static bool isBlue(const Color& c) { return c.blue > 0.8 && c.red < 0.2 && c.green < 0.2; }
    // The view drawn on its own into a bitmap of its size, over `under`.
    Bitmap drawn(const Color& under) {
        Bitmap b(static_cast<int>(player->bounds().width()), static_cast<int>(player->bounds().height()));
        b.fill(under);
        GraphicsContext ctx(b, 1);
        player->draw(ctx, player->bounds());
        return b;
    }
    static std::vector<Color> pixelsIn(const Bitmap& b, const CGRect& r) {
        std::vector<Color> out;
        for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
            for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) out.push_back(b.pixel(x, y));
        return out;
    }
    void click(double x, double y) {
        app().sendEvent(at(EventType::leftMouseDown, x, y));
        app().sendEvent(at(EventType::leftMouseUp, x, y));
    }

    RunLoop live;
    TempDir clips{"vorn-clips"};
    std::unique_ptr<Window> window;
    std::shared_ptr<MediaPlayerView> player;
};

TEST_F(MediaPlayerViewTest, TheWindowShowsTheClipsColoursAndTheControlsDriveIt) {
    const std::string path = makeClip(clips.path(), clipNamed("vp9-opus.webm"));
    ASSERT_FALSE(path.empty());
    player->setPlayerURL(Url::file(path).absolute());
    ASSERT_TRUE(pump([&] { return isRed(middle()); })) << "the first frame shows before play";
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(pump([&] { return player->duration().has_value(); }));

    const CGRect button = player->playButtonRect();
    ASSERT_FALSE(button.isEmpty());
    click(button.midX(), button.midY());
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(pump([&] { return isBlue(middle()); })) << "the picture follows the clip";
    click(button.midX(), button.midY());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(MediaPlayerView::recorded(), (std::vector<std::string>{"url " + Url::file(path).absolute(), "play", "pause"}));

    // A click a fifth of the way along the track goes back to the red part.
    const CGRect track = player->trackRect();
    ASSERT_GT(track.width(), 0);
    click(track.minX() + track.width() * 0.2, track.midY());
    EXPECT_TRUE(pump([&] { return isRed(middle()) && std::abs(player->currentTime() - 0.2 * *player->duration()) < 0.05; }))
        << "at " << player->currentTime();
    player->play();
    EXPECT_TRUE(pump([&] { return player->pipeline()->state() == MediaPipeline::State::ended; }));
    EXPECT_FALSE(player->isPlaying());
}

// The loop never scales a frame: the first one handed over, before the view has ever drawn, is
// already at the view's size in the screen's pixels (the clip is half that size), bars and all.
TEST_F(MediaPlayerViewTest, TheFirstFrameComesAtTheViewsPixelSizeBeforeAnyDrawing) {
    const std::string path = makeClip(clips.path(), clipNamed("h264-aac.mov"));
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(window->screen().has_value());
    const double scale = window->screen()->backingScaleFactor;
    player->setPlayerURL(Url::file(path).absolute());
    player->play();
    ASSERT_TRUE(pump([&] { return player->pipeline()->framesShown() > 0; }));
    const Bitmap& first = player->pipeline()->frame();
    EXPECT_EQ(first.width(), static_cast<int>(320 * scale));
    EXPECT_EQ(first.height(), static_cast<int>(240 * scale));
}

// A view made without a size, given its file and then placed in the same turn (as the lightbox and
// the messages' viewer do), gets frames of the size it was given from the first: none comes at the
// clip's own size for the loop to scale.
TEST_F(MediaPlayerViewTest, AViewPlacedAfterItsFileIsGivenGetsFramesOfItsSizeFromTheFirst) {
    const std::string path = makeClip(clips.path(), clipNamed("h264-aac.mov"));
    ASSERT_FALSE(path.empty());
    const double scale = window->screen()->backingScaleFactor;
    auto placed = std::make_shared<MediaPlayerView>(CGRect{}, &live);
    placed->setPlayerURL(Url::file(path).absolute());
    player->addSubview(placed);
    placed->setFrame(CGRect(0, 0, 300, 200));
    placed->play();
    ASSERT_TRUE(pump([&] { return placed->pipeline()->framesShown() > 0; }));
    EXPECT_EQ(placed->pipeline()->frame().width(), static_cast<int>(300 * scale));
    EXPECT_EQ(placed->pipeline()->frame().height(), static_cast<int>(200 * scale));
}

// The controls' bar is kept as a picture between frames: it still changes with the play state, and
// the track's fill follows the position at every frame.
TEST_F(MediaPlayerViewTest, TheBarFollowsThePlayStateAndTheTrackFollowsThePosition) {
    const std::string path = makeClip(clips.path(), clipNamed("vp9-opus.webm"));
    ASSERT_FALSE(path.empty());
    player->setPlayerURL(Url::file(path).absolute());
    ASSERT_TRUE(pump([&] { return player->pipeline()->framesShown() > 0 && player->duration().has_value(); }));
    const CGRect button = player->playButtonRect();
    const CGRect track = player->trackRect();
    ASSERT_GT(track.width(), 20);
    // How light the track is a share of its width along.
    auto trackAt = [&](const Bitmap& b, double share) {
        const Color c = b.pixel(static_cast<int>(track.minX() + track.width() * share), static_cast<int>(track.midY()));
        return (c.red + c.green + c.blue) / 3;
    };

    const Bitmap paused = drawn(Color::black());
    player->play();
    const Bitmap playing = drawn(Color::black());
    EXPECT_NE(pixelsIn(paused, button), pixelsIn(playing, button)) << "the button still shows play";
    player->pause();
    EXPECT_EQ(pixelsIn(drawn(Color::black()), button), pixelsIn(paused, button));

    const std::pair<double, bool> table[] = {{0.8, true}, {0.2, false}};  // a seek to 80 %, then back to 20 %
    for (const auto& [share, filledAtHalf] : table) {
        SCOPED_TRACE(share);
        player->seek(share * *player->duration());
        const Bitmap b = drawn(Color::black());
        EXPECT_GT(trackAt(b, share - 0.1), 0.7);
        EXPECT_LT(trackAt(b, share + 0.1), 0.5);
        EXPECT_EQ(trackAt(b, 0.5) > 0.7, filledAtHalf);
    }
}

// The view paints its background only where the frame does not reach, and lays its clock out again
// only when it reads differently: drawn over a white surface, a frame that covers the view leaves
// none of the white, a frame narrower than the view (the view widened, the next frame not yet
// come) leaves dark sides, and the clock's pixels change when the position passes a second.
TEST_F(MediaPlayerViewTest, WhatTheFrameLeavesIsPaintedAndTheClockFollowsThePosition) {
    const std::string path = makeClip(clips.path(), clipNamed("h264-aac.mov"));
    ASSERT_FALSE(path.empty());
    player->setPlayerURL(Url::file(path).absolute());
    ASSERT_TRUE(pump([&] { return player->pipeline()->framesShown() > 0 && player->duration().has_value(); }));
    auto white = [](const Color& c) { return c.red > 0.9 && c.green > 0.9 && c.blue > 0.9; };
    const CGRect clock(player->playButtonRect().maxX() + 4, player->controlsRect().midY() - 8, 92, 16);

    const Bitmap atStart = drawn(Color::white());
    EXPECT_TRUE(isRed(atStart.pixel(2, 100)));
    EXPECT_TRUE(isRed(atStart.pixel(317, 100)));
    player->seek(1.5);
    const Bitmap later = drawn(Color::white());
    EXPECT_NE(pixelsIn(atStart, clock), pixelsIn(later, clock)) << "the clock still reads 0:00";

    player->setFrameSize(CGSize(400, 240));
    const Bitmap wider = drawn(Color::white());
    for (const int x : {2, 397}) {
        EXPECT_FALSE(white(wider.pixel(x, 100))) << "the side at " << x << " was not painted";
        EXPECT_FALSE(isRed(wider.pixel(x, 100)));
    }
    EXPECT_TRUE(isRed(wider.pixel(200, 100)) || isBlue(wider.pixel(200, 100)));
}

TEST_F(MediaPlayerViewTest, AFileThatDoesNotPlaySaysWhyInTheView) {
    const std::string path = clips / "broken.mp4";
    writeText(path, "not a film");
    const int before = [&] {
        player->setPlayerURL("");
        const Bitmap b = window->render(1);
        int light = 0;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) light += b.pixel(x, y).red > 0.5;
        return light;
    }();
    EXPECT_EQ(before, 0) << "an empty player is dark";
    player->setPlayerURL(Url::file(path).absolute());
    player->play();
    ASSERT_TRUE(pump([&] { return player->pipeline()->state() == MediaPipeline::State::failed; }));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->pipeline()->error().empty());
    // The name and the reason are written across the middle of the view.
    const Bitmap b = window->render(1);
    int light = 0;
    for (int y = 90; y < 160; ++y)
        for (int x = 0; x < b.width(); ++x) light += b.pixel(x, y).red > 0.5;
    EXPECT_GT(light, 40);
    player->play();
    EXPECT_FALSE(player->isPlaying()) << "a failed file does not pretend to play";
}

}  // namespace
}  // namespace vorn::test
