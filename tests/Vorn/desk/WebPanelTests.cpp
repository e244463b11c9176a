// Web panels against a loopback page: the store identity kept per name, the user agent, the load
// reports, the cookies kept per store, sign-in pop-ups, the reload after a crash, and the bridge's
// table of accepted and refused messages.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/net/URLSession.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Window.h"
#include "Platform/web/WebView.h"
#include "Vorn/desk/RoundedTileContent.h"
#include "Vorn/desk/WebPanel.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/base/Log.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

// Each test opens panels or bare web views and compares what the loopback server recorded, what
// the log says and what the objects report. Most tests queue replies with server.script, open a
// panel on the server's address, then turn the run loop through until() before checking. The
// temporary HOME holds the defaults file and the cookie files, so a store can be followed from one
// panel to the next inside a test. The bridge test needs no page: it posts messages straight into
// the web view and reads the alerts and the log.
struct WebPanelTest : ::testing::Test {
    // Members are built in this order: env and defaults need home, and loop needs clock.
    // Destruction runs in reverse, so the directory goes last.
    TempDir home{"vorn-panel"};
    ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    URLSession session{"vorn.test.panel"};
    UserDefaults defaults{home / "defaults.json"};
    LoopbackHTTPServer server;

    // The log is reached through static calls, so it is reset on both sides of a test; leftover
    // lines would upset count(). Both bodies run while env is alive, so HOME still points at the
    // temporary directory.
    WebPanelTest() { Log::resetForTesting(); }
    ~WebPanelTest() override { Log::resetForTesting(); }
    // The bridge flag is the last field of the entry. The result can be null, as it is for a file:
    // address, so tests that use the panel need it to have opened.
    std::shared_ptr<WebPanel> open(const std::string& name, const std::string& url, bool bridge = false) {
        return WebPanel::make(WebPanelCatalog::Entry{name, url, false, false, bridge}, loop, session, defaults);
    }
    // Nothing loads unless the loop turns, so the loop runs for a moment between checks. After 10
    // seconds without success this returns false, which the callers assert on.
    bool until(const std::function<bool()>& condition) {
        return eventually(condition, 10, [this] { loop.runOnce(0.01); });
    }
    // A log that cannot be read counts as empty, so a wait that starts before the first line
    // simply keeps waiting.
    std::string log() { return readWholeFile(Log::url()).value_or(""); }
    size_t count(const std::string& line) {
        std::string text = log();
        size_t n = 0;
        // The search resumes one character after each match, so overlapping matches count too:
        // "aa" in "aaa" gives 2. Lines are matched as substrings, with whatever stands around them
        // ignored.
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    }
    // Requests are numbered from 0 in the order the server got them. A missing request gives "(no
    // request)" and a request without a cookie gives "", so a check for "" cannot pass merely
    // because nothing arrived.
    std::string cookieOf(size_t request) {
        auto requests = server.requests();
        if (request >= requests.size()) return "(no request)";
        auto it = requests[request].headers.find("cookie");
        return it == requests[request].headers.end() ? "" : it->second;
    }
};

