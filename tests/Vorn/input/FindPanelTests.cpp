/*
 * Opens a find panel on the simulated desk and checks what it lists, highlights, chooses and
 * closes on. Keys travel as posted desk events: a helper posts them, waits until the desk has
 * routed them and drains the loop, so the checks after it see the result. Choices come back
 * through the callback given at opening and pile up on the fixture. Some steps bypass the desk and
 * set the selection, insert text or call a row directly. Teardown drops the panel first, then the
 * shared application, then the window server link.
 */
#include <gtest/gtest.h>

#include "Platform/desk/CGEvent.h"
#include "Platform/simdesk/DeskWindowServer.h"
#include "Platform/ui/TextField.h"
#include "Vorn/input/FindPanel.h"
#include "tests/Vorn/windows/DeskHome.h"

namespace vorn::test {
namespace {

// The kit on the desk, so activation, key focus and keys go through the simulated window server.
struct FindPanelTest : DeskHome {
    std::shared_ptr<DeskWindowServer> link = DeskWindowServer::attach(desk);
    std::shared_ptr<FindPanel> finder = std::make_shared<FindPanel>();
    pid_t editor = 0;
    std::vector<std::pair<WindowID, std::optional<int>>> chosen;

    // The editor is frontmost before a panel opens, so Escape has a previous application to give
    // the focus back to.
    FindPanelTest() {
        editor = launch("Editor");
        open(editor, CGRect(100, 100, 500, 400), "doc");
        desk->activate(editor);
        loop.drain();
    }
    ~FindPanelTest() override {
        finder.reset();
        Application::resetShared();
        link.reset();
    }
    // Ids start at 100 and titles at "window 0", so candidates(2) yields ids 100 and 101. No entry
    // has a tab until a test sets one.
    static std::vector<WindowSearch::Candidate> candidates(int n) {
        std::vector<WindowSearch::Candidate> out;
        for (int i = 0; i < n; ++i) out.push_back({WindowID(100 + i), "App", "window " + std::to_string(i), 1 + i % 9, i, std::nullopt});
        return out;
    }
    void openWith(std::vector<WindowSearch::Candidate> list, CGRect near = CGRect(200, 700, 300, 24)) {
        finder->toggle(near, std::move(list), [this](WindowID id, std::optional<int> tab) { chosen.emplace_back(id, tab); });
        loop.drain();
    }
    void key(CGKeyCode code, CGEventFlags flags = 0) {
        // Only the key-down carries the flags. Routing has to finish before the drain, or the loop
        // may not have the key yet.
        auto down = CGEventCreateKeyboardEvent(code, true);
        CGEventSetFlags(down, flags);
        CGEventPost(kCGHIDEventTap, down);
        CGEventPost(kCGHIDEventTap, CGEventCreateKeyboardEvent(code, false));
        desk->waitEventsRouted();
        loop.drain();
    }
    // The titles of the listed rows, top to bottom, and which is highlighted.
    std::vector<std::string> rows(int* highlighted = nullptr) {
        // The first missing row number ends the list, so k is a position on screen and not an
        // index into shown. Without a coloured row, highlighted stays untouched, which is why the
        // caller starts it at -1.
        std::vector<std::string> out;
        for (int k = 0;; ++k) {
            View* row = finder->listView->viewWithIdentifier("find.row." + std::to_string(k));
            if (!row) break;
            if (highlighted && row->layer()->backgroundColor) *highlighted = k;
            auto* title = static_cast<TextField*>(row->subviews()[2].get());
            out.push_back(title->stringValue());
        }
        return out;
    }
};

TEST_F(FindPanelTest, WithNothingToFindReturnDoesNothingAndEscapeGivesFocusBack) {
    openWith({});
    ASSERT_TRUE(finder->isOpen());
    EXPECT_EQ(desk->frontmost(), desk->selfPid());
    EXPECT_TRUE(finder->panel->isKeyWindow());
    ASSERT_NE(finder->listView->viewWithIdentifier("find.empty"), nullptr);
    EXPECT_EQ(static_cast<TextField*>(finder->listView->viewWithIdentifier("find.empty"))->stringValue(), "NO WINDOW MATCHES");
    EXPECT_DOUBLE_EQ(finder->panel->frame().height(), 90);
    key(kVK::Return);
    EXPECT_TRUE(finder->isOpen());
    EXPECT_TRUE(chosen.empty());
    key(kVK::Escape);
    EXPECT_FALSE(finder->isOpen());
    EXPECT_EQ(desk->frontmost(), editor) << "the previous application is active again";
}

TEST_F(FindPanelTest, TheSelectionScrollsWrapsAndHighlightsTheLastVisibleRow) {
    openWith(candidates(30));
    for (int i = 0; i < 15; ++i) key(kVK::DownArrow);
    EXPECT_EQ(finder->selected, 15);
    int highlighted = -1;
    auto shown = rows(&highlighted);
    // With entry 15 at the bottom of 12 rows, the list starts at 15 - 11 = 4 and the highlight
    // sits at 15 - 4 = 11.
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown.front(), finder->shown[4].title) << "candidates 5 to 16";
    EXPECT_EQ(shown.back(), finder->shown[15].title);
    EXPECT_EQ(highlighted, 11);
    key(kVK::Tab);
    key(kVK::Tab, kCGEventFlagMaskShift);
    EXPECT_EQ(finder->selected, 15) << "Tab and Shift-Tab move like the arrows";
    EXPECT_TRUE(finder->field.get() == finder->panel->firstResponder()) << "focus stays in the field";
    // Jumps straight to the last of the 30 entries, so that one more Down has to wrap.
    finder->selected = 29;
    key(kVK::DownArrow);
    EXPECT_EQ(finder->selected, 0);
    key(kVK::UpArrow);
    EXPECT_EQ(finder->selected, 29);
    finder->field->insertText("w");
    EXPECT_EQ(finder->selected, 0) << "typing resets the selection";
    ASSERT_FALSE(finder->shown.empty());
    // Read from the filtered list before Return, since typing may reorder the entries and the
    // first need not be id 100.
    WindowID first = finder->shown[0].id;
    key(kVK::Return);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].first, first);
    EXPECT_FALSE(finder->isOpen());
}

