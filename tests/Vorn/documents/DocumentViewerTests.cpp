// The document viewer against the viewer page's program on a manual clock: what it shows and
// refuses, a film played for real, the recents, live reload through real file watching, the page's messages, COPY, the
// context menu and a crash of the page's process.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

#include <cairo-pdf.h>

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/ui/MediaPlayerView.h"
#include "Platform/ui/PDFView.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/web/WebView.h"
#include "Vorn/documents/ChromeStrip.h"
#include "Vorn/documents/DocumentViewer.h"
#include "Vorn/documents/ViewerPage.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "support/MediaClips.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;

// Tests drive a DocumentViewer through show() and read what came out: the script calls its web
// view recorded, the chrome strip, the log and the pasteboard. The order is open(), which makes
// the viewer, then ready(), which turns the loop until the page reports in; a document shown
// earlier is held until then. After a change on disk, settleChanges() must run before the result
// is checked. The helper here sets a file's length without writing its bytes, so size limits can
// be tested cheaply.
void sparse(const std::string& path, long long bytes) {
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_GE(fd, 0);
    // Extending a file this way leaves a hole that reads as zeros.
    ASSERT_EQ(::ftruncate(fd, bytes), 0);
    ::close(fd);
}

// The documents and the page's resources share one temporary directory, which is also HOME; the
// recents menu can therefore shorten paths to ~/docs. The member order matters, since later
// members are built from dir and clock.
struct DocumentViewerTest : ::testing::Test {
    TempDir dir{"vorn-viewer"};
    ScopedEnv home{"HOME", dir.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    std::string resources = dir / "Resources";
    std::string docs = dir / "docs";
    std::shared_ptr<DocumentViewer> viewer;

    // The main loop, audio output, log and standard defaults are shared by the whole process, so
    // each test sets them afresh. The members already exist here, so HOME is in place before the
    // log and defaults are reset.
    DocumentViewerTest() {
        RunLoop::setMain(&loop);
        MediaPipeline::setAudioOutput("none");
        Log::resetForTesting();
        UserDefaults::resetStandard();
        Paths::makeDirectories(resources + "/Viewer");
        Paths::makeDirectories(docs);
        writeText(resources + "/Viewer/index.html", "<!doctype html><main></main>");
    }
    ~DocumentViewerTest() override {
        // The viewer is dropped by hand while its loop is still the main one; left to member
        // destruction, it would go after setMain(nullptr).
        viewer.reset();
        // One test turns this shared flag on, and it must not carry over into the next.
        Theme::alertActive = false;
        Log::resetForTesting();
        UserDefaults::resetStandard();
        MediaPipeline::setAudioOutput("");
        // The loop is about to be destroyed, so the shared pointer to it is cleared first.
        RunLoop::setMain(nullptr);
    }
    void open() { viewer = DocumentViewer::make(loop, resources); }
    // Runs the loop in real time with its clock following, until `condition` holds.
    bool playOn(const std::function<bool()>& condition, double seconds = 10) {
        return eventually(condition, seconds, [&] {
            loop.runOnce(0.01);
            loop.advance(0.01);
        });
    }
    // The final drain runs work that is already due once the page is ready, so that callers see
    // the held document painted.
    void ready() {
        ASSERT_TRUE(eventually([&] { return viewer->pageReady; }, 10, [&] { loop.runOnce(0.005); }));
        loop.drain();
    }
    ViewerPage& page() { return *dynamic_cast<ViewerPage*>(viewer->web->program()); }
    // Covers every script call since the viewer was made, even across a crash of the page's
    // process. Tests therefore compare counts from before and after an action.
    std::vector<std::string> renders() const {
        std::vector<std::string> out;
        for (const auto& s : viewer->web->evaluated())
            if (s.starts_with("Vorn.render(")) out.push_back(s);
        return out;
    }
    json lastPayload() const {
        auto all = renders();
        // With nothing painted the payload is JSON null, so a check on one of its fields fails
        // instead of reading past the list.
        if (all.empty()) return {};
        const std::string& s = all.back();
        // "Vorn.render(" is 12 characters and the closing bracket is 1 more. For
        // Vorn.render({"a":1}), 20 characters long, this takes 7 from position 12: {"a":1}.
        return json::parse(s.substr(12, s.size() - 13));
    }
    std::string doc(const std::string& name, const std::string& text) {
        writeText(docs + "/" + name, text);
        return docs + "/" + name;
    }
    std::string log() { return readWholeFile(Log::url()).value_or(""); }
    // Lets inotify report and the debounce pass.
    void settleChanges() {
        // Real time comes first, up to 0.1 seconds in 20 turns, because file events arrive from
        // the system and not from the manual clock. Advancing the clock before they arrive would
        // leave the debounce still to run.
        for (int i = 0; i < 20; ++i) loop.runOnce(0.005);
        // The extra 0.01 takes the clock clearly past the debounce deadline.
        loop.advance(DocumentViewer::debounceSeconds + 0.01);
        loop.drain();
    }
};

TEST_F(DocumentViewerTest, AFilmPlaysFromItsPipelineAndALiveReloadKeepsItsPlace) {
    open();
    ready();
    const std::string made = makeClip(dir.path(), clipNamed("h264-aac.mp4"));
    ASSERT_FALSE(made.empty()) << "gst-launch-1.0 could not make the clip";
    const std::string bytes = readWholeFile(made).value_or("");
    const std::string film = doc("film one.mp4", bytes);
    ASSERT_TRUE(viewer->show(film));
    auto player = viewer->player;
    ASSERT_TRUE(player);
    EXPECT_EQ(player->currentTime(), 0);
    EXPECT_TRUE(player->isPlaying());
    // The position is the pipeline's: it moves as the film plays, and not while it is paused.
    ASSERT_TRUE(playOn([&] { return player->currentTime() > 0.3; }));
    player->pause();
    // The condition never holds, so this just lets 0.3 seconds pass for the pause to take effect
    // before the position is read.
    playOn([] { return false; }, 0.3);
    const double at = player->currentTime();
    // Success here is a timeout: half a second goes by and the position never differs.
    EXPECT_FALSE(playOn([&] { return player->currentTime() != at; }, 0.5)) << "a paused film stays where it is";
    player->play();
    // The same bytes are written again, so the reload is set off by the write itself and not by
    // different content.
    writeText(film, bytes);
    settleChanges();
    EXPECT_EQ(viewer->player, player) << "the film repainted is the same player";
    EXPECT_GE(player->currentTime(), at) << "a reload keeps the position";
    EXPECT_TRUE(player->isPlaying());

    // Fractions are cut off, so 59.9 gives 0:59. Hours appear from 3600 up: 36062 seconds is 10
    // hours, 1 minute and 2 seconds. Negative values and NaN read as 0:00.
    const std::pair<double, const char*> labels[] = {
        {0, "0:00"}, {59.9, "0:59"}, {61, "1:01"}, {3600, "1:00:00"}, {-5, "0:00"}, {std::nan(""), "0:00"}, {36000 + 62, "10:01:02"}};
    for (const auto& [seconds, label] : labels) EXPECT_EQ(MediaPlayerView::timeLabel(seconds), label) << seconds;

    // Same content under another path, so it counts as another film. The old player is still held
    // by the local variable, so the new one cannot turn up at the same address and spoil the
    // comparison.
    ASSERT_TRUE(viewer->show(doc("other.mp4", bytes)));
    EXPECT_NE(viewer->player, player);
    EXPECT_EQ(viewer->player->currentTime(), 0) << "another film starts at the beginning";
}

TEST_F(DocumentViewerTest, ShowsBeforeReadyPaintOnlyTheLatest) {
    open();
    const std::string a = doc("a.md", "# A"), b = doc("b.md", "# Bee\n\ntext");
    ASSERT_TRUE(viewer->show(a));
    // The second argument is the fragment to go to; it matches the anchor made from the heading
    // "Bee".
    ASSERT_TRUE(viewer->show(b, std::string("bee")));
    EXPECT_TRUE(renders().empty()) << "nothing is painted before the page is ready";
    ready();
    ASSERT_EQ(renders().size(), 1u);
    EXPECT_EQ(lastPayload()["name"], "b.md");
    EXPECT_EQ(lastPayload()["fragment"], "bee");
    EXPECT_EQ(page().document().blocks.at(0).anchor, "bee");
    EXPECT_EQ(viewer->chrome->name, "b.md");
    EXPECT_EQ(viewer->chrome->kindPill->text, "MARKDOWN");
    // Five characters of heading, two line breaks and four of text make 11 bytes.
    EXPECT_EQ(viewer->chrome->sizePill->text, "11 B");
    EXPECT_NE(log().find("viewer: surface ready"), std::string::npos);
    EXPECT_NE(log().find("viewer: markdown b.md (11 B)"), std::string::npos);
}

TEST_F(DocumentViewerTest, SizeLimitsFifosAndFilesWithoutPreview) {
    open();
    ready();
    const std::string exact = docs + "/exact.txt", big = docs + "/big.md", film = docs + "/film.mp4";
    // 25,165,824 is 24 times 1024 times 1024, exactly the limit, and must still be shown.
    writeText(exact, std::string(25'165'824, 'a'));
    // 30,000,000 bytes is about 28.6 MB, and the message says 28: the size is cut, not rounded.
    sparse(big, 30'000'000);
    // Films are not held to the 24 MB limit. The LL suffix is needed because 2 shifted by 30 does
    // not fit in a 32-bit int; the result, 2,147,483,648 bytes, is the 2048.0 MB on the pill.
    sparse(film, 2LL << 30);
    ASSERT_TRUE(viewer->show(exact));
    auto refused = viewer->show(big);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description(), "file is 28 MB \u2014 Vorn shows documents up to 24 MB");
    EXPECT_EQ(viewer->url, exact) << "a refusal leaves the document shown";

