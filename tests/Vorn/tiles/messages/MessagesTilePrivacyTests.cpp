// The tile's privacy blur, seen in renders of its window: the conversation, the list, the reply field
// and the staged strip smeared (not covered by a flat veil) while the header and the privacy label
// stay sharp, and everything back exactly as it was when privacy goes off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "Platform/graphics/Bitmap.h"
#include "Platform/ui/Window.h"
#include "Vorn/agenttile/Lightbox.h"
#include "Vorn/tiles/messages/MessagesCard.h"
#include "Vorn/tiles/messages/MessagesListView.h"
#include "Vorn/tiles/messages/MessagesMediaViewer.h"
#include "Vorn/tiles/messages/MessagesThread.h"
#include "Vorn/tiles/messages/ReplyTextView.h"
#include "Vorn/tiles/messages/StagedStrip.h"
#include "tests/Vorn/tiles/messages/MessagesTileFixture.h"

namespace vorn::test {
namespace {

struct Region {
    double largestStep = 0;  // the largest luma change between neighbouring pixels
    double spread = 0;       // the brightest minus the darkest luma
};

// Luma statistics of a rectangle (points) of a 1× render.
Region measure(const Bitmap& b, const CGRect& r) {
    Region out;
    double lo = 1, hi = 0;
    for (int y = int(r.minY()); y < int(r.maxY()); ++y)
        for (int x = int(r.minX()); x + 1 < int(r.maxX()); ++x) {
            const double here = b.pixel(x, y).luma(), right = b.pixel(x + 1, y).luma();
            out.largestStep = std::max(out.largestStep, std::abs(right - here));
            lo = std::min(lo, here);
            hi = std::max(hi, here);
        }
    out.spread = hi - lo;
    return out;
}

bool samePixels(const Bitmap& a, const Bitmap& b, const CGRect& r) {
    for (int y = int(r.minY()); y < int(r.maxY()); ++y)
        for (int x = int(r.minX()); x < int(r.maxX()); ++x)
            if (a.pixel(x, y).hex() != b.pixel(x, y).hex()) return false;
    return true;
}

TEST_F(MessagesTileTest, PrivacyBlursTheSixViewsAndLeavesTheHeaderSharp) {
    fake.answer("threads", threadsAnswer({thread("a", "Ann", 300, "sms"), thread("b", "Bob", 200, "sms")},
                                         {{"capabilities", {"send_media"}}}));
    fake.answer("messages", R"({"v":1,"messages":[)"
                            R"({"id":"m1","dir":"in","ts":100,"text":"Are we still on for the meeting at eight tonight?"},)"
                            R"({"id":"m2","dir":"out","ts":110,"text":"Yes, see you there. Bring the slides please."}]})");
    startTile();
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 2; }));
    tile->open("a");
    ASSERT_TRUE(pump([&] { return tile->messages.size() == 2; }));
    fake.write("plan.pdf", "pdf");
    tile->stageFile(fake.dir() + "/plan.pdf");
    tile->reply->setString("typing a private answer");
    tile->window->makeKeyAndOrderFront();
    ASSERT_TRUE(tile->window->makeFirstResponder(tile->reply.get()));
    tile->layoutViews();
    const Bitmap before = tile->window->render(1);

    // The conversation above the privacy label, which is drawn over it; the reply field inside the
    // card's sharp rounded ground.
    const double labelTop = tile->card->bounds().height() / 2 - 12;
    const CGRect conversation = tile->threadView->frame(), list = tile->list->frame(), strip = tile->stagedStrip->frame(),
                 thread(conversation.minX(), labelTop + 30, conversation.width(), conversation.maxY() - labelTop - 30),
                 reply = tile->reply->frame().insetBy(10, 6), header(14, 4, 200, 24);
    ASSERT_FALSE(tile->stagedStrip->isHidden());
    struct Area {
        const char* name;
        CGRect rect;
    } blurred[] = {{"conversation", thread}, {"list", list}, {"reply field", reply}, {"staged strip", strip}};
    for (const Area& a : blurred)
        EXPECT_GT(measure(before, a.rect).largestStep, 0.25) << a.name << " shows sharp text before";

    tile->setPrivacy(true);
    const Bitmap privateRender = tile->window->render(1);
    for (const Area& a : blurred) {
        const Region r = measure(privateRender, a.rect);
        EXPECT_LT(r.largestStep, 0.08) << a.name << ": no sharp edge left";
        EXPECT_GT(r.spread, 0.01) << a.name << ": smeared content, not a flat fill";
    }
    EXPECT_GT(measure(privateRender, header).largestStep, 0.25) << "the header stays sharp";
    const CGRect label(0, labelTop, tile->card->bounds().width(), 24);
    EXPECT_GT(measure(privateRender, label).largestStep, 0.25) << "the privacy label is drawn sharp over the blur";
    for (View* view : tile->privacyViews()) {
        ASSERT_EQ(view->layer()->filters.size(), 1u);
        EXPECT_EQ(view->layer()->filters[0].name, "CIGaussianBlur");
        EXPECT_EQ(view->layer()->filters[0].inputRadius, 14);
    }
    EXPECT_NE(tile->window->firstResponder(), tile->reply.get()) << "typing stops while private";

    tile->setPrivacy(false);
    const Bitmap after = tile->window->render(1);
    for (const Area& a : blurred) EXPECT_TRUE(samePixels(before, after, a.rect)) << a.name << " is back as it was";
    for (View* view : tile->privacyViews()) EXPECT_TRUE(view->layer()->filters.empty());
    const std::string log = logText();
    const auto on = log.find("messages: privacy blur on"), off = log.find("messages: privacy blur off");
    ASSERT_NE(on, std::string::npos);
    ASSERT_NE(off, std::string::npos);
    EXPECT_LT(on, off);
}

TEST_F(MessagesTileTest, APictureOpenedWhilePrivateIsBlurredToo) {
    fake.answer("threads", threadsAnswer({thread("a", "Ann", 100)}));
    fake.answer("messages", R"({"v":1,"messages":[]})");
    startTile();
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 1; }));
    Bitmap picture(200, 100);
    picture.fill(Color::black());
    const std::string file = fake.dir() + "/picture.png";
    ASSERT_TRUE(picture.writePNG(file));
    MessagesProvider::Media media;
    media.id = "p1";
    media.kind = MessagesProvider::Media::Kind::image;
    media.path = file;
    tile->window->makeKeyAndOrderFront();
    for (bool privately : {false, true}) {
        SCOPED_TRACE(privately ? "private" : "open");
        tile->setPrivacy(privately);
        ASSERT_TRUE(tile->openInTile(media, file));
        EXPECT_EQ(tile->lightbox->layer()->filters, tile->privacyFilters());
        EXPECT_EQ(tile->lightbox->layer()->filters.empty(), !privately);
        tile->lightbox->hide();
    }
}

}  // namespace
}  // namespace vorn::test
