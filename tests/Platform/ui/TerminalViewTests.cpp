// The terminal emulator's view: keys typed into it reach its delegate as the program's bytes, its
// grid follows the frame and the font, the program's clipboard writes and queries and its OSC 8
// links reach the delegate, copy/paste/select all go through the pasteboard, the screen is drawn in
// the view's colours with the cells' attributes, and the scrollback scrolls into view (wheel,
// Shift-Page keys, scroller) except while a program holds the alternate screen, which gets the
// wheel itself; a reversed screen and blinking text are drawn.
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
    // "line 1" to "line <count>", one a row.
    void lines(int count) {
        for (int i = 1; i <= count; ++i) view->feed("line " + std::to_string(i) + "\r\n");
    }
    void wheel(double lines, bool precise = false, CGPoint at = CGPoint(10, 10)) {
        Event e = Event::scroll(at, lines, 0, precise);
        e.locationInWindow = view->convertToWindow(at);
        view->scrollWheel(e);
    }
    // The text of a shown row.
    std::string shownRow(int row) {
        view->select(row, 0, row, view->columns() - 1);
        std::string text = view->selectedText();
        view->clearSelection();
        return text;
    }
    Event pointer(EventType type, CGPoint at) {
        Event e = Event::mouse(type, at);
        e.locationInWindow = view->convertToWindow(at);
        return e;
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

// Text selected with the mouse, or all of it, is offered to other programs as the selection
// pasteboard once the button comes up; a click that selects nothing, and a copy, leave it alone.
TEST_F(TerminalViewTest, TextSelectedWithTheMouseIsOfferedAsTheSelectionPasteboard) {
    view->feed("first line\r\nsecond");
    Pasteboard::selection().clearContents();
    Pasteboard::selection().setString("before");
    const CGSize cell = view->cellSize();
    auto at = [&](double column, double row) { return CGPoint((column + 0.5) * cell.width, (row + 0.5) * cell.height); };
    view->mouseDown(pointer(EventType::leftMouseDown, at(0, 1)));
    view->mouseDragged(pointer(EventType::leftMouseDragged, at(2, 1)));
    EXPECT_EQ(Pasteboard::selection().string(), "before") << "not while the drag goes on";
    view->mouseUp(pointer(EventType::leftMouseUp, at(2, 1)));
    EXPECT_EQ(Pasteboard::selection().string(), "sec");
    EXPECT_NE(Pasteboard::general().string(), "sec") << "selecting copies nothing";
    // A click selects nothing and offers nothing.
    view->mouseDown(pointer(EventType::leftMouseDown, at(5, 0)));
    view->mouseUp(pointer(EventType::leftMouseUp, at(5, 0)));
    EXPECT_FALSE(view->selectionActive());
    EXPECT_EQ(Pasteboard::selection().string(), "sec");
    view->selectAll();
    EXPECT_EQ(Pasteboard::selection().string()->substr(0, 18), "first line\nsecond\n");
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

TEST_F(TerminalViewTest, WheelAndShiftPageScrollTheScrollbackAndTypingSnapsBack) {
    const int rows = view->rows();
    lines(100);  // the last line feed leaves an empty row at the bottom
    EXPECT_EQ(shownRow(0), "line " + std::to_string(102 - rows));
    wheel(5);
    EXPECT_EQ(view->scrolledBack(), 5);
    EXPECT_EQ(shownRow(0), "line " + std::to_string(97 - rows));
    // A trackpad's points add up to whole rows.
    const double row = view->cellSize().height;
    wheel(row * 0.6, true);
    wheel(row * 0.6, true);
    EXPECT_EQ(view->scrolledBack(), 6);
    wheel(-1);
    // Output arriving while scrolled back leaves the lines shown where they are.
    view->feed("line 101\r\n");
    EXPECT_EQ(shownRow(0), "line " + std::to_string(97 - rows));
    EXPECT_EQ(view->scrolledBack(), 6);
    type(116, "", NSEventModifierFlagShift);  // Shift-Page Up
    EXPECT_EQ(view->scrolledBack(), 6 + rows - 1);
    type(121, "", NSEventModifierFlagShift);  // Shift-Page Down
    EXPECT_EQ(view->scrolledBack(), 6);
    EXPECT_EQ(recorder.sent, "") << "the program got none of it";
    wheel(1000);
    EXPECT_EQ(shownRow(0), "line 1") << "no further than the oldest line kept";
    type(0, "a");
    EXPECT_EQ(view->scrolledBack(), 0) << "typing snaps back";
    EXPECT_EQ(recorder.sent, "a");
    wheel(3);
    recorder.sent.clear();
    Pasteboard::general().clearContents();
    Pasteboard::general().setString("pasted");
    view->paste();
    EXPECT_EQ(view->scrolledBack(), 0) << "so does pasting";
}

TEST_F(TerminalViewTest, AProgramOnTheAlternateScreenGetsTheWheel) {
    lines(100);
    struct Case {
        const char* modes;
        std::string upThree;  // what three notches up send
    };
    const Case cases[] = {
        {"", "\x1b[A\x1b[A\x1b[A"},
        {"\x1b[?1h", "\x1bOA\x1bOA\x1bOA"},  // the program's cursor-key mode
        {"\x1b[?1000h\x1b[?1006h", "\x1b[<64;2;2M\x1b[<64;2;2M\x1b[<64;2;2M"},
    };
    const CGSize cell = view->cellSize();
    for (const auto& c : cases) {
        view->feed(std::string("\x1b[?1049h") + c.modes);
        recorder.sent.clear();
        wheel(3, false, CGPoint(1.5 * cell.width, 1.5 * cell.height));
        EXPECT_EQ(recorder.sent, c.upThree) << c.modes;
        EXPECT_EQ(view->scrolledBack(), 0) << c.modes;
        EXPECT_FALSE(view->scrollerKnob()) << "no scrollback to scroll";
        recorder.sent.clear();
        type(116, "", NSEventModifierFlagShift);
        EXPECT_EQ(recorder.sent, "\x1b[5;2~") << "Shift-Page Up is the program's key";
        view->feed("\x1b[?1000l\x1b[?1006l\x1b[?1l\x1b[?1049l");
    }
    wheel(2);
    EXPECT_EQ(view->scrolledBack(), 2) << "back on the main screen, the wheel scrolls";
}

TEST_F(TerminalViewTest, SelectionAndCopyReachIntoTheScrollback) {
    lines(60);
    const int rows = view->rows();
    wheel(3);
    const CGSize cell = view->cellSize();
    // A drag from the top row's start to the second row's fourth cell, on the scrolled-back view.
    view->mouseDown(pointer(EventType::leftMouseDown, CGPoint(0.5 * cell.width, 0.5 * cell.height)));
    view->mouseDragged(pointer(EventType::leftMouseDragged, CGPoint(3.5 * cell.width, 1.5 * cell.height)));
    const std::string first = "line " + std::to_string(59 - rows);
    const std::string expected = first + "\nline";
    EXPECT_EQ(view->selectedText(), expected);
    // The selection stays with its lines as output scrolls them.
    view->feed("more\r\nand more\r\n");
    EXPECT_EQ(view->selectedText(), expected);
    view->copy();
    EXPECT_EQ(Pasteboard::general().string(), expected);
    view->selectAll();
    EXPECT_EQ(view->selectedText().substr(0, 14), "line 1\nline 2\n") << "all of it, the scrollback first";
}

TEST_F(TerminalViewTest, TheScrollerShowsWhereTheViewIsAndDrags) {
    EXPECT_FALSE(view->scrollerKnob()) << "nothing to scroll yet";
    lines(200);
    auto knob = view->scrollerKnob();
    ASSERT_TRUE(knob);
    EXPECT_NEAR(knob->maxY(), view->bounds().height(), 0.5) << "at the bottom while the screen is shown";
    EXPECT_GE(knob->minX(), view->bounds().width() - 12);
    // Taken near the top of its strip, the knob jumps there and the oldest lines show.
    const double x = view->bounds().width() - 3;
    view->mouseDown(pointer(EventType::leftMouseDown, CGPoint(x, 1)));
    EXPECT_EQ(shownRow(0), "line 1");
    EXPECT_FALSE(view->selectionActive()) << "the scroller selects nothing";
    view->mouseDragged(pointer(EventType::leftMouseDragged, CGPoint(x, view->bounds().height())));
    EXPECT_EQ(view->scrolledBack(), 0);
    view->mouseUp(pointer(EventType::leftMouseUp, CGPoint(x, view->bounds().height())));
    // Dragged halfway, about half of the scrollback is above the view.
    view->mouseDown(pointer(EventType::leftMouseDown, CGPoint(x, view->scrollerKnob()->midY())));
    view->mouseDragged(pointer(EventType::leftMouseDragged, CGPoint(x, view->scrollerKnob()->midY() - view->bounds().height() / 2)));
    const int history = view->terminal().historySize();
    EXPECT_NEAR(view->scrolledBack(), history / 2, history / 8);
}

TEST_F(TerminalViewTest, ItalicAndStrikeThroughAreDrawn) {
    // The same letters drawn upright and in italic differ; struck blanks show their line.
    auto inkOf = [&](const std::string& bytes) {
        view->feed("\x1b[?25l\x1b[H\x1b[2J" + bytes);
        Bitmap png = window->render(1);
        const CGSize cell = view->cellSize();
        std::string ink;
        for (int y = 0; y < int(cell.height); ++y)
            for (int x = 0; x < int(5 * cell.width); ++x) ink.push_back(png.pixel(x, y).red > 0.5 ? '#' : '.');
        return ink;
    };
    view->setNativeBackgroundColor(Color::black());
    view->setNativeForegroundColor(Color::white());
    const std::string upright = inkOf("lllll");
    EXPECT_NE(upright.find('#'), std::string::npos);
    EXPECT_NE(inkOf("\x1b[3mlllll\x1b[0m"), upright);
    EXPECT_EQ(inkOf("     ").find('#'), std::string::npos);
    EXPECT_NE(inkOf("\x1b[9m     \x1b[0m").find('#'), std::string::npos) << "struck blanks show the line";
}

// A program's reverse screen (DECSCNM) turns the whole grid over, edges included, and a reversed
// cell back; leaving it gives the view's own colours back.
TEST_F(TerminalViewTest, AReverseScreenTurnsEveryCellOver) {
    const Color ground = Color::rgb255(10, 20, 30), ink = Color::rgb255(250, 240, 230);
    view->setNativeBackgroundColor(ground);
    view->setNativeForegroundColor(ink);
    view->feed("\x1b[?25lab\x1b[7mcd\x1b[0m");
    const CGSize cell = view->cellSize();
    // A point in a blank cell, one in a reversed cell's blank corner, one past the grid's last column.
    const int blankX = int(10.5 * cell.width), reversedX = int(3 * cell.width) - 1, y = int(cell.height) - 1;
    const int edgeX = 639, edgeY = 399;
    Bitmap png = window->render(1);
    EXPECT_EQ(png.pixel(blankX, y).hex(), ground.hex());
    EXPECT_EQ(png.pixel(reversedX, y).hex(), ink.hex());

    view->feed("\x1b[?5h");
    EXPECT_TRUE(view->terminal().reverseVideo());
    png = window->render(1);
    EXPECT_EQ(png.pixel(blankX, y).hex(), ink.hex()) << "a blank cell turns over";
    EXPECT_EQ(png.pixel(reversedX, y).hex(), ground.hex()) << "a reversed cell turns back";
    EXPECT_EQ(png.pixel(edgeX, edgeY).hex(), ink.hex()) << "the edge around the grid turns with it";
    EXPECT_TRUE(view->terminal().glyph(5, 5).reverse);
    EXPECT_FALSE(view->terminal().glyph(0, 2).reverse);

    view->feed("\x1b[?5l");
    EXPECT_FALSE(view->terminal().reverseVideo());
    png = window->render(1);
    EXPECT_EQ(png.pixel(blankX, y).hex(), ground.hex());
    EXPECT_EQ(png.pixel(edgeX, edgeY).hex(), ground.hex());
}

// Blinking text shows and hides in turn on the view's own timer, which runs only while blinking
// text is drawn: once it is gone the timer stops and the text after it shows steadily.
TEST_F(TerminalViewTest, BlinkingTextBlinksOnATimerThatStopsWithIt) {
    view->setNativeBackgroundColor(Color::black());
    view->setNativeForegroundColor(Color::white());
    const CGSize cell = view->cellSize();
    auto inkAt = [&](int column) {
        Bitmap png = window->render(1);
        int lit = 0;
        for (int y = 0; y < int(cell.height); ++y)
            for (int x = int(column * cell.width); x < int((column + 4) * cell.width); ++x)
                if (png.pixel(x, y).red > 0.5) ++lit;
        return lit;
    };
    view->feed("\x1b[?25l\x1b[5mBLNK\x1b[25m STAY");
    EXPECT_TRUE(view->terminal().glyph(0, 0).blink);
    EXPECT_FALSE(view->terminal().glyph(0, 5).blink);
    const int steady = inkAt(5);
    EXPECT_GT(inkAt(0), 0) << "shown first";
    EXPECT_TRUE(view->blinking());
    std::vector<bool> shown;
    for (int k = 0; k < 4; ++k) {
        loop().advance(TerminalView::blinkInterval);
        shown.push_back(inkAt(0) > 0);
        EXPECT_EQ(inkAt(5), steady) << "text that does not blink stays";
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true}));

    view->feed("\x1b[H\x1b[2K");
    inkAt(0);
    loop().advance(TerminalView::blinkInterval);
    inkAt(0);
    EXPECT_FALSE(view->blinking()) << "no blinking text, no timer";
    view->feed("\x1b[HSTAY");
    EXPECT_GT(inkAt(0), 0);
}

}  // namespace
}  // namespace vorn::test