    ASSERT_TRUE(viewer->show(film));
    ASSERT_TRUE(viewer->player);
    EXPECT_TRUE(viewer->player->isPlaying());
    EXPECT_EQ(viewer->web->superview(), nullptr);
    EXPECT_EQ(viewer->chrome->sizePill->text, "2048.0 MB");

    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so a viewer that tried would hang the test.
    const std::string fifo = docs + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto pipe = viewer->show(fifo);
    ASSERT_FALSE(pipe) << "a FIFO is refused at once, never read";
    EXPECT_EQ(pipe.error().description(), "could not read pipe");
    EXPECT_EQ(viewer->show(docs + "/nope.md").error().description(), "no such file: " + docs + "/nope.md");

    // The length is given because the first byte is zero; without it the string would end before
    // it began.
    ASSERT_TRUE(viewer->show(doc("archive.bin", std::string("\x00\x01\x02", 3))));
    EXPECT_FALSE(viewer->player) << "a markdown note stops the film";
    EXPECT_NE(lastPayload()["text"].get<std::string>().find("no preview for `.bin` files."), std::string::npos);
    // With no extension to name, the note falls back to general wording.
    ASSERT_TRUE(viewer->show(doc("blob", std::string("\x00zz", 3))));
    EXPECT_NE(lastPayload()["text"].get<std::string>().find("this kind of file"), std::string::npos);
    // A lone 0xE9 byte is not valid UTF-8, so the text is read as Latin-1, where it is é.
    ASSERT_TRUE(viewer->show(doc("latin.txt", "caf\xe9")));
    EXPECT_EQ(lastPayload()["text"], "caf\u00e9");
}

