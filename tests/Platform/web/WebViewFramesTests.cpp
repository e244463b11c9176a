// A web view in the real web engine asks for the page's frames only while some of it shows on a
// display: a window parked beyond a corner for a hidden workspace (a sliver of a point left on the
// display) or ordered out asks for none, even while its page keeps changing, and it asks again as
// soon as it is back, with nothing drawn in between to remind it.
#include <gtest/gtest.h>

#include "Platform/core/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Platform/ui/Window.h"
#include "Platform/web/EnginePage.h"
#include "Platform/web/WebEngine.h"
#include "Platform/web/WebView.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"
#include "support/WebTestPages.h"

namespace vorn::test {
namespace {

LoopbackHTTPServer::Reply tickingSite(const LoopbackHTTPServer::Request& request) {
    if (request.path != "/tick") return {404, "no such page"};
    // The page's colour turns every tenth of a second: frames come as long as they are asked for.
    return htmlReply("<title>ticking</title><body style='margin:0'><script>let n=0;"
                     "setInterval(()=>{document.body.style.background=++n%2?'#fff':'#000'},100);</script></body>");
}

struct WebViewFrames : ::testing::Test {
    TempDir home{"vorn-webview-frames"};
    ScopedEnv env{"HOME", home.path()};
    RunLoop loop;
    LoopbackHTTPServer server{tickingSite};

    WebViewFrames() {
        RunLoop::setMain(&loop);
        Application::resetShared();
        Application::shared().setWindowServer(std::make_shared<LocalWindowServer>());
        WebEngine::setEnabled(true);
    }
    ~WebViewFrames() override {
        WebEngine::stopAll();
        WebEngine::setEnabled(false);
        Application::resetShared();
        RunLoop::setMain(nullptr);
    }
    bool until(const std::function<bool()>& condition, double seconds = 20) {
        return eventually(condition, seconds, [this] { loop.runOnce(0.01); });
    }
};

TEST_F(WebViewFrames, AViewAsksForFramesOnlyWhileSomeOfItShowsOnADisplay) {
    ASSERT_TRUE(WebEngine::program()) << "the web engine (chromium-headless-shell) is not installed";
    // The window server's one screen is 1920 × 1080 points.
    auto window = std::make_shared<Window>(CGRect(100, 100, 400, 300), 0);
    auto view = std::make_shared<WebView>(CGRect(0, 0, 400, 300), loop);
    window->contentView()->addSubview(view);
    view->load(server.url("/tick"));
    window->orderFront();
    ASSERT_TRUE(until([&] { return view->enginePage() && view->enginePage()->framesShown() > 2; }, 40))
        << (view->enginePage() ? view->enginePage()->title() : "no engine page");
    const EnginePage& page = *view->enginePage();
    EXPECT_TRUE(page.framesAsked());

    struct Place {
        const char* what;
        std::function<void()> put;
        bool shows;
    };
    const Place places[] = {
        // One point of the window left in the screen's bottom-right corner, as a parked window is.
        {"parked beyond the bottom-right corner", [&] { window->setFrameOrigin(CGPoint{1919, -299}); }, false},
        {"back where it was", [&] { window->setFrameOrigin(CGPoint{100, 100}); }, true},
        {"mostly beyond the left edge, a strip still shown", [&] { window->setFrameOrigin(CGPoint{-350, 100}); }, true},
        {"parked beyond the top-left corner", [&] { window->setFrameOrigin(CGPoint{-399, 1079}); }, false},
        {"back again", [&] { window->setFrameOrigin(CGPoint{100, 100}); }, true},
        {"ordered out", [&] { window->orderOut(); }, false},
        {"ordered in", [&] { window->orderFront(); }, true},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        place.put();
        EXPECT_TRUE(until([&] { return page.framesAsked() == place.shows; })) << "asking " << page.framesAsked();
        const uint64_t frames = page.framesShown();
        if (place.shows) {
            EXPECT_TRUE(until([&] { return page.framesShown() > frames + 2; })) << "no frames came";
        } else {
            // The page keeps changing; no frame comes for a second (ten of its changes).
            EXPECT_FALSE(until([&] { return page.framesShown() != frames; }, 1)) << "frames came while it showed nothing";
        }
    }
    window->close();
}

}  // namespace
}  // namespace vorn::test
