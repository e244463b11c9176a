// Pages in the real web engine against a loopback site: the page's script-drawn pixels in its
// frames, clicks and typed text reaching the page, script messages from the main frame and from a
// frame of another origin told apart, scripts evaluated with their values and errors, a window the
// page opens and closes, a renderer crash, and cookies kept per profile across engine restarts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Color.h"
#include "Platform/web/EnginePage.h"
#include "Platform/web/WebEngine.h"
#include "support/RoutedHTTPServer.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

using nlohmann::json;

RoutedHTTPServer::Reply page(const std::string& html) { return {200, html, 0, false, {{"Content-Type", "text/html"}}}; }

RoutedHTTPServer::Reply site(const RoutedHTTPServer::Request& request) {
    if (request.path == "/canvas")
        return page("<body style='margin:0;background:#00ff00'><canvas id=c width=100 height=80 "
                    "style='position:absolute;left:0;top:0'></canvas><script>const g=c.getContext('2d');"
                    "g.fillStyle='#ff0000';g.fillRect(0,0,100,80);</script></body>");
    if (request.path == "/input")
        return page("<body style='margin:0'><input id=t style='position:absolute;left:0;top:100px;width:200px'><script>"
                    "addEventListener('mousedown',e=>{document.title='click '+e.clientX+','+e.clientY+' '+e.button});"
                    "t.addEventListener('input',()=>{document.title='typed '+t.value});</script></body>");
    if (request.path == "/bridge") {
        const std::string port = request.headers.count("host") ? request.headers.at("host").substr(request.headers.at("host").find(':')) : "";
        return page("<body><script>window.webkit.messageHandlers.vorn.postMessage({from:'main',n:1});</script>"
                    "<iframe src='http://localhost" + port + "/frame'></iframe></body>");
    }
    if (request.path == "/frame") return page("<script>window.webkit.messageHandlers.vorn.postMessage({from:'frame'});</script>");
    if (request.path == "/cookie") return page("<title>cookie</title>");
    return {404, "no such page"};
}

struct EnginePageTest : ::testing::Test {
    TempDir home{"vorn-engine"};
    ScopedEnv env{"HOME", home.path()};
    RunLoop loop;
    RoutedHTTPServer server{site};
    std::shared_ptr<WebEngine> engine;

    struct Heard {
        int pictures = 0;
        int finished = 0;
        int crashed = 0;
        int closed = 0;
        std::vector<std::string> failures;
        std::vector<std::tuple<std::string, json, std::string, bool>> messages;
        std::vector<std::pair<std::string, std::string>> opened;
    };

    EnginePageTest() {
        EXPECT_TRUE(WebEngine::program()) << "the web engine (chromium-headless-shell) is not installed";
        engine = std::make_shared<WebEngine>(WebEngine::program().value_or("chromium-headless-shell"), home / "profile", false, loop);
    }
    ~EnginePageTest() override { engine.reset(); }

    std::unique_ptr<EnginePage> open(Heard& heard, EnginePage::Settings settings = {"", true, ""}, std::shared_ptr<WebEngine> on = nullptr) {
        EnginePage::Delegate d;
        d.pictureChanged = [&heard] { ++heard.pictures; };
        d.finished = [&heard] { ++heard.finished; };
        d.crashed = [&heard] { ++heard.crashed; };
        d.closed = [&heard] { ++heard.closed; };
        d.failed = [&heard](const std::string& why) { heard.failures.push_back(why); };
        d.message = [&heard](const std::string& name, const json& body, const std::string& origin, bool main) {
            heard.messages.emplace_back(name, body, origin, main);
        };
        d.opened = [&heard](const std::string& target, const std::string& url) { heard.opened.emplace_back(target, url); };
        auto made = std::make_unique<EnginePage>(on ? on : engine, settings, std::move(d));
        made->resize(400, 300, 1);
        return made;
    }
    bool until(const std::function<bool()>& condition, double seconds = 20) {
        return eventually(condition, seconds, [this] { loop.runOnce(0.01); });
    }
    // The value of a script, waited for.
    json value(EnginePage& page, const std::string& script, std::optional<std::string>* error = nullptr) {
        bool done = false;
        json got;
        page.evaluate(script, [&](const json& v, const std::optional<std::string>& e) {
            got = v;
            if (error) *error = e;
            done = true;
        });
        EXPECT_TRUE(until([&] { return done; })) << script;
        return got;
    }
};

bool near(Color c, int r, int g, int b) {
    auto close = [](double got, int want) { return std::abs(got * 255 - want) < 24; };
    return close(c.red, r) && close(c.green, g) && close(c.blue, b);
}

