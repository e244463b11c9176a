// The X11 desk as the window manager of a real display: becoming it, adopting clients, the root's
// EWMH properties, and what happens to clients when it lets go.
#include "x11/X11DeskFixture.h"

namespace vorn::test {
namespace {

using X11WindowManager = X11DeskTest;

TEST_F(X11WindowManager, TakesTheDisplayOnceAndRefusesASecondManagerUnlessItReplaces) {
    ASSERT_TRUE(startDesk());
    auto check = words(root_, "_NET_SUPPORTING_WM_CHECK");
    ASSERT_EQ(check.size(), 1u);
    EXPECT_EQ(words(check[0], "_NET_SUPPORTING_WM_CHECK"), check);

    // A second manager on the same display is refused with the line vorn shows.
    RunLoop other;
    X11Desk::Options options;
    options.display = server_->display();
    options.pingInterval = 0;
    auto second = X11Desk::start(other, options);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().rfind("another window manager is running on " + server_->display(), 0), 0u) << second.error();

    // Asked to replace, it takes the display; the first hears that it was replaced.
    std::atomic<bool> replaced{false};
    desk_->setReplacedHandler([&] { replaced = true; });
    std::shared_ptr<X11Desk> successor;
    std::thread taker([&] {
        options.replace = true;
        auto made = X11Desk::start(other, options);
        if (made) successor = *made;
    });
    // The first manager steps aside when it hears the selection is gone: it destroys its check window.
    EXPECT_TRUE(within(10, [&] { return replaced.load(); }));
    stopDesk();
    taker.join();
    ASSERT_TRUE(successor);
    EXPECT_NE(words(root_, "_NET_SUPPORTING_WM_CHECK"), check);
    successor->stop();
}

TEST_F(X11WindowManager, AdoptsRealClientsWithTheirPidsTitlesAndTypesButNeverOverrideRedirectOnes) {
    // xlogo is on screen before the manager starts: it is adopted as it is.
    XProcess* xlogo = run({"xlogo", "-geometry", "200x200+20+20"});
    ASSERT_TRUE(within(30, [&] {
        auto* tree = xcb_query_tree_reply(own_, xcb_query_tree(own_, root_), nullptr);
        bool shown = false;
        for (int i = 0; tree && i < tree->children_len; ++i) shown |= viewable(xcb_query_tree_children(tree)[i]);
        std::free(tree);
        return shown;
    })) << "xlogo did not map";
    ASSERT_TRUE(startDesk());
    ASSERT_EQ(desk_->clients().size(), 1u);
    uint32_t dialog = openClient({"--title", "Save as", "--type", "DIALOG", "--no-pid"});
    uint32_t normal = openClient({"--title", "Editor"});
    ASSERT_NE(dialog, 0u);
    ASSERT_NE(normal, 0u);
    ASSERT_TRUE(within(10, [&] { return desk_->clients().size() == 3; }));

    // xlogo tells no _NET_WM_PID: its pid comes from the server (X-Resource); it names itself by WM_NAME.
    auto apps = desk_->applications();
    auto logo = std::find_if(apps.begin(), apps.end(), [](auto& a) { return a.name == "XLogo"; });
    ASSERT_NE(logo, apps.end());
    EXPECT_EQ(logo->pid, xlogo->pid());
    struct Case {
        uint32_t window;
        const char* title;
        const char* subrole;
    };
    for (const Case& c : {Case{dialog, "Save as", "AXDialog"}, Case{normal, "Editor", "AXStandardWindow"}}) {
        CFValue title, subrole;
        auto element = windowElement(c.window);
        ASSERT_EQ(AXUIElementCopyAttributeValue(element, "AXTitle", &title), kAXErrorSuccess);
        EXPECT_EQ(*title.string(), c.title);
        ASSERT_EQ(AXUIElementCopyAttributeValue(element, "AXSubrole", &subrole), kAXErrorSuccess);
        EXPECT_EQ(*subrole.string(), c.subrole);
    }
    auto list = words(root_, "_NET_CLIENT_LIST");
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(words(normal, "_NET_FRAME_EXTENTS"), (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(words(normal, "WM_STATE").at(0), 1u);  // NormalState

    // An override-redirect window (a pop-up) places itself and is never managed.
    xcb_window_t popup = xcb_generate_id(own_);
    uint32_t overrideRedirect = 1;
    xcb_create_window(own_, XCB_COPY_FROM_PARENT, popup, root_, 5, 5, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_map_window(own_, popup);
    xcb_flush(own_);
    ASSERT_TRUE(within(10, [&] { return viewable(popup); }));
    EXPECT_FALSE(managed(popup));
    // The focus went to the newest window, and the window list answers from the stacking.
    auto front = desk_->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, client(normal)->pid);
}

TEST_F(X11WindowManager, LettingGoMapsIconifiedClientsAndLeavesTheRestWhereTheyAre) {
    ASSERT_TRUE(startDesk());
    uint32_t kept = openClient({"--title", "kept"});
    uint32_t iconified = openClient({"--title", "iconified"});
    ASSERT_TRUE(kept && iconified);
    ASSERT_EQ(AXUIElementSetAttributeValue(windowElement(kept), "AXPosition", AXValueCreate(CGPoint{100, 120})), kAXErrorSuccess);
    ASSERT_EQ(AXUIElementSetAttributeValue(windowElement(iconified), "AXMinimized", CFValue(true)), kAXErrorSuccess);
    ASSERT_TRUE(within(10, [&] { return !viewable(iconified); }));
    EXPECT_EQ(words(iconified, "WM_STATE").at(0), 3u);  // IconicState
    stopDesk();
    EXPECT_TRUE(within(10, [&] { return viewable(iconified); }));
    EXPECT_TRUE(viewable(kept));
    EXPECT_EQ(geometry(kept).origin, (CGPoint{100, 120}));
    EXPECT_TRUE(words(root_, "_NET_SUPPORTING_WM_CHECK").empty());
}

}  // namespace
}  // namespace vorn::test
