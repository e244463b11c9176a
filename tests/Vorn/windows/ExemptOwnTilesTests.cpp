// Exempt applications (the toggle and the configuration written back), own windows as tiles,
// window references, and windows returned at quit.
#include <gtest/gtest.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/ui/Window.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Platform/desk/CGEvent.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

// A desk whose manager starts with a real configuration file, so that toggles can be followed into
// the file and back. The log is captured because several outcomes, such as a re-tile against an
// exemption, are told apart by the line they leave.
struct ExemptDesk : ManagerDesk {
    LogCapture log;
    void startManager() {
        // The configuration has to be in place before the manager starts, since the toggles write
        // back to it.
        AppConfig::shared().bootstrap();
        startDesk(1.0);
        // Without its timer the periodic reconcile cannot step in and correct the records and
        // trees that the tests alter by hand.
        loop.cancel(wm->reconcileTimer);
    }
    // Meant for a desk with one display; with more it returns whichever has the first key.
    DisplayState& only() { return *wm->displays.begin()->second; }
    // The exempt list as the configuration file holds it now, read by the real reader.
    std::vector<std::string> exemptInFile() {
        // Reloading replaces what is held in memory, so the list returned shows what was actually
        // saved.
        AppConfig::shared().reload(AppConfig::ReloadCause::launch);
        return AppConfig::shared().effective().exempt;
    }
};

using ExemptTest = ExemptDesk;
using OwnTilesTest = ExemptDesk;
using WindowReferenceTest = ExemptDesk;

TEST_F(ExemptTest, ToggleTwiceAndTheCases) {
    pid_t app = launch("Editor");
    uint32_t a = open(app, CGRect(100, 100, 500, 400));
    uint32_t b = open(app, CGRect(600, 100, 500, 400));
    startManager();
    const std::string bundle = "com.example.Editor";

    // The toggle goes by bundle: window a is named, but b belongs to the same application and has
    // to float as well.
    wm->toggleExempt(bundle, a);
    EXPECT_TRUE(wm->windows.at(a).floating);
    EXPECT_TRUE(wm->windows.at(b).floating);
    EXPECT_TRUE(only().currentSpace().tree.isEmpty());
    EXPECT_EQ(exemptInFile(), std::vector<std::string>{bundle});
    // The second toggle undoes all of it, putting both windows back in the tree and clearing the
    // entry from the file.
    wm->toggleExempt(bundle, a);
    EXPECT_FALSE(wm->windows.at(a).floating);
    EXPECT_EQ(only().currentSpace().tree.count(), 2);
    EXPECT_TRUE(exemptInFile().empty());
    EXPECT_EQ(log.count("exempt: " + bundle), 1u);
    EXPECT_EQ(log.count("tile again: " + bundle), 1u);

    // A rule's float is re-tiled alone; the configuration is not written.
    wm->windows.at(b).floating = true;
    only().currentSpace().tree.remove(b);
    wm->toggleExempt(bundle, b);
    EXPECT_FALSE(wm->windows.at(b).floating);
    EXPECT_EQ(log.count("re-tile Editor #" + std::to_string(b)), 1u);
    EXPECT_TRUE(exemptInFile().empty());

    // Built-in exempt and no bundle: nothing but a layout request.
    wm->toggleExempt(std::string("com.apple.SecurityAgent"), a);
    wm->toggleExempt(std::nullopt, a);
    EXPECT_FALSE(wm->windows.at(a).floating);
    EXPECT_TRUE(exemptInFile().empty());
}

TEST_F(ExemptTest, IdsThatTomlMustQuoteRoundTrip) {
    startManager();
    // Each id holds a character that would spoil the file if written raw: a quote ends the string
    // early, a bracket can be taken for the end of the list, a backslash starts an escape and a
    // newline may not stand in a one-line string.
    for (const std::string odd : {std::string("com.example.\"quoted\""), std::string("com.example.]bracket"),
                                  std::string("back\\slash"), std::string("two\nlines")}) {
        // No window is needed; the bundle alone decides what is saved.
        wm->toggleExempt(odd, std::nullopt);
        EXPECT_EQ(exemptInFile(), std::vector<std::string>{odd}) << odd;
        wm->toggleExempt(odd, std::nullopt);
        EXPECT_TRUE(exemptInFile().empty()) << odd;
    }
    EXPECT_EQ(log.count("exempt: not saved"), 0u) << log.dump();
}

