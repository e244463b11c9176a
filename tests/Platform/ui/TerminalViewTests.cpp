// The terminal emulator's view: keys typed into it reach its delegate as the program's bytes, its
// grid follows the frame and the font, the program's clipboard writes and queries and its OSC 8
// links reach the delegate, copy/paste/select all go through the pasteboard, and the screen is
// drawn in the view's colours.
#include "Platform/ui/TerminalView.h"

#include <gtest/gtest.h>

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/Window.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

struct Recorder : TerminalViewDelegate {
    std::string sent;
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::string> links;
    std::vector<std::string> copies;
    std::optional<std::string> clipboard;
    int reads = 0;
    void sizeChanged(TerminalView&, int columns, int rows) override { sizes.emplace_back(columns, rows); }
    void send(TerminalView&, std::string_view bytes) override { sent.append(bytes); }
    void requestOpenLink(TerminalView&, const std::string& link, const std::map<std::string, std::string>&) override {
        links.push_back(link);
    }
    void clipboardCopy(TerminalView&, std::string_view bytes) override { copies.emplace_back(bytes); }
    std::optional<std::string> clipboardRead(TerminalView&) override {
        ++reads;
        return clipboard;
    }
};

struct TerminalViewTest : UiTest {
    Recorder recorder;
    std::shared_ptr<Window> window = std::make_shared<Window>(CGRect(0, 0, 640, 400), WindowStyle::borderless);
    std::shared_ptr<TerminalView> view;
    TerminalViewTest() {
        view = std::make_shared<TerminalView>(CGRect(0, 0, 640, 400), Font::monospacedSystem(12));
        view->terminalDelegate = &recorder;
        window->setContentView(view);
        window->makeFirstResponder(view.get());
    }
    void type(uint16_t code, std::string characters, uint64_t modifiers = 0) {
        Event e = Event::key(code, characters, modifiers);
        view->keyDown(e);
    }
};

TEST_F(TerminalViewTest, KeysBecomeTheProgramsBytes) {
    struct Case {
        uint16_t code;
        std::string characters;
        uint64_t modifiers;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {0, "a", 0, "a"},
        {0, "A", NSEventModifierFlagShift, "A"},
        {KeyCode::returnKey, "\r", 0, "\r"},
        {KeyCode::deleteBackward, "\x7f", 0, "\x7f"},
        {KeyCode::upArrow, "", 0, "\x1b[A"},
        {8, "c", NSEventModifierFlagControl, "\x03"},
        {0, "é", 0, "é"},
        {0, "x", NSEventModifierFlagCommand, ""},
    };
    for (const auto& c : cases) {
        recorder.sent.clear();
        Event e = Event::key(c.code, c.characters, c.modifiers);
        e.charactersIgnoringModifiers = c.characters == "A" ? "a" : c.characters;
        view->keyDown(e);
        EXPECT_EQ(recorder.sent, c.bytes) << c.characters;
    }
    // The program's cursor-key mode changes what the arrows send.
    view->feed("\x1b[?1h");
    recorder.sent.clear();
    type(KeyCode::upArrow, "");
    EXPECT_EQ(recorder.sent, "\x1bOA");
}

TEST_F(TerminalViewTest, TheGridFollowsTheFrameAndTheFont) {
    const CGSize cell = view->cellSize();
    ASSERT_GT(cell.width, 0);
    EXPECT_EQ(view->columns(), int(640 / cell.width));
    EXPECT_EQ(view->rows(), int(400 / cell.height));
    recorder.sizes.clear();
    view->setFrameSize(CGSize(320, 200));
    ASSERT_EQ(recorder.sizes.size(), 1u);
    EXPECT_EQ(recorder.sizes[0], std::make_pair(int(320 / cell.width), int(200 / cell.height)));
    view->setFrameSize(CGSize(320.5, 200.5));
    EXPECT_EQ(recorder.sizes.size(), 1u) << "no change of the grid, no report";
    view->setFont(Font::monospacedSystem(24));
    ASSERT_EQ(recorder.sizes.size(), 2u);
    EXPECT_LT(recorder.sizes[1].first, recorder.sizes[0].first);
}