TEST_F(WebPanelTest, LoadsWithItsOwnStoreAndReports) {
    server.script({200, "<html><head><title>Chat</title></head></html>"});
    auto panel = open("CHAT", server.url("/"));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(until([&] { return log().find("panel CHAT loaded") != std::string::npos; }));
    EXPECT_EQ(server.requests()[0].headers["user-agent"], WebPanel::userAgent);
    EXPECT_EQ(panel->web->program()->shown(), std::vector<std::string>{"Chat"});
    // Copied out, because the panel it belongs to is destroyed two lines below.
    std::string store = panel->storeIdentifier;
    EXPECT_EQ(defaults.string("panelStore.CHAT"), store);
    panel.reset();
    auto again = open("CHAT", server.url("/"));
    EXPECT_EQ(again->storeIdentifier, store) << "reopening keeps the panel's data store";
    EXPECT_NE(open("OTHER", server.url("/"))->storeIdentifier, store) << "another panel never shares it";
    // A stored value that is not a UUID must not be used as a store identity; storeFor has to
    // return something else.
    defaults.setString("panelStore.BROKEN", "not-a-uuid");
    EXPECT_NE(WebPanel::storeFor("BROKEN", defaults), "not-a-uuid");

    // The inner server lives only long enough to be given a port. Once the block ends nothing
    // listens there, which is what the "Could not connect" line needs.
    int port;
    {
        LoopbackHTTPServer gone;
        port = gone.port();
    }
    // The panel is kept in a variable so that it is still alive when the failure is reported from
    // the loop.
    auto failing = open("GONE", "http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(until([&] { return log().find("panel GONE: Could not connect to the server.") != std::string::npos; }));
    EXPECT_FALSE(open("BAD", "file:///etc/passwd")) << "an address that cannot be loaded opens no panel";
}

TEST_F(WebPanelTest, ARoundedTileWhosePageMayFillTheScreen) {
    server.script({200, "<title>Views</title>"});
    // Built directly rather than through open(), which leaves the fourth field, autoplay, false.
    auto views = WebPanel::make(WebPanelCatalog::Entry{"VIEWS", server.url("/"), false, true, false}, loop, session, defaults);
    auto chat = open("CHAT", server.url("/"));
    ASSERT_TRUE(views && chat);
    EXPECT_TRUE(views->web->mediaPlaysWithoutUserAction()) << "an autoplay entry";
    EXPECT_FALSE(chat->web->mediaPlaysWithoutUserAction()) << "the engine's default";

    Window& window = *views->window;
    EXPECT_EQ(window.title(), "VIEWS");
    // Equality, not a bit test: the window is resizable and has no other style, such as a title
    // bar.
    EXPECT_EQ(window.styleMask(), WindowStyle::resizable);
    EXPECT_TRUE(window.canBecomeKey() && window.canBecomeMain());
    // The content's corners are rounded, so the window must not claim to fill its whole rectangle.
    EXPECT_FALSE(window.isOpaque);
    EXPECT_EQ(window.collectionBehavior, CollectionBehavior::managed | CollectionBehavior::participatesInCycle);
    EXPECT_EQ(window.frame(), CGRect(300, 200, 1100, 800));
    auto face = std::dynamic_pointer_cast<RoundedTileContent>(window.contentView());
    ASSERT_TRUE(face);
    EXPECT_EQ(face->layer()->cornerRadius, 12);
    EXPECT_TRUE(face->layer()->masksToBounds);
    EXPECT_EQ(face->layer()->backgroundColor, toColor(Theme::palette().ground));
    // Only the window is resized; the web view has to follow to the new 900 by 600 content size,
    // starting at 0, 0.
    window.setFrame(CGRect(300, 200, 900, 600));
    EXPECT_EQ(views->web->frame(), CGRect(0, 0, 900, 600));

    // An element of the page takes the whole screen and gives it back.
    auto screen = window.screen();
    // A window may report no screen, in which case the main screen serves as the measure.
    if (!screen) screen = NSScreen::mainScreen();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(views->web->requestElementFullscreen());
    // Full screen moves the web view itself into another window, so its window() now names the
    // cover and the tile's content view is left empty.
    Window* cover = views->web->window();
    ASSERT_TRUE(cover);
    EXPECT_NE(cover, &window);
    EXPECT_EQ(cover->frame(), screen->frame);
    EXPECT_EQ(views->web->frame().size, screen->frame.size);
    EXPECT_TRUE(face->subviews().empty());
    EXPECT_FALSE(views->web->requestElementFullscreen()) << "already full screen";
    // The cover window goes with the full screen: it is looked up by number, never touched after.
    const uint32_t coverNumber = cover->windowNumber();
    // Key code 53 with the character 0x1b is Escape. The view must return to the same parent at
    // the 900 by 600 size set before, not at the screen's size.
    views->web->keyDown(Event::key(53, "\x1b"));
    EXPECT_FALSE(views->web->inElementFullscreen()) << "Escape leaves full screen";
    EXPECT_EQ(views->web->superview(), face.get());
    EXPECT_EQ(views->web->frame(), CGRect(0, 0, 900, 600));
    const Window* left = Application::shared().windowWithNumber(coverNumber);
    EXPECT_TRUE(!left || !left->isVisible());
    EXPECT_EQ(views->web->window(), &window);
    ASSERT_TRUE(views->web->requestElementFullscreen()) << "and takes it again";
    // The panel is destroyed while its web view still sits in the cover window, so teardown from
    // full screen is exercised too. The window reference above must not be used after this.
    views.reset();
}

TEST_F(WebPanelTest, APagesPicturesAndScriptsLoadWithItsStore) {
    // Replies are handed out in request order: the page, then its picture, then the reloaded page.
    // The javascript: source must cause no request, or it would take the reply meant for another.
    server.script({200, "<title>P</title><img src='/pixel.png'><script src='javascript:void(0)'></script>"});
    server.script({200, "png"}, {{"Set-Cookie", "seen=1; Path=/"}});
    server.script({200, "<title>Again</title>"});
    auto panel = open("PICS", server.url("/"));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(until([&] { return panel->web->subresources().size() == 1 && panel->web->subresources()[0].status == 200; }));
    EXPECT_EQ(panel->web->subresources()[0].url, server.url("/pixel.png")) << "only the web address loads";
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].path, "/pixel.png");
    EXPECT_EQ(server.requests()[1].headers["user-agent"], WebPanel::userAgent);
    panel->web->reload();
    // The request count ties the wait to the reload; loaded() alone would not tell the new page
    // from the old one.
    ASSERT_TRUE(until([&] { return server.requests().size() == 3 && panel->web->loaded(); }));
    EXPECT_EQ(cookieOf(2), "seen=1") << "a cookie a picture set belongs to the panel's store";
    EXPECT_TRUE(panel->web->subresources().empty()) << "the new page loads nothing more";
}

