// Pages in the real web engine against a loopback site: the page's script-drawn pixels in its
// frames, clicks and typed text reaching the page, script messages from the main frame and from a
// frame of another origin told apart, scripts evaluated with their values and errors, a window the
// page opens and closes, a renderer crash, cookies kept per profile across engine restarts; copies
// and pastes through the host's pasteboard, file inputs answered by the host's chooser, and the
// cursor the page shows under the pointer.
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Color.h"
#include "Platform/web/EnginePage.h"
#include "Platform/web/WebEngine.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"
#include "support/WebTestPages.h"

namespace vorn::test {
namespace {

using nlohmann::json;

LoopbackHTTPServer::Reply page(const std::string& html) { return htmlReply(html); }

LoopbackHTTPServer::Reply site(const LoopbackHTTPServer::Request& request) {
    if (request.path == "/canvas")
        return page("<body style='margin:0;background:#00ff00'><canvas id=c width=100 height=80 "
                    "style='position:absolute;left:0;top:0'></canvas><script>const g=c.getContext('2d');"
                    "g.fillStyle='#ff0000';g.fillRect(0,0,100,80);</script></body>");
    if (request.path == "/blue") return page("<body style='margin:0;background:#0000ff'></body>");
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
    if (request.path == "/edit")
        // A paragraph to copy, a field to paste into (its value and what its paste event carried are
        // the title), and a count of the copy events the page's own listener saw.
        return page("<body style='margin:0'><p id=p style='margin:0'>Words to copy</p>"
                    "<textarea id=t style='position:absolute;left:0;top:100px;width:300px;height:60px'></textarea><script>"
                    "window.copies=0;document.addEventListener('copy',()=>{copies++});let pasted='';"
                    "addEventListener('mousemove',e=>{window.held=e.buttons});"
                    "t.addEventListener('paste',e=>{pasted=e.clipboardData.getData('text/plain')});"
                    "t.addEventListener('input',()=>{document.title='value '+t.value+' | pasted '+pasted});</script></body>");
    if (request.path == "/upload")
        // A file input; what it holds after a change is the title: each file's name and text.
        return page("<body style='margin:0'><input type=file id=f style='position:absolute;left:0;top:0;width:200px;height:40px'>"
                    "<input type=file id=m multiple style='position:absolute;left:0;top:100px;width:200px;height:40px'><script>"
                    "for(const i of [f,m])i.addEventListener('change',async()=>{const parts=[];"
                    "for(const file of i.files)parts.push(file.name+'='+await file.text());document.title=i.id+' '+parts.join(',')});"
                    "</script></body>");
    if (request.path == "/lines-follow")
        // Columns a pixel wide, drawn again whenever the page's pixels a point change.
        return page("<body style='margin:0'><canvas id=c style='position:absolute;left:0;top:0;width:100%;height:100%'></canvas>"
                    "<script>let drawn=0;function draw(){const r=devicePixelRatio,b=c.getBoundingClientRect();"
                    "c.width=Math.round(b.width*r);c.height=Math.round(b.height*r);const g=c.getContext('2d');"
                    "g.fillStyle='#fff';g.fillRect(0,0,c.width,c.height);g.fillStyle='#000';"
                    "for(let x=0;x<c.width;x+=2)g.fillRect(x,0,1,c.height);drawn=r;document.title='ratio '+r}"
                    "draw();setInterval(()=>{if(drawn!=devicePixelRatio)draw()},50);</script></body>");
    if (request.path == "/cursor")
        // A link, a field, a box with its own cursor, a paragraph of text and an empty stretch.
        return page("<body style='margin:0;font:20px sans-serif'>"
                    "<a href='/cookie' style='position:absolute;left:0;top:0;width:200px;height:40px;display:block'>a link</a>"
                    "<input style='position:absolute;left:0;top:60px;width:200px;height:30px'>"
                    "<div style='position:absolute;left:0;top:110px;width:200px;height:40px;cursor:grab'></div>"
                    "<p style='position:absolute;left:0;top:160px;margin:0'>Some text</p></body>");
    return {404, "no such page"};
}

struct EnginePageTest : ::testing::Test {
    TempDir home{"vorn-engine"};
    ScopedEnv env{"HOME", home.path()};
    RunLoop loop;
    LoopbackHTTPServer server{site};
    std::shared_ptr<WebEngine> engine;

