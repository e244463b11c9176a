// Drops from another X program onto the kit's windows: files and text reach the view under the
// pointer that takes them (the source hears "accepted" and the action), a view that takes none of the
// dragged types refuses, a drag that leaves performs nothing, and a source whose data is broken or
// never comes is refused at the drop without holding the program up: the data is read only then, the
// loop runs on meanwhile, and a source that missed its deadline is asked nothing more.
#include <future>
#include <thread>

#include "Platform/desk/CGGeometry.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/DraggingDestination.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "Platform/x11/X11WindowServer.h"
#include "x11/X11DeskFixture.h"
#include "x11/XdndSource.h"

namespace vorn::test {
namespace {

// A flipped view that takes drops of its types and records what it was asked.
class Target : public View, public DraggingDestination {
public:
    Target(std::string name, CGRect frame, std::vector<std::string> types) : View(frame) {
        identifier = std::move(name);
        registeredDraggedTypes = std::move(types);
    }
    bool isFlipped() const override { return true; }
    DragOperation draggingEntered(const DraggingInfo&) override {
        note("entered " + identifier);
        return DragOperation::copy;
    }
    void draggingExited() override { note("exited " + identifier); }
    bool performDragOperation(const DraggingInfo& info) override {
        // The files when there are any, else the text.
        std::string what;
        for (auto& path : info.pasteboard.fileURLPaths()) what += (what.empty() ? "" : " ") + path;
        if (what.empty()) what = info.pasteboard.string().value_or("");
        note("performed " + identifier + " " + what);
        return true;
    }
    static void note(const std::string& line) {
        std::lock_guard lock(mutex);
        log.push_back(line);
    }
    static std::vector<std::string> heard() {
        std::lock_guard lock(mutex);
        return log;
    }
    static inline std::mutex mutex;
    static inline std::vector<std::string> log;
};

class X11Drops : public X11DeskTest {
protected:
    void SetUp() override {
        X11DeskTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(startDesk());
        Target::log.clear();
        // A window at desk (100, 150), 400 × 300: its content takes files; the panel in its top right
        // quarter (desk 300…500 × 150…300) takes text; a picture box below it takes PNG pictures.
        window_ = onLoop<uint32_t>([&] {
            link_ = X11WindowServer::attach(desk_, loop_);
            window = std::make_unique<Window>(appKitRectFromDesk(CGRect(100, 150, 400, 300), 900), WindowStyle::titled);
            auto content = std::make_shared<Target>("content", CGRect(), std::vector<std::string>{PasteboardType::fileURL});
            content->addSubview(std::make_shared<Target>("panel", CGRect(200, 0, 200, 150), std::vector<std::string>{PasteboardType::string}));
            content->addSubview(std::make_shared<Target>("pictures", CGRect(200, 150, 200, 150), std::vector<std::string>{PasteboardType::png}));
            window->setContentView(content);
            window->orderFront();
            return window->windowNumber();
        });
        ASSERT_TRUE(within(20, [&] { return viewable(window_); }));
    }
    void TearDown() override {
        if (link_)
            onLoop<bool>([&] {
                window.reset();
                link_->detach();
                link_.reset();
                return true;
            });
        X11DeskTest::TearDown();
    }
    template <class T>
    T onLoop(std::function<T()> work) {
        auto done = loop_.postAndWait(std::move(work), 60, 60);
        EXPECT_TRUE(done) << "the loop did not answer";
        return done ? *done : T{};
    }
    bool heard(const std::string& line) {
        auto log = Target::heard();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    std::shared_ptr<X11WindowServer> link_;
    std::unique_ptr<Window> window;
    uint32_t window_ = 0;
};

TEST_F(X11Drops, FilesAndTextReachTheViewUnderThePointerThatTakesThem) {
    EXPECT_EQ(words(window_, "XdndAware"), std::vector<uint32_t>{5}) << "the window says it takes drops";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> offered;
        CGPoint at;
        std::string performed;
    };
    const std::vector<Case> cases = {
        {"files on the content",
         {{"text/uri-list", "file:///tmp/a%20b.txt\r\nfile:///srv/notes.md\r\n"}, {"UTF8_STRING", "a b.txt"}},
         {150, 400},
         "performed content /tmp/a b.txt /srv/notes.md"},
        {"text on the panel", {{"UTF8_STRING", "dropped \xE2\x9C\x93"}}, {400, 200}, "performed panel dropped \xE2\x9C\x93"},
        // More than three types: the target reads the source's type list.
        {"text among many types",
         {{"text/html", "<b>x</b>"}, {"application/x-foo", "?"}, {"image/bmp", "BM"}, {"STRING", "caf\xE9"}},
         {450, 160},
         "performed panel caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Target::log.clear();
        XdndSource source(own_, root_, c.offered);
        source.enter(window_);
        auto status = source.position(window_, int(c.at.x), int(c.at.y));
        ASSERT_TRUE(status) << "no XdndStatus";
        EXPECT_TRUE(status->accepted);
        EXPECT_EQ(status->action, "XdndActionCopy");
        auto finished = source.drop(window_);
        ASSERT_TRUE(finished) << "no XdndFinished";
        EXPECT_TRUE(finished->accepted);
        EXPECT_EQ(finished->action, "XdndActionCopy");
        EXPECT_TRUE(within(10, [&] { return heard(c.performed); })) << ::testing::PrintToString(Target::heard());
    }
}

TEST_F(X11Drops, ADragNoViewTakesOrThatLeavesPerformsNothing) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> offered;
        CGPoint at;
        bool answers;    // the source gives its data
        bool accepted;   // at the position
        bool leaves;     // leaves instead of dropping
    };
    // The offered types decide the answer while the drag passes: the data is read at the drop only.
    const std::vector<Case> cases = {
        {"text over the content, which takes files", {{"UTF8_STRING", "x"}}, {150, 400}, true, false, false},
        {"a broken file list", {{"text/uri-list", "this is no list\r\n"}}, {150, 400}, true, true, false},
        {"a source that never gives its data", {{"text/uri-list", "file:///x\r\n"}}, {150, 400}, false, true, false},
        {"files that leave again", {{"text/uri-list", "file:///x\r\n"}}, {150, 400}, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Target::log.clear();
        XdndSource source(own_, root_, c.offered, c.answers);
        source.enter(window_);
        auto status = source.position(window_, int(c.at.x), int(c.at.y));
        ASSERT_TRUE(status) << "no XdndStatus: the program was held up";
        EXPECT_EQ(status->accepted, c.accepted);
        if (c.leaves) {
            source.leave(window_);
            EXPECT_EQ(source.requests(), 0) << "the data of a drag that left was asked for";
        } else {
            auto finished = source.drop(window_);
            ASSERT_TRUE(finished);
            EXPECT_FALSE(finished->accepted);
            EXPECT_EQ(finished->action, "");
        }
        // The program still answers, and nothing was performed.
        EXPECT_TRUE(onLoop<bool>([] { return true; }));
        for (auto& line : Target::heard()) EXPECT_EQ(line.rfind("performed", 0), std::string::npos) << line;
    }
}

// A source that never gives its data, or gives it a byte a step, over a view that takes its files:
// the drop is refused once the read's one deadline has passed, the loop answers at once all the while,
// and the source is asked once, not again for the other type it offers.
TEST_F(X11Drops, ASilentOrTricklingSourceIsRefusedAtItsDeadlineWhileTheLoopRunsOn) {
    for (auto giving : {XdndSource::Giving::never, XdndSource::Giving::trickles}) {
        SCOPED_TRACE(giving == XdndSource::Giving::never ? "silent" : "trickling");
        Target::log.clear();
        XdndSource source(own_, root_, {{"text/uri-list", "file:///x\r\n"}, {"UTF8_STRING", "x"}}, giving);
        source.enter(window_);
        auto status = source.position(window_, 150, 400);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->accepted) << "the offered files decide while the drag passes";
        EXPECT_EQ(source.requests(), 0) << "data was asked for before the drop";

        // The loop's answers are timed on a thread of their own while the source holds out.
        std::atomic<bool> dropped{false};
        auto slowest = std::async(std::launch::async, [&] {
            double worst = 0;
            while (!dropped) {
                const auto asked = std::chrono::steady_clock::now();
                // A started job is given time to end: a waiter woken between its start and its end is no hold-up.
                if (!loop_.postAndWait([] {}, 30, 30)) return 1e9;
                worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            return worst;
        });
        const auto started = std::chrono::steady_clock::now();
        auto finished = source.drop(window_);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        dropped = true;
        ASSERT_TRUE(finished) << "no XdndFinished";
        EXPECT_FALSE(finished->accepted);
        EXPECT_LT(took, 3 + 2 * timeScale()) << "the read outlived its deadline";
        EXPECT_LT(slowest.get(), 0.2 * timeScale()) << "the loop was held up";
        EXPECT_EQ(source.requests(), 1) << "the source was asked again after its deadline";
        for (auto& line : Target::heard()) EXPECT_EQ(line.rfind("performed", 0), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace vorn::test
