// A web panel on the running desk, driven as a person does, against a loopback site: text selected
// in the page and copied with ⌘C lands on the desk's pasteboard, and ⌘V pastes what another
// application copied into the page's field; a file input clicked asks the desktop's file chooser
// (the portal, a stub on the test's own session bus) and the page reads the file chosen, or nothing
// when the chooser is cancelled; the pointer over a link shows the hand and over a field the I-beam;
// and on a display of two pixels a point the page is drawn at two pixels a point (a pattern of
// single pixels stays sharp in the screenshot).
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "support/PortalChooserStub.h"
#include "support/PrivateSessionBus.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"
#include "support/WebTestPages.h"
#include "tests/e2e/DriverReadings.h"
#include "tests/e2e/RunningVorn.h"
#include "tests/e2e/WebPanelReadings.h"

namespace vorn {
namespace {

using nlohmann::json;

test::LoopbackHTTPServer::Reply inputPage(const std::string& body) {
    return test::htmlReply("<html><head><title>ready</title></head><body style='margin:0;font:40px sans-serif'>" + body + "</body></html>");
}

test::LoopbackHTTPServer::Reply inputSite(const test::LoopbackHTTPServer::Request& request) {
    if (request.path == "/edit")
        // A line to copy (its paragraph as wide as the page) and a field whose value is the title.
        return inputPage("<p style='position:absolute;left:20px;top:20px;right:20px;margin:0'>Words to copy</p>"
                    "<textarea id=t style='position:absolute;left:20px;top:160px;width:500px;height:100px;font:30px sans-serif'></textarea>"
                    "<script>t.addEventListener('input',()=>{document.title='value '+t.value});"
                    "</script>");
    if (request.path == "/upload")
        // A file input filling the top of the page; each change is counted, with the file's name and text.
        return inputPage("<input type=file id=f style='position:absolute;left:0;top:0;width:600px;height:200px'><script>let changes=0;"
                    "f.addEventListener('change',async()=>{changes++;const file=f.files[0];"
                    "document.title='changes '+changes+' '+(file?file.name+'='+await file.text():'none')});</script>");
    if (request.path == "/cursor")
        return inputPage("<a href='/edit' style='position:absolute;left:20px;top:20px;width:400px;height:100px;display:block'>a link</a>"
                    "<input style='position:absolute;left:20px;top:200px;width:400px;height:60px'>");
    if (request.path == "/lines") return inputPage(test::pixelColumns("200px", "200px"));
    return {404, "no such page"};
}

struct WebPanelInputEndToEnd : ::testing::Test {
    test::TempDir home{"vorn-e2e-webin"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv desk{"VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/empty-desk.json"};
    test::LoopbackHTTPServer server{inputSite};

    WebPanelInputEndToEnd() {
        std::filesystem::create_directories(home / ".config/vorn");
        std::string config;
        for (const char* path : {"edit", "upload", "cursor", "lines"}) {
            std::string name = path;
            for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
            config += "[[panel]]\nname = \"" + name + "\"\nurl = \"" + server.url(std::string("/") + path) + "\"\n\n";
        }
        EXPECT_TRUE(writeFileAtomically(home / ".config/vorn/vorn.toml", config));
    }
    // Vorn started with the panel `name` open and its page loaded; the page's top left on the desk.
    std::optional<std::pair<double, double>> openPanel(RunningVorn& vorn, const std::string& name) {
        if (!vorn.ok() || !test::vornStarted(vorn)) return std::nullopt;
        if (vorn.control("panel", {"open", name}).value("ok", false) != true) return std::nullopt;
        if (!test::eventually([&] { return test::webView(vorn, 0).value("frames", 0) > 0; }, 30)) return std::nullopt;
        auto frame = test::windowFrame(vorn, name);
        if (!frame) return std::nullopt;
        return std::pair{(*frame)[0].get<double>(), (*frame)[1].get<double>()};
    }
    static std::string title(RunningVorn& vorn) { return test::webView(vorn, 0).value("title", ""); }
};

TEST_F(WebPanelInputEndToEnd, CopyAndPasteGoThroughTheDesksPasteboard) {
    RunningVorn vorn{home.path()};
    auto at = openPanel(vorn, "EDIT");
    ASSERT_TRUE(at) << test::webViews(vorn).dump() << vorn.log();
    const auto [left, top] = *at;
    // The line dragged over and copied is what a paste elsewhere inserts.
    ASSERT_EQ(vorn.ask({{"cmd", "drag"}, {"from", {left + 22, top + 45}}, {"to", {left + 700, top + 45}}}).value("ok", false), true);
    ASSERT_EQ(vorn.ask({{"cmd", "key"}, {"key", "c"}, {"modifiers", {"cmd"}}}).value("ok", false), true);
    json board;
    EXPECT_TRUE(test::eventually([&] { return (board = vorn.ask({{"cmd", "pasteboard"}})).value("string", json()) == "Words to copy"; }))
        << board.dump() << test::webViews(vorn).dump();
    // Another application copies; ⌘V in the page's field pastes its text.
    ASSERT_EQ(vorn.ask({{"cmd", "pasteboard"}, {"string", "pasted from elsewhere"}}).value("ok", false), true);
    ASSERT_EQ(vorn.ask({{"cmd", "click"}, {"at", {left + 100, top + 200}}}).value("ok", false), true);
    ASSERT_EQ(vorn.ask({{"cmd", "key"}, {"key", "v"}, {"modifiers", {"cmd"}}}).value("ok", false), true);
    EXPECT_TRUE(test::webViewTitled(vorn, 0, "value pasted from elsewhere")) << test::webViews(vorn).dump();
}

TEST_F(WebPanelInputEndToEnd, AFileInputAsksTheDesktopsChooser) {
    test::PrivateSessionBus bus{home.path()};
    test::ScopedEnv sessionBus{"DBUS_SESSION_BUS_ADDRESS", bus.address()};
    test::PortalChooserStub portal{bus.address()};
    ASSERT_TRUE(portal.owned());
    test::TempDir files{"vorn-e2e-files"};
    test::writeText(files / "kept.txt", "never sent");
    test::writeText(files / "chosen.txt", "the file's bytes");
    RunningVorn vorn{home.path()};
    auto at = openPanel(vorn, "UPLOAD");
    ASSERT_TRUE(at) << test::webViews(vorn).dump() << vorn.log();
    const auto [left, top] = *at;
    // Cancelled: the page gets no file.
    portal.answer(1, {files / "kept.txt"});
    ASSERT_EQ(vorn.ask({{"cmd", "click"}, {"at", {left + 100, top + 100}}}).value("ok", false), true);
    ASSERT_TRUE(test::eventually([&] { return portal.calls().size() == 1; }, 20)) << vorn.log();
    // Chosen: the page reads its name and bytes, and it is the page's first change.
    portal.answer(0, {files / "chosen.txt"});
    ASSERT_EQ(vorn.ask({{"cmd", "click"}, {"at", {left + 100, top + 100}}}).value("ok", false), true);
    ASSERT_TRUE(test::eventually([&] { return portal.calls().size() == 2; }, 20)) << vorn.log();
    EXPECT_TRUE(test::webViewTitled(vorn, 0, "changes 1 chosen.txt=the file's bytes")) << test::webViews(vorn).dump();
    EXPECT_NE(portal.calls()[0].arguments.find("'multiple': <false>"), std::string::npos) << portal.calls()[0].arguments;
    EXPECT_NE(portal.calls()[0].arguments.find("'directory': <false>"), std::string::npos) << portal.calls()[0].arguments;
}

TEST_F(WebPanelInputEndToEnd, ThePointerShowsTheCursorThePageAsksFor) {
    RunningVorn vorn{home.path()};
    auto at = openPanel(vorn, "CURSOR");
    ASSERT_TRUE(at) << test::webViews(vorn).dump() << vorn.log();
    const auto [left, top] = *at;
    struct Spot {
        double x, y;
        const char* cursor;
    };
    const Spot spots[] = {{100, 70, "pointingHand"}, {100, 230, "iBeam"}, {100, 70, "pointingHand"}, {600, 400, "arrow"}};
    for (const Spot& spot : spots) {
        ASSERT_EQ(vorn.ask({{"cmd", "mouse"}, {"to", {left + spot.x, top + spot.y}}}).value("ok", false), true);
        json cursor;
        EXPECT_TRUE(test::eventually([&] { return (cursor = vorn.ask({{"cmd", "cursor"}})).value("cursor", "") == spot.cursor; }))
            << spot.x << "," << spot.y << " " << cursor.dump();
    }
}

TEST_F(WebPanelInputEndToEnd, OnATwoPixelDisplayThePageIsDrawnAtTwoPixelsAPoint) {
    RunningVorn vorn{home.path()};
    auto at = openPanel(vorn, "LINES");
    ASSERT_TRUE(at) << test::webViews(vorn).dump() << vorn.log();
    const auto [left, top] = *at;
    ASSERT_TRUE(test::webViewTitled(vorn, 0, "ratio 2")) << test::webViews(vorn).dump();
    // In the screenshot at the display's two pixels a point, the canvas's columns alternate pixel by
    // pixel; a page drawn at one pixel a point and scaled up would give pairs, or grey.
    auto alternating = [&](const Bitmap& shot) {
        return test::sharpColumns(shot, int(2 * (left + 40)), int(2 * (top + 40)), int(2 * (left + 160)), int(2 * (top + 160)));
    };
    std::optional<Bitmap> shot;
    EXPECT_TRUE(test::eventually([&] {
        shot = test::driverScreenshot(vorn, home / "shots", 2);
        return shot && alternating(*shot) > 0.95;
    }, 20)) << (shot ? alternating(*shot) : -1);
    if (const char* keep = std::getenv("VORN_KEEP_SHOTS"); keep && shot) (void)shot->writePNG(std::string(keep) + "/web-lines.png");
}

}  // namespace
}  // namespace vorn
