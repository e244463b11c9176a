// The lightbox playing a real video over a tile: the clip's colours reach the window where the
// player sits, fitted to the clip's size, and hiding or Escape stops it.
#include <gtest/gtest.h>

#include "Platform/desk/CGGeometry.h"
#include "Platform/media/MediaPipeline.h"
#include "Platform/ui/MediaPlayerView.h"
#include "Platform/ui/Window.h"
#include "Vorn/agenttile/Lightbox.h"
#include "VornCore/text/Url.h"
#include "support/MediaClips.h"
#include "support/TestSupport.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

class LightboxVideoTest : public UiTest {
protected:
    LightboxVideoTest() {
        RunLoop::setMain(&live);
        MediaPipeline::setAudioOutput("none");
    }
    ~LightboxVideoTest() override {
        MediaPipeline::setAudioOutput("");
        RunLoop::setMain(nullptr);
    }
    bool pump(const std::function<bool()>& condition, double seconds = 10) {
        return eventually(condition, seconds, [&] { live.runOnce(0.01); });
    }
    RunLoop live;
    TempDir clips{"vorn-clips"};
};

TEST_F(LightboxVideoTest, AVideoPlaysInTheBoxAndStopsWithIt) {
    const std::string path = makeClip(clips.path(), clipNamed("h264-aac.mov"));
    ASSERT_FALSE(path.empty());
    Window window(appKitRectFromDesk(CGRect(0, 0, 600, 400), 1080), WindowStyle::borderless);
    auto box = View::make<Lightbox>(CGRect(0, 0, 600, 400));
    window.setContentView(box);
    window.makeKeyAndOrderFront();
    box->showVideo(Url::file(path).absolute(), CGSize(160, 120));
    ASSERT_TRUE(box->playerView);
    auto player = box->playerView;
    EXPECT_TRUE(player->isPlaying());
    // Fitted to the box's height, centred 4 points above the middle.
    EXPECT_NEAR(player->frame().height(), 352, 0.5);
    EXPECT_NEAR(player->frame().midY(), 196, 0.5);
    auto middle = [&] { return window.render(1).pixel(300, 196); };
    ASSERT_TRUE(pump([&] { const Color c = middle(); return c.red > 0.8 && c.blue < 0.2; })) << "red first";
    ASSERT_TRUE(pump([&] { const Color c = middle(); return c.blue > 0.8 && c.red < 0.2; })) << "then blue";

    box->keyDown(Event::key(53, "\x1b"));
    EXPECT_FALSE(box->playerView) << "Escape stops the video";
    EXPECT_FALSE(player->isPlaying());
}

}  // namespace
}  // namespace vorn::test
