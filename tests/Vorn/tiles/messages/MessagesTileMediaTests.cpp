// The tile's part in media: copies fetched through the provider's media-bytes while its health offers
// them, the conversation's picture blocks once a copy is there, and the in-tile viewer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "Platform/graphics/Bitmap.h"
#include "Platform/ui/FileBrowser.h"
#include "Platform/ui/MediaPlayerView.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Pasteboard.h"
#include "Vorn/agenttile/Lightbox.h"
#include "Vorn/tiles/messages/MessagesMedia.h"
#include "Vorn/tiles/messages/MessagesMediaViewer.h"
#include "Vorn/tiles/messages/MessagesThread.h"
#include "tests/Vorn/tiles/messages/MessagesTileFixture.h"

namespace vorn::test {
namespace {

const char kPictureMessage[] =
    R"({"v":1,"messages":[{"id":"m1","dir":"in","ts":100,"text":"look","media":[)"
    R"({"id":"pic-1","kind":"image","mime":"image/png","path":"","w":800,"h":600},)"
    R"({"id":"clip-1","kind":"video","path":"","w":1920,"h":1080}]}]})";

TEST_F(MessagesTileTest, MediaCopiesComeThroughTheProviderAndOpenInTheTile) {
    MessagesMedia::reset();
    fake.answer("threads", threadsAnswer({thread("a", "Ann", 100)}, {{"capabilities", {"media_bytes"}}}));
    fake.answer("messages", kPictureMessage);
    fake.answer("media-bytes.pic-1", Bitmap(80, 60).pngData().value());
    fake.answer("media-bytes.clip-1", "not really a video");
    startTile();
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 1; }));
    ASSERT_TRUE(MessagesMedia::fetchBytes) << "the health offers media bytes";
    tile->open("a");
    settle("messages", 1);
    ASSERT_TRUE(pump([&] { return tile->messages.size() == 1; }));
    tile->threadView->relayout();
    ASSERT_TRUE(pump([&] { return runsOf("media-bytes") == 2; })) << runsOf("media-bytes") << " runs\n" << logText();
    const auto& record = tile->messages[0].media;
    ASSERT_EQ(record.size(), 2u);
    // The thread lays out again 0.15 s after the last copy arrives: the test's clock moves on meanwhile.
    ASSERT_TRUE(test::eventually([&] {
        return MessagesThread::isBlock(record[0]) && MessagesThread::isBlock(record[1]) &&
               !tile->threadView->placed().empty() && tile->threadView->placed().back().cell &&
               tile->threadView->placed().back().cell->frames.media.size() == 2 &&
               tile->threadView->placed().back().cell->frames.media[0].w == 320 &&
               tile->threadView->placed().back().cell->frames.media[1].w == 320;
    }, 15, [&] { loop.advance(0.05); })) << "the blocks take their size once the copies are there";
    const auto& frames = tile->threadView->placed().back().cell->frames.media;
    EXPECT_EQ(frames[0].h, 240);
    EXPECT_EQ(frames[1].w, 320);
    EXPECT_EQ(frames[1].h, 180);
    std::set<std::vector<std::string>> fetched;
    for (const auto& run : fake.runsOf("media-bytes")) fetched.insert(run);
    EXPECT_EQ(fetched, (std::set<std::vector<std::string>>{{"media-bytes", "pic-1"}, {"media-bytes", "clip-1"}}));

    // A block's menu copies and reveals its file, then offers the bubble's own items.
    auto menu = MessagesThread::blockMenu(record[0], tile->threadView->menuFor(tile->messages[0]));
    ASSERT_GE(menu->items().size(), 2u);
    EXPECT_EQ(menu->items()[0]->title, "Copy Image");
    EXPECT_EQ(menu->items()[1]->title, "Show in Finder");
    EXPECT_EQ(MessagesThread::blockMenu(record[1], nullptr)->items()[0]->title, "Copy Video");
    menu->items()[0]->action(*menu->items()[0]);
    const std::string copy = MessagesMedia::copyPath("pic-1", MessagesProvider::Media::Kind::image, "image/png");
    EXPECT_EQ(Pasteboard::general().fileURLPaths(), std::vector<std::string>{copy});
    EXPECT_TRUE(Pasteboard::general().data(PasteboardType::png));
    EXPECT_NE(logText().find("messages: copied a image to the clipboard"), std::string::npos);
    FileBrowser::reset();
    menu->items()[1]->action(*menu->items()[1]);
    EXPECT_EQ(FileBrowser::revealed(), std::vector<std::string>{copy});

    // A hidden tile leaves pictures to the panel; a visible one shows them itself.
    MessagesMediaViewer::shared().show(record[0]);
    ASSERT_TRUE(MessagesMediaViewer::shared().panel);
    EXPECT_EQ(MessagesMediaViewer::shared().panel->frame().size, CGSize(960, 720));
    MessagesMediaViewer::shared().close();
    tile->window->makeKeyAndOrderFront();
    MessagesMediaViewer::shared().show(record[0]);
    EXPECT_FALSE(MessagesMediaViewer::shared().panel);
    EXPECT_FALSE(tile->lightbox->isHidden());
    EXPECT_NE(logText().find("messages: image opened in the tile (80\u00d760)"), std::string::npos);
    MediaPlayerView::resetRecord();
    MessagesMediaViewer::shared().show(record[1]);
    EXPECT_NE(logText().find("messages: video playing in the tile"), std::string::npos);
    ASSERT_FALSE(MediaPlayerView::recorded().empty());
    EXPECT_EQ(MediaPlayerView::recorded()[0], "url file://" + MessagesMedia::copyPath("clip-1", MessagesProvider::Media::Kind::video, std::nullopt));

    // Without the capability the hook goes, and a closed tile leaves none behind.
    fake.answer("threads", threadsAnswer({thread("a", "Ann", 100)}));
    tile->reloadThreads({});
    ASSERT_TRUE(pump([&] { return !MessagesMedia::fetchBytes; }));
    tile->close();
    EXPECT_FALSE(MessagesMediaViewer::shared().inTile);
}

}  // namespace
}  // namespace vorn::test
