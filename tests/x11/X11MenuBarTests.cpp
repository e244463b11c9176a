// The menu bar keeps a picture of the status items: an item that comes with its mark, a mark drawn
// anew and an item taken away each show in the bar, whose picture on the screen stays what drawing
// it afresh gives. A menu that closes takes its pop-up off the screen at once, and the pointer and
// keyboard it held are free again.
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/StatusItem.h"
#include "Platform/x11/X11WindowServer.h"
#include "x11/X11DeskFixture.h"

namespace vorn::test {
namespace {

class X11MenuBar : public X11DeskTest {
protected:
    void TearDown() override {
        (void)loop_.postAndWait([&] {
            StatusBar::system().reset();
            if (link_) link_->detach();
            link_.reset();
        }, 60, 60);
        X11DeskTest::TearDown();
    }
    // Runs `work` on the desk's loop, then repaints what it marked; the bar's paints and the pixels
    // of its picture that differ from the bar drawn afresh.
    std::pair<uint64_t, uint64_t> afterRepaint(const std::function<void()>& work) {
        auto answer = loop_.postAndWait(std::function<std::pair<uint64_t, uint64_t>()>([&] {
            work();
            link_->presentDirty();
            for (auto& [id, p] : link_->paintCounts())
                if (p.what == "MenuBar") return std::make_pair(p.paints, link_->unreportedPixels()[id]);
            return std::make_pair(uint64_t(0), uint64_t(0));
        }), 60, 60);
        return answer.value_or(std::make_pair(uint64_t(0), uint64_t(0)));
    }

    std::shared_ptr<X11WindowServer> link_;
};

// A mark as the program draws one: dark letters' worth of ink on a clear image `width` points wide.
Image mark(double width) {
    Bitmap pixels(int(width * 2), 36);
    {
        GraphicsContext ctx(pixels, 2);
        ctx.setFillColor(Color::rgb(0, 0, 0));
        ctx.fill(CGRect(2, 4, width - 4, 10));
    }
    return Image(std::move(pixels), 2);
}

TEST_F(X11MenuBar, StatusItemsComingChangingAndGoingShowInTheBar) {
    ASSERT_TRUE(startDesk());
    ASSERT_TRUE(loop_.postAndWait([&] { link_ = X11WindowServer::attach(desk_, loop_); }, 60, 60));
    ASSERT_GT(afterRepaint([] {}).first, 0u) << "the bar was never drawn";

    std::shared_ptr<StatusItem> item;
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases{
        {"an item comes with its mark",
         [&] {
             item = StatusBar::system().statusItem(StatusItem::variableLength);
             item->button().image = mark(40);
             item->imageIsTemplate = true;
             item->button().setNeedsDisplay();
         }},
        {"its mark drawn anew, wider",
         [&] {
             item->button().image = mark(64);
             item->button().setNeedsDisplay();
         }},
        {"the item taken away", [&] { StatusBar::system().removeStatusItem(item.get()); }},
    };
    for (const auto& c : cases) {
        const uint64_t paints = afterRepaint([] {}).first;
        const auto [paintsAfter, unreported] = afterRepaint(c.change);
        EXPECT_GT(paintsAfter, paints) << c.what << ": the bar was not drawn again";
        EXPECT_EQ(unreported, 0u) << c.what << ": the bar on the screen is not what it draws";
    }
}

TEST_F(X11MenuBar, AMenuThatClosesLeavesTheScreenAndLetsGoOfThePointerAtOnce) {
    ASSERT_TRUE(startDesk());
    auto popUpShown = [&] {
        for (auto& [id, p] : link_->paintCounts())
            if (p.what == "MenuPopUp") return p.shown;
        return false;
    };
    std::shared_ptr<Menu> menu;
    ASSERT_TRUE(loop_.postAndWait([&] {
        link_ = X11WindowServer::attach(desk_, loop_);
        menu = Menu::make("pill");
        menu->addItem("Rename", [](MenuItem&) {});
        // At (200, 200) on the desk: the kit places pop-ups in the Mac's coordinates, from the bottom.
        menu->popUp(nullptr, CGPoint{200, desk_->displays().at(0).frame.height() - 200}, nullptr);
    }, 60, 60));
    ASSERT_TRUE(within(10, [&] { return *loop_.postAndWait(std::function<bool()>(popUpShown), 60, 60); }));
    // The pointer is the menu's while it shows: another program cannot take it.
    auto grabbed = [&] {
        auto* r = xcb_grab_pointer_reply(own_, xcb_grab_pointer(own_, 0, root_, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                                                                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                         nullptr);
        const bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(r);
        if (ok) xcb_ungrab_pointer(own_, XCB_CURRENT_TIME);
        xcb_flush(own_);
        return ok;
    };
    ASSERT_TRUE(within(10, [&] { return !grabbed(); })) << "the open menu does not hold the pointer";

    // Closed, and looked at in the same turn of the loop, before anything else runs.
    EXPECT_FALSE(*loop_.postAndWait(std::function<bool()>([&] {
        menu->close();
        menu.reset();
        return popUpShown();
    }), 60, 60)) << "the closed menu's pop-up still shows";
    EXPECT_TRUE(within(10, grabbed)) << "the closed menu still holds the pointer";
}

}  // namespace
}  // namespace vorn::test