TEST_F(EnginePageTest, ShownPageSendsScriptDrawnFramesAndHiddenPageNone) {
    Heard heard;
    auto p = open(heard);
    p->navigate(server.url("/canvas"));
    ASSERT_TRUE(until([&] { return heard.finished > 0; }));
    // Not shown: no frames are asked for.
    for (int i = 0; i < 20; ++i) loop.runOnce(0.01);
    EXPECT_EQ(heard.pictures, 0);
    p->setShown(true);
    ASSERT_TRUE(until([&] { return heard.pictures > 0; }));
    const Bitmap& frame = p->picture()->bitmap();
    EXPECT_EQ(frame.width(), 400);
    EXPECT_EQ(frame.height(), 300);
    EXPECT_TRUE(near(frame.pixel(50, 40), 255, 0, 0)) << "the canvas";
    EXPECT_TRUE(near(frame.pixel(300, 200), 0, 255, 0)) << "the page's background";
    // Hidden again, frames stop: a change the page draws then is not sent.
    p->setShown(false);
    for (int i = 0; i < 20; ++i) loop.runOnce(0.01);
    const int shown = heard.pictures;
    p->evaluate("g.fillStyle='#0000ff'; g.fillRect(0,0,100,80); 0", nullptr);
    for (int i = 0; i < 100; ++i) loop.runOnce(0.01);
    EXPECT_EQ(heard.pictures, shown);
    // Shown again, the page's new pixels come.
    p->setShown(true);
    ASSERT_TRUE(until([&] { return near(p->picture()->bitmap().pixel(50, 40), 0, 0, 255); }));
    EXPECT_TRUE(heard.failures.empty());
}

TEST_F(EnginePageTest, ClicksAndTypedTextReachThePage) {
    Heard heard;
    auto p = open(heard);
    p->navigate(server.url("/input"));
    ASSERT_TRUE(until([&] { return heard.finished > 0; }));
    p->mouse(EnginePage::Mouse::pressed, 30, 40, 1, 1, 0);
    p->mouse(EnginePage::Mouse::released, 30, 40, 1, 1, 0);
    ASSERT_TRUE(until([&] { return p->title() == "click 30,40 0"; })) << p->title();
    // Into the text field: a click gives it focus, keys and inserted text type.
    p->mouse(EnginePage::Mouse::pressed, 20, 110, 1, 1, 0);
    p->mouse(EnginePage::Mouse::released, 20, 110, 1, 1, 0);
    p->key(4, "h", 0, true);
    p->key(4, "h", 0, false);
    p->key(34, "i", 0, true);
    p->key(34, "i", 0, false);
    p->insertText(" \xc3\xa9t\xc3\xa9");
    ASSERT_TRUE(until([&] { return p->title() == "typed hi \xc3\xa9t\xc3\xa9"; })) << p->title();
    p->key(51, "\x7f", 0, true);
    ASSERT_TRUE(until([&] { return p->title() == "typed hi \xc3\xa9t"; })) << p->title();
}

TEST_F(EnginePageTest, MessagesFromTheMainFrameAndAFrameOfAnotherOrigin) {
    Heard heard;
    auto p = open(heard);
    p->navigate(server.url("/bridge"));
    ASSERT_TRUE(until([&] { return heard.messages.size() >= 2; }));
    std::map<std::string, std::tuple<std::string, json, std::string, bool>> byFrom;
    for (const auto& m : heard.messages) byFrom[std::get<1>(m).value("from", "")] = m;
    const std::string port = std::to_string(server.port());
    ASSERT_EQ(byFrom.count("main"), 1u);
    ASSERT_EQ(byFrom.count("frame"), 1u);
    EXPECT_EQ(std::get<0>(byFrom["main"]), "vorn");
    EXPECT_EQ(std::get<1>(byFrom["main"]), json::parse(R"({"from":"main","n":1})"));
    EXPECT_EQ(std::get<2>(byFrom["main"]), "http://127.0.0.1:" + port);
    EXPECT_TRUE(std::get<3>(byFrom["main"]));
    EXPECT_EQ(std::get<2>(byFrom["frame"]), "http://localhost:" + port);
    EXPECT_FALSE(std::get<3>(byFrom["frame"]));
    // A page's own call under another handler's name comes with that name.
    value(*p, "window.webkit.messageHandlers.other.postMessage('x'); 0");
    ASSERT_TRUE(until([&] { return heard.messages.size() >= 3; }));
    EXPECT_EQ(std::get<0>(heard.messages.back()), "other");
    EXPECT_EQ(std::get<1>(heard.messages.back()), "x");
}