    struct Heard {
        int pictures = 0;
        int finished = 0;
        int crashed = 0;
        int closed = 0;
        std::vector<std::string> failures;
        std::vector<std::tuple<std::string, json, std::string, bool>> messages;
        std::vector<std::pair<std::string, std::string>> opened;
        std::vector<std::string> copied;
        std::vector<std::string> cursors;
        // The chooser's requests (several files or one) and their answers, kept for the test to give.
        std::vector<bool> choosers;
        std::vector<std::function<void(const std::vector<std::string>&)>> answers;
        std::optional<std::string> pasteboard;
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
        d.copied = [&heard](const std::string& text) { heard.copied.push_back(text); };
        d.cursor = [&heard](const std::string& css) { heard.cursors.push_back(css); };
        d.pasteboardText = [&heard] { return heard.pasteboard; };
        d.chooseFiles = [&heard](bool multiple, std::function<void(const std::vector<std::string>&)> answer) {
            heard.choosers.push_back(multiple);
            heard.answers.push_back(std::move(answer));
        };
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

// A click at a point of the page.
void click(EnginePage& p, double x, double y) {
    p.mouse(EnginePage::Mouse::pressed, x, y, 1, 1, 0);
    p.mouse(EnginePage::Mouse::released, x, y, 1, 1, 0);
}

// A key pressed and let go with Command held (NSEvent's flag).
void commandKey(EnginePage& p, uint16_t code, const char* character) {
    p.key(code, character, 1 << 20, true);
    p.key(code, character, 1 << 20, false);
}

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

// A panel's page is shown before it loads, and goes from page to page while shown: each page's
// pixels come, and a change on a page left still for a while comes too.
TEST_F(EnginePageTest, AShownPagesFramesFollowItsNavigationsAndLaterChanges) {
    Heard heard;
    auto p = open(heard);
    p->setShown(true);
    p->navigate(server.url("/canvas"));
    ASSERT_TRUE(until([&] { return p->picture() && near(p->picture()->bitmap().pixel(50, 40), 255, 0, 0); }));
    p->navigate(server.url("/blue"));
    ASSERT_TRUE(until([&] { return near(p->picture()->bitmap().pixel(50, 40), 0, 0, 255); }));
    EXPECT_TRUE(p->framesAsked());
    // Still: no new frame for a second and a half.
    int pictures = heard.pictures;
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(until([&] {
        if (heard.pictures != pictures) pictures = heard.pictures, since = std::chrono::steady_clock::now();
        return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(1500);
    }));
    p->evaluate("document.body.style.background='#ffff00'; 0", nullptr);
    EXPECT_TRUE(until([&] { return near(p->picture()->bitmap().pixel(50, 40), 255, 255, 0); }));
    EXPECT_TRUE(heard.failures.empty());
}

TEST_F(EnginePageTest, AtEachDisplaysScaleFramesHaveEveryPixel) {
    // One engine, whatever displays there were when it started; the page goes from display to display
    // (a window moved to a sharper display, back, to one of one and a half pixels a point).
    Heard heard;
    auto p = open(heard);
    p->resize(200, 150, 2);
    p->navigate(server.url("/lines-follow"));
    ASSERT_TRUE(until([&] { return heard.finished > 0; }));
    p->setShown(true);
    struct Display {
        double scale;
        int width, height;
    };
    const Display displays[] = {{2, 400, 300}, {1, 200, 150}, {1.5, 300, 225}, {2, 400, 300}};
    for (const Display& d : displays) {
        SCOPED_TRACE(::testing::Message() << d.scale << " pixels a point");
        p->resize(200, 150, d.scale);
        // A frame of the whole page at the display's pixels, whose columns alternate pixel by pixel
        // (a page drawn at fewer pixels and scaled up, or at more and scaled down, has pairs or grey).
        auto sharp = [&] {
            if (!p->picture()) return 0.0;
            const Bitmap& frame = p->picture()->bitmap();
            if (frame.width() != d.width || frame.height() != d.height) return 0.0;
            return sharpColumns(frame, 10, 10, d.width - 10, d.height - 10, 9);
        };
        EXPECT_TRUE(until([&] { return sharp() > 0.95; }))
            << sharp() << " " << (p->picture() ? p->picture()->bitmap().width() : 0) << "x"
            << (p->picture() ? p->picture()->bitmap().height() : 0) << " " << p->title();
    }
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

TEST_F(EnginePageTest, CopiesReachTheHostAndPastesBringItsText) {
    Heard heard;
    auto p = open(heard);
    p->navigate(server.url("/edit"));
    ASSERT_TRUE(until([&] { return heard.finished > 0; }));
    // ⌘C copies the selection; a page's own copy handler gives its own text instead.
    // The line dragged over with the button held is selected.
    p->mouse(EnginePage::Mouse::pressed, 1, 8, 1, 1, 0);
    for (double x : {20.0, 80.0, 160.0, 390.0}) p->mouse(EnginePage::Mouse::moved, x, 8, 1, 1, 0);
    p->mouse(EnginePage::Mouse::released, 390, 8, 1, 1, 0);
    EXPECT_TRUE(until([&] { return value(*p, "String(getSelection())") == "Words to copy"; }, 10)) << value(*p, "String(getSelection())");
    EXPECT_EQ(value(*p, "held"), 1) << "the moves carry the button held";
    commandKey(*p, 8, "c");
    ASSERT_TRUE(until([&] { return heard.copied.size() == 1; })) << p->title();
    EXPECT_EQ(heard.copied[0], "Words to copy");
    value(*p, "document.addEventListener('copy',e=>{e.preventDefault();e.clipboardData.setData('text/plain','the page says')},{once:true}); 0");
    commandKey(*p, 8, "c");
    ASSERT_TRUE(until([&] { return heard.copied.size() == 2; }));
    EXPECT_EQ(heard.copied[1], "the page says");
    // The page cannot put text on the pasteboard by itself: the binding is out of its reach and a
    // copy event it makes up is not reported.
    EXPECT_EQ(value(*p, "typeof __vornPostMessage"), "undefined");
    value(*p, "const d=new DataTransfer();d.setData('text/plain','forged');"
              "document.dispatchEvent(new ClipboardEvent('copy',{clipboardData:d,bubbles:true})); 0");
    // ⌘V into the field pastes the pasteboard's text as a paste (its event carries it), unseen by
    // the page's copy listener and not reported back as a copy; a key typed right after comes after it.
    heard.pasteboard = "from the pasteboard \xe2\x9c\x93";
    click(*p, 20, 120);
    const json copiesBefore = value(*p, "copies");
    commandKey(*p, 9, "v");
    p->key(18, "1", 0, true);
    p->key(18, "1", 0, false);
    ASSERT_TRUE(until([&] { return p->title() == "value from the pasteboard \xe2\x9c\x93" "1 | pasted from the pasteboard \xe2\x9c\x93"; }))
        << p->title();
    EXPECT_EQ(value(*p, "copies"), copiesBefore);
    for (int i = 0; i < 20; ++i) loop.runOnce(0.01);
    EXPECT_EQ(heard.copied.size(), 2u) << heard.copied.back();
    // An empty pasteboard pastes nothing (not what the engine's own clipboard still holds).
    heard.pasteboard.reset();
    value(*p, "t.value=''; 0");
    commandKey(*p, 9, "v");
    p->key(19, "2", 0, true);
    p->key(19, "2", 0, false);
    ASSERT_TRUE(until([&] { return p->title().rfind("value 2 |", 0) == 0; })) << p->title();
}

TEST_F(EnginePageTest, FileInputsAreAnsweredByTheHostsChooser) {
    Heard heard;
    auto p = open(heard);
    p->navigate(server.url("/upload"));
    ASSERT_TRUE(until([&] { return heard.finished > 0; }));
    TempDir files{"vorn-upload"};
    writeText(files / "one.txt", "first file");
    writeText(files / "two.txt", "second");
    // Cancelled: the input stays empty, and the page can ask again.
    click(*p, 50, 20);
    ASSERT_TRUE(until([&] { return heard.answers.size() == 1; }));
    EXPECT_FALSE(heard.choosers[0]);
    heard.answers[0]({});
    for (int i = 0; i < 20; ++i) loop.runOnce(0.01);
    EXPECT_EQ(value(*p, "f.files.length"), 0);
    // Chosen: the page reads the file's name and bytes.
    click(*p, 50, 20);
    ASSERT_TRUE(until([&] { return heard.answers.size() == 2; }));
    heard.answers[1]({files / "one.txt"});
    ASSERT_TRUE(until([&] { return p->title() == "f one.txt=first file"; })) << p->title();
    // An input taking several files asks for several.
    click(*p, 50, 120);
    ASSERT_TRUE(until([&] { return heard.answers.size() == 3; }));
    EXPECT_TRUE(heard.choosers[2]);
    heard.answers[2]({files / "one.txt", files / "two.txt"});
    ASSERT_TRUE(until([&] { return p->title() == "m one.txt=first file,two.txt=second"; })) << p->title();
}

TEST_F(EnginePageTest, TheCursorUnderThePointerIsReported) {
    Heard heard;
    auto p = open(heard);
    p->navigate(server.url("/cursor"));
    ASSERT_TRUE(until([&] { return heard.finished > 0; }));
    struct Spot {
        double x, y;
        const char* cursor;
    };
    const Spot spots[] = {{30, 20, "pointer"}, {30, 75, "text"}, {30, 130, "grab"}, {20, 172, "text"}, {300, 250, "default"}, {30, 20, "pointer"}};
    for (const Spot& spot : spots) {
        p->mouse(EnginePage::Mouse::moved, spot.x, spot.y, 0, 0, 0);
        EXPECT_TRUE(until([&] { return !heard.cursors.empty() && heard.cursors.back() == spot.cursor; }))
            << spot.x << "," << spot.y << " " << (heard.cursors.empty() ? "none" : heard.cursors.back());
    }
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