TEST_F(TerminalViewTest, ClipboardRequestsAndLinksReachTheDelegate) {
    view->feed("\x1b]52;c;aGVsbG8=\x07");
    EXPECT_EQ(recorder.copies, (std::vector<std::string>{"hello"}));
    // A query with no answer sends nothing back; with one, the answer is encoded.
    view->feed("\x1b]52;c;?\x1b\\");
    EXPECT_EQ(recorder.reads, 1);
    EXPECT_EQ(recorder.sent, "");
    recorder.clipboard = "hi";
    view->feed("\x1b]52;c;?\x07");
    EXPECT_EQ(recorder.sent, "\x1b]52;c;aGk=\x07");
    // Not Base64: ignored.
    view->feed("\x1b]52;c;!!!\x07");
    EXPECT_EQ(recorder.copies.size(), 1u);

    // A link printed on row 0, columns 4 to 8, split across feeds.
    view->feed("see \x1b]8;;https://exa");
    view->feed("mple.com/a\x1b\\here\x1b]8;;\x1b\\ done\r\n");
    EXPECT_EQ(view->terminal().linkAt(0, 4), "https://example.com/a");
    EXPECT_EQ(view->terminal().linkAt(0, 7), "https://example.com/a");
    EXPECT_FALSE(view->terminal().linkAt(0, 8));
    EXPECT_FALSE(view->terminal().linkAt(0, 3));
    const CGSize cell = view->cellSize();
    Event click = Event::mouse(EventType::leftMouseDown, {0, 0}, 1, NSEventModifierFlagCommand);
    click.modifierFlags = NSEventModifierFlagCommand;
    click.locationInWindow = view->convertToWindow(CGPoint(5.5 * cell.width, 0.5 * cell.height));
    view->mouseDown(click);
    EXPECT_EQ(recorder.links, (std::vector<std::string>{"https://example.com/a"}));
    // Written over, the link is gone; scrolled, it moves with its row.
    view->feed("\x1b[1;5HHERE");
    EXPECT_FALSE(view->terminal().linkAt(0, 5));
    view->feed("\x1b[2;1H\x1b]8;;mailto:a@b.c\x07mail\x1b]8;;\x07");
    for (int i = 0; i < view->rows(); ++i) view->feed("\r\n");
    EXPECT_FALSE(view->terminal().linkAt(1, 1)) << "scrolled off the screen";
}

TEST_F(TerminalViewTest, CopyPasteAndSelectAll) {
    view->feed("first line\r\nsecond");
    EXPECT_FALSE(view->selectionActive());
    view->select(0, 6, 1, 2);
    EXPECT_EQ(view->selectedText(), "line\nsec");
    view->copy();
    EXPECT_EQ(Pasteboard::general().string(), "line\nsec");
    recorder.sent.clear();
    view->paste();
    EXPECT_EQ(recorder.sent, "line\nsec");
    view->feed("\x1b[?2004h");
    recorder.sent.clear();
    view->paste();
    EXPECT_EQ(recorder.sent, "\x1b[200~line\nsec\x1b[201~") << "bracketed when the program asks";
    view->selectAll();
    EXPECT_EQ(view->selectedText().substr(0, 18), "first line\nsecond\n");
    // A drag selects from the press to the pointer.
    const CGSize cell = view->cellSize();
    Event down = Event::mouse(EventType::leftMouseDown, {0, 0});
    down.locationInWindow = view->convertToWindow(CGPoint(0.5 * cell.width, 1.5 * cell.height));
    view->mouseDown(down);
    EXPECT_FALSE(view->selectionActive());
    Event drag = down;
    drag.type = EventType::leftMouseDragged;
    drag.locationInWindow = view->convertToWindow(CGPoint(2.5 * cell.width, 1.5 * cell.height));
    view->mouseDragged(drag);
    EXPECT_EQ(view->selectedText(), "sec");
}

TEST_F(TerminalViewTest, DrawsTheScreenInItsColours) {
    view->setNativeBackgroundColor(Color::rgb255(10, 20, 30));
    view->setNativeForegroundColor(Color::rgb255(250, 250, 250));
    view->feed("hello");
    Bitmap png = window->render(1);
    const CGSize cell = view->cellSize();
    int lit = 0;
    for (int x = 0; x < int(5 * cell.width); ++x)
        for (int y = 0; y < int(cell.height); ++y)
            if (png.pixel(x, y).red > 0.6) ++lit;
    EXPECT_GT(lit, 20) << "the text is drawn in the foreground";
    EXPECT_EQ(png.pixel(300, 300).hex(), Color::rgb255(10, 20, 30).hex());
    // The focused cursor is a block in the caret colour after the text.
    view->setCaretColor(Color::rgb255(255, 0, 0));
    png = window->render(1);
    EXPECT_EQ(png.pixel(int(5.5 * cell.width), int(0.5 * cell.height)).hex(), Color::rgb255(255, 0, 0).hex());
}

}  // namespace
}  // namespace vorn::test