TEST_F(EnginePageTest, ScriptsAnswerTheirValueOrError) {
    Heard heard;
    auto p = open(heard);
    p->navigate(server.url("/cookie"));
    ASSERT_TRUE(until([&] { return heard.finished > 0; }));
    std::optional<std::string> error;
    EXPECT_EQ(value(*p, "({a: [1, 2], b: document.title})", &error), json::parse(R"({"a":[1,2],"b":"cookie"})"));
    EXPECT_FALSE(error);
    EXPECT_EQ(value(*p, "Promise.resolve(6 * 7)", &error), 42);
    value(*p, "missingFunction()", &error);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("missingFunction"), std::string::npos) << *error;
}

TEST_F(EnginePageTest, AWindowThePageOpensIsTakenOverAndClosesItself) {
    Heard heard;
    auto p = open(heard);
    p->navigate(server.url("/cookie"));
    ASSERT_TRUE(until([&] { return heard.finished > 0; }));
    value(*p, "window.open('/input', '_blank'); 0");
    ASSERT_TRUE(until([&] { return !heard.opened.empty(); }));
    Heard popupHeard;
    auto popup = open(popupHeard, {"", false, heard.opened[0].first});
    ASSERT_TRUE(until([&] { return popup->attached(); }));
    // It shares the opener's session: what one stores, the other reads.
    value(*p, "localStorage.setItem('k', 'shared'); 0");
    EXPECT_TRUE(until([&] { return value(*popup, "localStorage.getItem('k')") == "shared"; }, 10));
    value(*popup, "window.close(); 0");
    ASSERT_TRUE(until([&] { return popupHeard.closed == 1; }));
    EXPECT_EQ(heard.closed, 0);
}

TEST_F(EnginePageTest, RendererCrashIsReported) {
    Heard heard;
    auto p = open(heard);
    p->navigate(server.url("/cookie"));
    ASSERT_TRUE(until([&] { return heard.finished > 0; }));
    p->crashRenderer();
    ASSERT_TRUE(until([&] { return heard.crashed == 1; }));
    // A new page in the same engine works.
    Heard again;
    auto q = open(again);
    q->navigate(server.url("/cookie"));
    EXPECT_TRUE(until([&] { return again.finished > 0; }));
}

TEST_F(EnginePageTest, EngineEndingFailsCommandsAndTellsPages) {
    Heard heard;
    auto p = open(heard);
    p->navigate(server.url("/cookie"));
    ASSERT_TRUE(until([&] { return heard.finished > 0; }));
    engine->kill();
    ASSERT_TRUE(until([&] { return heard.crashed == 1; }));
    EXPECT_FALSE(engine->running());
    std::optional<std::string> error;
    value(*p, "1", &error);
    EXPECT_TRUE(error);
}

TEST_F(EnginePageTest, AnEngineThatCannotStartIsNotStartedAgain) {
    // A crashed engine that had answered is started again for its folder; one that never answered
    // (a program that exits at once) is not, so a panel's reload after it falls back instead of spinning.
    auto running = WebEngine::forProfile(home / "restarts", false, loop);
    ASSERT_TRUE(running);
    bool answered = false;
    running->send("Browser.getVersion", json::object(), {}, [&](const json&, const std::optional<std::string>&) { answered = true; });
    ASSERT_TRUE(until([&] { return answered; }));
    running->kill();
    ASSERT_TRUE(until([&] { return !running->running(); }));
    auto again = WebEngine::forProfile(home / "restarts", false, loop);
    ASSERT_TRUE(again);
    EXPECT_NE(again, running);
    ScopedEnv broken{"VORN_WEB_ENGINE", "/bin/false"};
    auto failing = WebEngine::forProfile(home / "broken", false, loop);
    ASSERT_TRUE(failing);
    ASSERT_TRUE(until([&] { return !failing->running(); }));
    EXPECT_FALSE(WebEngine::forProfile(home / "broken", false, loop));
    WebEngine::stopAll();
}

TEST_F(EnginePageTest, CookiesStayWithTheirProfileAcrossRestarts) {
    const std::string url = server.url("/cookie");
    auto visit = [&](const std::string& profile, const std::string& script) {
        auto on = std::make_shared<WebEngine>(WebEngine::program().value_or(""), home / profile, false, loop);
        Heard heard;
        auto p = open(heard, {"", false, ""}, on);
        p->navigate(url);
        EXPECT_TRUE(until([&] { return heard.finished > 0; }));
        json got = value(*p, script);
        p.reset();
        on.reset();  // the engine closes and writes its profile
        return got;
    };
    visit("a", "document.cookie = 'seen=yes; max-age=3600'; localStorage.setItem('kept', '1'); 0");
    EXPECT_EQ(visit("a", "document.cookie + '|' + localStorage.getItem('kept')"), "seen=yes|1");
    EXPECT_EQ(visit("b", "document.cookie + '|' + localStorage.getItem('kept')"), "|null");
}

}  // namespace
}  // namespace vorn::test