TEST_F(WebPanelTest, EachStoreKeepsItsOwnCookies) {
    // Max-Age makes this a persistent cookie rather than one that ends with the session.
    server.script({200, "<title>Chat</title>"}, {{"Set-Cookie", "sid=kept-1; Path=/; Max-Age=3600"}});
    auto panel = open("CHAT", server.url("/"));
    // The log keeps growing through the test, so loads are told apart by count: the second CHAT
    // load waits for 2, where a plain search would be satisfied by the first line at once.
    ASSERT_TRUE(until([&] { return count("panel CHAT loaded") == 1; }));
    EXPECT_EQ(cookieOf(0), "");
    panel.reset();  // closed: the store outlives the panel
    auto again = open("CHAT", server.url("/"));
    ASSERT_TRUE(until([&] { return count("panel CHAT loaded") == 2; }));
    EXPECT_EQ(cookieOf(1), "sid=kept-1") << "reopening keeps the panel's login";
    auto other = open("OTHER", server.url("/"));
    ASSERT_TRUE(until([&] { return count("panel OTHER loaded") == 1; }));
    EXPECT_EQ(cookieOf(2), "") << "another panel never sees it";
    // The cookie file sits in a directory named after the store identifier, which ties the cookie
    // on disk to this panel's store.
    auto file = home / ("Library/Application Support/Vorn/WebsiteData/" + again->storeIdentifier + "/cookies");
    EXPECT_NE(readWholeFile(file).value_or("").find("kept-1"), std::string::npos) << file;

    // A view without a persistent store keeps its cookies in memory, for itself only.
    server.script({200, "<title>M</title>"}, {{"Set-Cookie", "mem=1"}});
    // Three requests have been made so far, so this view's load is number 3, its reload 4 and the
    // stranger's load 5. Both views use the same URL session, which shows that the cookies are
    // kept per view and not per session.
    WebView memory(CGRect(0, 0, 100, 100), loop, &session);
    memory.load(server.url("/m"));
    ASSERT_TRUE(until([&] { return server.requests().size() == 4 && memory.loaded(); }));
    memory.reload();
    ASSERT_TRUE(until([&] { return server.requests().size() == 5 && memory.loaded(); }));
    EXPECT_EQ(cookieOf(4), "mem=1");
    WebView stranger(CGRect(0, 0, 100, 100), loop, &session);
    stranger.load(server.url("/m"));
    ASSERT_TRUE(until([&] { return server.requests().size() == 6 && stranger.loaded(); }));
    EXPECT_EQ(cookieOf(5), "");
}