TEST_F(FindPanelTest, EscapeClearsTheTextFirstAndASecondCloses) {
    openWith(candidates(3));
    finder->field->insertText("window 2");
    EXPECT_LT(finder->shown.size(), 3u);
    key(kVK::Escape);
    EXPECT_TRUE(finder->isOpen());
    EXPECT_EQ(finder->field->stringValue(), "");
    EXPECT_EQ(finder->shown.size(), 3u) << "the unfiltered ranking is back";
    key(kVK::Escape);
    EXPECT_FALSE(finder->isOpen());
}

TEST_F(FindPanelTest, AClickInAnotherApplicationClosesWithoutReactivating) {
    pid_t viewer = launch("Viewer");
    open(viewer, CGRect(800, 100, 400, 300), "other");
    openWith(candidates(2));
    // No click is posted: the activation itself has to close the panel, and the editor must not
    // come to the front afterwards.
    desk->activate(viewer);
    loop.drain();
    EXPECT_FALSE(finder->isOpen());
    EXPECT_EQ(desk->frontmost(), viewer);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(FindPanelTest, GeometryHangsBelowTheAnchorAtLeast460Wide) {
    // The sizes probe the limits: a 300 wide anchor is raised to 460 while 700 is kept. The
    // heights fit 64 plus 26 a row, counting at least 1 and at most 12 rows: 64 + 12 * 26 = 376,
    // also for 13 entries.
    struct Case {
        CGRect near;
        int count;
        double width, height;
    } cases[] = {
        {CGRect(200, 700, 300, 24), 0, 460, 90},
        {CGRect(200, 700, 300, 24), 1, 460, 90},
        {CGRect(100, 650, 700, 30), 12, 700, 376},
        {CGRect(100, 650, 700, 30), 13, 700, 376},
    };
    for (auto c : cases) {
        openWith(candidates(c.count), c.near);
        ASSERT_TRUE(finder->isOpen());
        CGRect f = finder->panel->frame();
        EXPECT_DOUBLE_EQ(f.width(), c.width) << c.count;
        EXPECT_DOUBLE_EQ(f.height(), c.height) << c.count;
        EXPECT_DOUBLE_EQ(f.maxY(), c.near.minY() - 6) << "the top hangs 6 pt below the anchor";
        EXPECT_DOUBLE_EQ(f.minX(), c.near.minX());
        finder->toggle({}, {}, nullptr);
        EXPECT_FALSE(finder->isOpen());
        loop.drain();  // the previous application's activation arrives before the next opening
    }
}

TEST_F(FindPanelTest, AClickOnARowChoosesItsWindowAndTab) {
    auto list = candidates(2);
    list[1].tab = 4;
    openWith(list);
    finder->field->insertText("tab");
    // Filtering may change the order, so the entry is found by its tab. Two entries fit without
    // scrolling, so its index in shown is also its row number.
    int target = -1;
    for (size_t i = 0; i < finder->shown.size(); ++i)
        if (finder->shown[i].tab) target = int(i);
    ASSERT_GE(target, 0);
    auto* row = static_cast<FindPanel::Row*>(finder->listView->viewWithIdentifier("find.row." + std::to_string(target)));
    ASSERT_NE(row, nullptr);
    row->mouseDown(Event::mouse(EventType::leftMouseDown, CGPoint(0, 0)));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], std::make_pair(WindowID(101), std::optional<int>(4)));
    EXPECT_FALSE(finder->isOpen());
}

}  // namespace
}  // namespace vorn::test
