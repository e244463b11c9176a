// A voice note in a message opened from its chip: it plays in the viewer's panel from its own file,
// the position and duration come from the file, it ends at its end, and closing the panel stops it.
#include <gtest/gtest.h>

#include "Platform/media/MediaPipeline.h"
#include "Platform/ui/MediaPlayerView.h"
#include "Vorn/tiles/messages/MessagesMedia.h"
#include "Vorn/tiles/messages/MessagesMediaViewer.h"
#include "support/MediaClips.h"
#include "support/TestSupport.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

using Media = MessagesProvider::Media;

class MessagesVoiceNoteTest : public UiTest {
protected:
    MessagesVoiceNoteTest() {
        RunLoop::setMain(&live);
        MediaPipeline::setAudioOutput("none");
        MessagesMedia::reset();
    }
    ~MessagesVoiceNoteTest() override {
        MessagesMediaViewer::shared().close();
        MessagesMedia::reset();
        MediaPipeline::setAudioOutput("");
        RunLoop::setMain(nullptr);
    }
    bool pump(const std::function<bool()>& condition, double seconds = 10) {
        return eventually(condition, seconds, [&] { live.runOnce(0.01); });
    }
    RunLoop live;
    TempDir home{"vorn-voice"};
    ScopedEnv env{"HOME", home.path()};
};

TEST_F(MessagesVoiceNoteTest, AVoiceNotePlaysToItsEndAndClosingStopsIt) {
    for (const char* name : {"note.opus", "note.m4a"}) {
        SCOPED_TRACE(name);
        const std::string file = makeClip(home.path(), clipNamed(name));
        ASSERT_FALSE(file.empty());
        Media note;
        note.id = std::string("voice-") + name;
        note.kind = Media::Kind::audio;
        note.path = file;
        MessagesMediaViewer::shared().show(note);
        ASSERT_TRUE(MessagesMediaViewer::shared().panel);
        auto player = MessagesMediaViewer::shared().player;
        ASSERT_TRUE(player);
        EXPECT_TRUE(player->isPlaying());
        ASSERT_TRUE(pump([&] { return player->currentTime() > 0.5; })) << "the note plays on";
        ASSERT_TRUE(player->duration());
        EXPECT_NEAR(*player->duration(), 2.0, 0.2);  // Ogg's length is an estimate from its last page
        ASSERT_TRUE(pump([&] { return player->pipeline()->state() == MediaPipeline::State::ended; }));
        EXPECT_FALSE(player->isPlaying());

        player->play();
        EXPECT_TRUE(player->isPlaying()) << "played again from the start";
        MessagesMediaViewer::shared().close();
        EXPECT_FALSE(player->isPlaying()) << "closing the panel stops the note";
        EXPECT_FALSE(MessagesMediaViewer::shared().panel);
    }
}

}  // namespace
}  // namespace vorn::test