TEST_F(WebPanelTest, SignInPopUpsOpenAndCloseOnTheirOwn) {
    // One target attribute is quoted and the other is not; both links must open pop-ups. The third
    // link has no target and stays in the panel.
    server.script({200,
                   "<title>Chat</title><p>Welcome</p><a href=\"/login?one\" target=\"_blank\">Sign in</a>"
                   " or <a href=\"/login?two\" target=_blank>Other</a> \u00b7 <a href=\"/next\">Next</a>"},
                  {{"Set-Cookie", "sid=s1"}});
    auto panel = open("CHAT", server.url("/"));
    ASSERT_TRUE(until([&] { return panel->web->loaded(); }));
    // The shown text lists the page's words first, then one line for each link; the second arrow
    // marks links that open a new window.
    EXPECT_EQ(panel->web->program()->shown(),
              (std::vector<std::string>{"Chat", "Welcome", "Sign in or Other \u00b7 Next", "\u2192 Sign in \u2197", "\u2192 Other \u2197", "\u2192 Next"}));
    ASSERT_TRUE(panel->web->clickLink(0));
    ASSERT_TRUE(panel->web->clickLink(1));
    ASSERT_EQ(panel->popups.size(), 2u);
    EXPECT_EQ(count("panel CHAT: popup opened"), 2u);
    // This refers to the window, not to the list entry, so removing the other pop-up leaves it
    // usable. It must not be used once the first pop-up is closed.
    auto& first = *panel->popups[0].window;
    EXPECT_EQ(first.title(), "CHAT \u2014 sign in");
    EXPECT_EQ(first.level(), WindowLevel::floating);
    EXPECT_TRUE(first.isVisible());
    ASSERT_TRUE(until([&] { return panel->popups[0].web->loaded() && panel->popups[1].web->loaded(); }));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].headers["user-agent"], WebPanel::userAgent);
    EXPECT_EQ(cookieOf(1), "sid=s1") << "a pop-up shares the panel's session";

    // Closing removes the entry from the list, so the window is held separately to be asked about
    // afterwards. The plain pointer is used for the closing call only.
    auto* second = panel->popups[1].web.get();
    auto secondWindow = panel->popups[1].window;
    second->pageClosesItself();
    ASSERT_EQ(panel->popups.size(), 1u);
    EXPECT_FALSE(secondWindow->isVisible());
    EXPECT_TRUE(first.isVisible());
    panel->web->pageClosesItself();  // the panel's own page cannot close the panel
    EXPECT_EQ(panel->popups.size(), 1u);
    panel->popups[0].web->pageClosesItself();
    EXPECT_TRUE(panel->popups.empty());
    EXPECT_EQ(count("panel CHAT: popup closed"), 2u);
    // Gives anything the closings queued a turn of the loop before the panel navigates.
    loop.runOnce(0.01);

    EXPECT_TRUE(panel->web->clickLink(2)) << "a plain link navigates the panel";
    // The fourth request in all: the panel's page, two pop-ups, and now the link.
    ASSERT_TRUE(until([&] { return server.requests().size() == 4 && panel->web->loaded(); }));
    EXPECT_EQ(server.requests()[3].path, "/next");
    EXPECT_TRUE(panel->popups.empty());
    // The page has three links, so index 9 is out of range and is refused with false.
    EXPECT_FALSE(panel->web->clickLink(9));
}

