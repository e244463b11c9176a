// The clickable parts of a bubble: each opens when the button is released over it (a press alone, or
// a press dragged to another part or away, opens nothing); disabled chips and buttons never open; the
// pointing hand shows over blocks, links, a web card and a followable quote strip.
#include <gtest/gtest.h>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/tiles/messages/BubbleCell.h"
#include "Vorn/tiles/messages/MessagesMedia.h"
#include "Vorn/tiles/messages/MessagesMediaViewer.h"
#include "Vorn/tiles/messages/MessagesThread.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using Message = MessagesProvider::Message;
using Row = MessagesProvider::ThreadRow;

CGPoint centre(const CGRect& r) { return CGPoint(r.midX(), r.midY()); }

// The fixture lays out one message that has each clickable part the tests press. Members are built
// in the order they are declared, so env comes after the home folder it points HOME at, and loop
// comes after the clock it is given.
struct BubbleCellTest : ::testing::Test {
    test::TempDir home{"vorn-bubble"};
    test::ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    std::shared_ptr<MessagesThread> view = std::make_shared<MessagesThread>();
    // Ids gathered by the two callbacks: shown by the media viewer's hook, tapped by a test's own
    // onQuoteTap.
    std::vector<std::string> shown, tapped;

    void SetUp() override {
        RunLoop::setMain(&loop);
        // Media and opened links are kept outside the fixture, so what an earlier test left there
        // would show up in this one's results.
        MessagesMedia::reset();
        URLOpener::reset();
        // The viewer is shared and outlives the fixture, while this callback holds a pointer to
        // the fixture. TearDown has to take it out again.
        MessagesMediaViewer::shared().inTile = [this](const MessagesProvider::Media& m, const std::string&) {
            shown.push_back(m.id);
            return true;
        };
        view->setFrame(CGRect(0, 0, 700, 700));
        // Every link gets a card at once, with no fetch, so the bubble has a card frame to press.
        // The card carries the link it was asked for, so the card and the text link open the same
        // address.
        view->cardFor = [](const std::string& url) -> std::optional<URLCard::Card> {
            return URLCard::Card{url, "x.io", "A page title", "", "X", ""};
        };
        const std::string picture = home / "pic.png";
        ASSERT_TRUE(Bitmap(200, 100).writePNG(picture));
        Message m;
        m.id = "m1";
        m.ts = 1700000000;
        m.text = "see https://x.io/p now";
        MessagesProvider::Media media;
        media.id = "pic";
        media.kind = MessagesProvider::Media::Kind::image;
        media.path = picture;
        media.w = 200;
        media.h = 100;
        // A copy of the picture turned into a file that is still pending. It becomes the second
        // media frame, the chip that must not open.
        MessagesProvider::Media pending = media;
        pending.id = "later";
        pending.kind = MessagesProvider::Media::Kind::file;
        pending.state.state = MessagesProvider::Media::State::Case::pending;
        m.media = {media, pending};
        m.replyTo = MessagesProvider::ReplyRef{"m0", std::string("earlier words"), false};
        // One button has an address and one has none, so both outcomes of a button press are
        // covered.
        m.buttons = {{"Go", std::string("https://app.example/go")}, {"Mute", std::nullopt}};
        view->items = {Row::messageRow(m)};
        view->relayout();
        // The helpers below index placed()[0] unchecked. A fatal failure in SetUp keeps the test
        // body from running, so they don't read an empty list.
        ASSERT_EQ(view->placed().size(), 1u);
    }
    void TearDown() override {
        // The hook and the main loop pointer both refer to this fixture, so they are cleared here,
        // before its members are destroyed.
        MessagesMediaViewer::shared().inTile = nullptr;
        MessagesMedia::reset();
        RunLoop::setMain(nullptr);
    }
    // A part of the bubble in the view's coordinates.
    CGPoint at(const BubbleLayout::Frame& f) const {
        // Bubbles are placed in the table's coordinates.
        const CGRect bubble = view->placed()[0].bubble;
        // Part frames count from the bubble's corner. With a bubble at x 100 and a part at x 10
        // that is 40 wide, the table point is 100 + 10 + 20 = 130, which is then converted to the
        // view.
        return view->convertPointFrom(CGPoint(bubble.minX() + f.x + f.w / 2, bubble.minY() + f.y + f.h / 2), view->table().get());
    }
    CGPoint link() const {
        const auto& b = *view->placed()[0].cell;
        const auto& l = b.text->links.at(0);
        // A link can cover several rectangles when its text wraps; the first is enough to hit it.
        // It is measured from the text's own corner, so the body frame's origin is added before
        // at() adds the bubble's.
        const CGRect r = b.textLayout->rects(l.start, l.length).at(0);
        return at({b.frames.body.x + r.minX(), b.frames.body.y + r.minY(), r.width(), r.height()});
    }
    Event mouse(EventType type, CGPoint p) const {
        Event e = Event::mouse(type, p);
        // The point comes in view coordinates but this field holds window coordinates, so it is
        // converted before the view handles the event.
        e.locationInWindow = view->convertToWindow(p);
        return e;
    }
    // Press and release are separate points, so a drag is simply two different ones; no drag
    // events are sent in between.
    void click(CGPoint press, CGPoint release) {
        view->mouseDown(mouse(EventType::leftMouseDown, press));
        view->mouseUp(mouse(EventType::leftMouseUp, release));
    }
};