TEST_F(ExemptTest, ExemptingAParkedWindowBringsItOnScreen) {
    pid_t app = launch("Editor");
    uint32_t a = open(app, CGRect(100, 100, 500, 400));
    startManager();
    DisplayState& d = only();
    // Moving the window by hand takes three steps that must agree: the trees, the workspace in the
    // record, and the parking that takes it off screen.
    d.spaces[0]->tree.remove(a);
    d.spaces[5]->tree.insert(a);
    wm->windows.at(a).workspace = 5;
    wm->workspaces->park(a);
    advance(*wm, 0.3);
    // No window is given, so the parked one has to be found through its bundle, although its
    // workspace is not the one shown.
    wm->toggleExempt(std::string("com.example.Editor"), std::nullopt);
    advance(*wm, 0.3);
    // An exempt window may be left in no workspace's tree, the hidden ones included.
    for (const auto& space : d.spaces) EXPECT_FALSE(space->tree.contains(a));
    EXPECT_TRUE(wm->windows.at(a).floating);
    EXPECT_TRUE(d.visible.contains(frameOf(a).origin)) << "out of the parking corner";
}

TEST_F(OwnTilesTest, AddNativeChoosesADisplayOnce) {
    desk->setDisplays({display(1, CGRect(0, 0, 1440, 900)), display(2, CGRect(1440, 0, 1920, 1080))});
    loop.drain();
    startManager();
    // The frame lies on the first display and the pointer is put at x 2000 on the second, so the
    // two ways of choosing a display would give different answers.
    auto window = std::make_shared<Window>(CGRect(0, 0, 400, 300), WindowStyle::titled);
    desk->post(CGEventCreateMouseEvent(kCGEventMouseMoved, CGPoint{2000, 500}, kCGMouseButtonLeft));
    desk->waitEventsRouted();
    wm->addNative(window, "VORN·DOC");
    const WindowID id = window->windowNumber();
    ASSERT_TRUE(wm->windows.count(id));
    const Managed& record = wm->windows.at(id);
    EXPECT_EQ(record.display, wm->displayOrder[1]) << "the display under the pointer";
    // One of the program's own windows has no accessibility element, so code that handles records
    // must allow for its absence.
    EXPECT_FALSE(record.element);
    EXPECT_TRUE(wm->displays.at(record.display)->currentSpace().tree.contains(id));
    EXPECT_EQ(log.count("+ VORN·DOC #" + std::to_string(id) + " (native) on " + record.display), 1u);
    wm->addNative(window, "VORN·DOC");
    EXPECT_EQ(log.count("(native)"), 1u) << "a second add changes nothing";
}

// Names match by their beginning and without regard to case, so "term" fits both applications. The
// steps then settle which match wins: the focused window, then one on a shown workspace.
TEST_F(WindowReferenceTest, ResolvesNumbersAndNames) {
    pid_t term = launch("Terminal");
    pid_t other = launch("Termite");
    uint32_t t1 = open(term, CGRect(100, 100, 500, 400));
    uint32_t t2 = open(other, CGRect(600, 100, 500, 400));
    uint32_t f = open(term, CGRect(300, 300, 300, 200));
    startManager();
    wm->windows.at(f).floating = true;
    only().currentSpace().tree.remove(f);
    wm->setFocused(t2);
    EXPECT_EQ(wm->resolveWindow("term"), t2) << "the focused one among the matches";
    wm->setFocused(std::nullopt);
    // Moves t1 to a hidden workspace, in the trees and in its record, so that t2 is the tiled
    // match still on show.
    only().spaces[0]->tree.remove(t1);
    only().spaces[2]->tree.insert(t1);
    wm->windows.at(t1).workspace = 2;
    EXPECT_EQ(wm->resolveWindow("TERM"), t2) << "one on a shown workspace first";
    // The full name fits one application only, and being on a hidden workspace does not rule its
    // window out.
    EXPECT_EQ(wm->resolveWindow("terminal"), t1);
    EXPECT_EQ(wm->resolveWindow(std::to_string(f)), f) << "a float by number";
    EXPECT_EQ(wm->resolveWindow(""), std::nullopt) << "an empty reference names nothing";
    EXPECT_EQ(wm->resolveWindow("safari"), std::nullopt);
}

}  // namespace
}  // namespace vorn::test