TEST_F(WebPanelTest, AnEndedContentProcessReloadsThePage) {
    server.script({200, "<title>Chat</title>"});
    server.script({200, "<title>Chat again</title>"});
    auto panel = open("CHAT", server.url("/c"));
    ASSERT_TRUE(until([&] { return panel->web->loaded(); }));
    // Two rounds show that the reload is not a one-time recovery. After crash 1 the server has
    // seen 2 requests, after crash 2 it has seen 3, each for the same path.
    for (int crash = 1; crash <= 2; ++crash) {
        panel->web->terminateContentProcess();
        EXPECT_FALSE(panel->web->loaded());
        EXPECT_EQ(count("panel CHAT: web process terminated \u2014 reloading"), size_t(crash));
        ASSERT_TRUE(until([&] { return panel->web->loaded(); }));
        EXPECT_EQ(server.requests().size(), size_t(crash + 1));
        EXPECT_EQ(server.requests().back().path, "/c");
        // Checked for the first crash only, since just two replies are scripted and the second
        // reload makes a third request.
        if (crash == 1) EXPECT_EQ(panel->web->program()->shown(), std::vector<std::string>{"Chat again"});
    }
}

TEST_F(WebPanelTest, TheBridgeAcceptsOnlyItsOwnMainFrame) {
    // The test never waits for these addresses to load; the panel's address matters here as the
    // origin that messages are compared with.
    auto panel = open("VIEWS", "https://views.test/starfield?viewer=1", true);
    auto plain = open("PLAIN", "https://views.test/", false);
    EXPECT_FALSE(plain->web->hasScriptMessageHandler("vorn")) << "no bridge, no handler";
    std::vector<bool> alerts;
    panel->onAlert = [&](bool on) { alerts.push_back(on); };
    auto post = [&](const char* body, const std::string& origin, bool main) {
        // The scheme, host and port come from the address, while the frame flag is set by hand so
        // that each case can vary one thing.
        ScriptMessageOrigin from = WebView::originOf(origin);
        from.mainFrame = main;
        panel->web->postScriptMessage("vorn", nlohmann::json::parse(body), from);
    };
    // Accepted: a message without a version is handled like version 1.
    post(R"({"action":"alert","on":true})", "https://views.test/x", true);
    // Accepted: the case of the host does not matter.
    post(R"({"v":1,"action":"alert","on":false})", "https://VIEWS.test/x", true);
    // Refused cases, one difference each: a subframe, another host, another scheme, another port,
    // an unsupported version, and an "on" value that is not a boolean.
    post(R"({"action":"alert","on":true})", "https://views.test/x", false);
    post(R"({"action":"alert","on":true})", "https://evil.test/", true);
    post(R"({"action":"alert","on":true})", "http://views.test/", true);
    post(R"({"action":"alert","on":true})", "https://views.test:8443/", true);
    post(R"({"v":2,"action":"alert","on":true})", "https://views.test/", true);
    post(R"({"v":1,"action":"alert","on":"yes"})", "https://views.test/", true);
    // Comparing the whole list shows both that the two good messages arrived in order and that
    // none of the six others reached the callback.
    EXPECT_EQ(alerts, (std::vector<bool>{true, false}));
    std::string text = log();
    EXPECT_NE(text.find("panel VIEWS: bridge message refused (origin views.test, main=false)"), std::string::npos) << text;
    EXPECT_NE(text.find("panel VIEWS: bridge message refused (origin evil.test, main=true)"), std::string::npos);
    EXPECT_NE(text.find("panel VIEWS: bridge v2 unsupported"), std::string::npos);
    panel->close();
    post(R"({"action":"alert","on":true})", "https://views.test/x", true);
    EXPECT_EQ(alerts.size(), 2u) << "a closed panel hears nothing";
}

}  // namespace
}  // namespace vorn::test