TEST_F(BubbleCellTest, PartsOpenOnlyWhenReleasedOverThemselves) {
    view->onQuoteTap = [this](const std::string& id) { tapped.push_back(id); };
    const auto& f = view->placed()[0].cell->frames;
    // Fatal checks, because the next lines index both lists.
    ASSERT_EQ(f.media.size(), 2u);
    ASSERT_EQ(f.buttons.size(), 2u);
    const CGPoint block = at(f.media[0]), chip = at(f.media[1]), card = at(f.card), go = at(f.buttons[0]),
                  mute = at(f.buttons[1]), quote = at(f.quote), meta = at(f.meta), away(5, 5);

    view->mouseDown(mouse(EventType::leftMouseDown, link()));
    EXPECT_TRUE(URLOpener::opened().empty()) << "a press alone opens nothing";
    view->mouseUp(mouse(EventType::leftMouseUp, link()));
    EXPECT_EQ(URLOpener::opened(), std::vector<std::string>{"https://x.io/p"});

    // Empty lists mean that nothing may happen. Dragging from the card onto the link is the
    // telling row: both lead to the same address, yet nothing opens, so the part itself has to
    // match and not just its target.
    struct Case {
        const char* name;
        CGPoint press, release;
        std::vector<std::string> opened, shown, tapped;
    } cases[] = {
        {"the card", card, card, {"https://x.io/p"}, {}, {}},
        {"the card dragged away", card, away, {}, {}, {}},
        {"the card dragged onto the link", card, link(), {}, {}, {}},
        {"the picture block", block, block, {}, {"pic"}, {}},
        {"the picture block dragged onto the text", block, meta, {}, {}, {}},
        {"a chip of a record still downloading", chip, chip, {}, {}, {}},
        {"a button with a link", go, go, {"https://app.example/go"}, {}, {}},
        {"a button without one", mute, mute, {}, {}, {}},
        {"the quote strip", quote, quote, {}, {}, {"m0"}},
        {"the meta line", meta, meta, {}, {}, {}},
    };
    // All three records are emptied for each row; the link click above has already left one
    // address in the opener.
    for (const Case& c : cases) {
        URLOpener::reset();
        shown.clear();
        tapped.clear();
        click(c.press, c.release);
        EXPECT_EQ(URLOpener::opened(), c.opened) << c.name;
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(tapped, c.tapped) << c.name;
    }
}

TEST_F(BubbleCellTest, ThePointingHandShowsOverWhatOpens) {
    const auto& f = view->placed()[0].cell->frames;
    // The rectangles are thrown away and rebuilt on each call, so a change to the view between two
    // calls, such as setting onQuoteTap below, is seen.
    auto hand = [&](CGPoint p) {
        view->discardCursorRects();
        view->resetCursorRects();
        for (const auto& [rect, name] : view->cursorRects())
            if (name == "pointingHand" && rect.contains(p)) return true;
        return false;
    };
    EXPECT_TRUE(hand(at(f.media[0]))) << "a picture block";
    EXPECT_TRUE(hand(link())) << "a link in the text";
    EXPECT_TRUE(hand(at(f.card))) << "a card with a web address";
    EXPECT_FALSE(hand(at(f.quote))) << "a quote strip nobody follows";
    EXPECT_FALSE(hand(at(f.meta)));
    EXPECT_FALSE(hand(at(f.media[1]))) << "a chip is a plain button";
    // An empty handler will do: having one set is what makes the strip followable.
    view->onQuoteTap = [](const std::string&) {};
    EXPECT_TRUE(hand(at(f.quote))) << "a quote strip that jumps";

    // Blocks and a web card take the click that activates a window; the rest of the bubble does not.
    auto first = [&](CGPoint p) {
        const Event e = mouse(EventType::leftMouseDown, p);
        return view->acceptsFirstMouse(&e);
    };
    EXPECT_TRUE(first(at(f.media[0])));
    EXPECT_TRUE(first(at(f.card)));
    EXPECT_FALSE(first(at(f.meta)));
}

}  // namespace
}  // namespace vorn