TEST_F(DocumentViewerTest, RecentsKeepFiveTargetsOfLinksWithoutRepeats) {
    open();
    ready();
    const std::string target = doc("t.md", "t");
    ASSERT_EQ(::symlink(target.c_str(), (docs + "/link.md").c_str()), 0);
    ASSERT_TRUE(viewer->show(docs + "/link.md"));
    EXPECT_EQ(DocumentViewer::recents(), std::vector<std::string>{target});
    // Newest first, the list grows to 3, 2, 1, t; showing 1 again moves it to the front, giving 1,
    // 3, 2, t. Then 4 makes five entries, and 5 pushes out t, leaving 5, 4, 1, 3, 2.
    for (auto name : {"1.md", "2.md", "3.md", "1.md", "4.md", "5.md"}) ASSERT_TRUE(viewer->show(doc(name, name)));
    EXPECT_EQ(DocumentViewer::recents(),
              (std::vector<std::string>{docs + "/5.md", docs + "/4.md", docs + "/1.md", docs + "/3.md", docs + "/2.md"}));

    ::unlink((docs + "/3.md").c_str());
    auto menu = viewer->contextMenu(*viewer->chrome, CGPoint(10, 10));
    ASSERT_EQ(menu->numberOfItems(), 4u);
    EXPECT_EQ(menu->item(0)->title, "RELOAD");
    EXPECT_EQ(menu->item(1)->title, "RECENT  \u00b7  4") << "only recents that still exist";
    auto recent = menu->item(1)->submenu();
    // The document now shown is marked and disabled, since picking it would change nothing.
    EXPECT_EQ(recent->item(0)->title, "\u25cf 5.md   ~/docs");
    EXPECT_FALSE(recent->item(0)->isEnabled);
    EXPECT_TRUE(recent->item(1)->isEnabled);
    std::string picked;
    viewer->onPickRecent = [&](const std::string& p) { picked = p; };
    // Item 0 is the current document, so item 1 is the one shown just before it, 4.md.
    recent->performActionForItem(1);
    EXPECT_EQ(picked, docs + "/4.md");
    EXPECT_EQ(menu->item(3)->title, "CLOSE");
}

TEST_F(DocumentViewerTest, LiveReloadAfterAnAtomicSaveGrowthAndDeletion) {
    open();
    ready();
    const std::string path = doc("live.md", "# One");
    ASSERT_TRUE(viewer->show(path));
    ASSERT_TRUE(viewer->watching());
    const size_t before = renders().size();
    // Writing a temporary file and renaming it over the old one puts a different file at the path,
    // so a watch tied to the old file alone would miss later saves.
    writeText(path + ".tmp", "# Two");
    ASSERT_EQ(std::rename((path + ".tmp").c_str(), path.c_str()), 0);
    settleChanges();
    ASSERT_EQ(renders().size(), before + 1) << "one repaint for the save";
    EXPECT_EQ(lastPayload()["text"], "# Two");
    EXPECT_EQ(lastPayload()["reloaded"], true);
    EXPECT_TRUE(viewer->watching()) << "the new file is watched";

    // This save writes in place, which shows that the watch taken after the rename really works.
    writeText(path, "# Three");
    settleChanges();
    EXPECT_EQ(lastPayload()["text"], "# Three");

    // Growth past the cap: the page says so, and watching goes on.
    ::truncate(path.c_str(), 30'000'000);
    // No caller is waiting for an error during a live reload, so the refusal is painted as page
    // text instead.
    settleChanges();
    EXPECT_NE(lastPayload()["text"].get<std::string>().find("file is 28 MB"), std::string::npos);
    EXPECT_TRUE(viewer->watching());

    const size_t shown = renders().size();
    ::unlink(path.c_str());
    settleChanges();
    EXPECT_FALSE(viewer->watching()) << "deletion stops watching";
    EXPECT_EQ(renders().size(), shown) << "the last content stays";
}

TEST_F(DocumentViewerTest, PageMessagesThemeCopyAndACrash) {
    open();
    ready();
    // A sibling of docs, so that ../sib/x.md is resolved from the folder of main.md.
    Paths::makeDirectories(dir / "sib");
    const std::string main = doc("main.md", "# Intro\n\n[sib](../sib/x.md#h) [web](https://example.com) [mail](mailto:a@b)");
    writeText(dir / "sib/x.md", "# H");
    ASSERT_TRUE(viewer->show(main));
    std::vector<std::string> failures;
    viewer->onFollowFailed = [&](const std::string& e) { failures.push_back(e); };
    ASSERT_EQ(page().document().links.size(), 3u);
    // The link is split at the #: the path picks the document and the rest becomes the fragment.
    EXPECT_TRUE(viewer->web->clickLink(0));
    EXPECT_EQ(viewer->url, dir / "sib/x.md");
    EXPECT_EQ(lastPayload()["fragment"], "h");
    // With no path in front of the #, the shown document stays and only the fragment changes.
    viewer->web->postScriptMessage("vorn", json{{"action", "follow"}, {"path", "#intro"}}, {});
    EXPECT_EQ(lastPayload()["fragment"], "intro");
    // Relative to the document now shown, which is sib/x.md, and so looked for in sib and not in
    // docs.
    viewer->web->postScriptMessage("vorn", json{{"action", "follow"}, {"path", "gone.md"}}, {});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "no such file: " + dir / "sib/gone.md");
    EXPECT_NE(log().find("viewer: follow gone.md \u2014 no such file: "), std::string::npos);

    Theme::alertActive = true;
    viewer->retheme();
    std::string theme;
    // Keeps the last match, since theme calls may have been made before retheme().
    for (const auto& s : viewer->web->evaluated())
        if (s.starts_with("Vorn.theme(")) theme = s;
    // "Vorn.theme(" is 11 characters, and the closing bracket makes 12 to take off the length.
    auto payload = json::parse(theme.substr(11, theme.size() - 12));
    EXPECT_EQ(payload.size(), 10u);
    EXPECT_EQ(payload["band"], payload["alert"]);
    EXPECT_EQ(page().colours().count("accent3"), 1u);

    // Text documents are copied as their content; the picture below is copied as its path, both as
    // a string and as a file URL.
    ASSERT_TRUE(viewer->show(doc("d.json", "{\"a\": 1}")));
    viewer->copyToPasteboard();
    EXPECT_EQ(Pasteboard::general().string(), "{\"a\": 1}");
    ASSERT_TRUE(viewer->show(doc("p.png", "\x89PNG....")));
    viewer->copyToPasteboard();
    EXPECT_EQ(Pasteboard::general().string(), docs + "/p.png");
    EXPECT_EQ(Pasteboard::general().fileURLPaths(), std::vector<std::string>{docs + "/p.png"});
    EXPECT_NE(log().find("\u2398 copied path of p.png to the pasteboard"), std::string::npos);

    const size_t before = renders().size();
    // No show() follows: the viewer itself must repaint its document once ready() has seen the new
    // page.
    viewer->simulateWebCrash();
    EXPECT_FALSE(viewer->pageReady);
    ready();
    EXPECT_EQ(renders().size(), before + 1) << "the document comes back with the new page";
    EXPECT_EQ(lastPayload()["name"], "p.png");
    EXPECT_NE(log().find("viewer: web process terminated \u2014 reloading surface"), std::string::npos);
}

TEST_F(DocumentViewerTest, PdfsShowOnThePdfSurface) {
    open();
    ready();
    const std::string pdf = docs + "/two.pdf";
    {
        cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 200, 300);
        cairo_t* cr = cairo_create(surface);
        // Each call ends a page, even a blank one, so the file has two.
        cairo_show_page(cr);
        cairo_show_page(cr);
        // The context holds a reference to the surface, so it goes first; destroying the surface
        // then finishes the file, which must be complete before show() reads it.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    ASSERT_TRUE(viewer->show(pdf));
    ASSERT_TRUE(viewer->pdf);
    EXPECT_EQ(viewer->pdf->pageCount(), 2);
    EXPECT_EQ(viewer->web->superview(), nullptr);
    EXPECT_EQ(viewer->chrome->kindPill->text, "PDF");
    ASSERT_TRUE(viewer->show(doc("after.md", "# After")));
    // The PDF view is kept and only taken out of its parent, unlike the film player, which is
    // dropped when a note replaces it.
    EXPECT_EQ(viewer->pdf->superview(), nullptr) << "the page comes back";
    EXPECT_NE(viewer->web->superview(), nullptr);
}

TEST_F(DocumentViewerTest, OnlyTheViewerPageMayBeNavigatedTo) {
    open();
    ready();
    const std::string page = viewer->web->baseURL();
    // The address is compared right after the call, without turning the loop, so the refusal has
    // to come from load() itself.
    viewer->web->load("https://example.com/");
    EXPECT_EQ(viewer->web->baseURL(), page) << "a navigation away is cancelled; the page stays";
}

}  // namespace
}  // namespace vorn::test
