#pragma once
// The terminal emulator's view: draws the emulator's screen in a monospaced font (default
// foreground, background and caret colours, a cursor, a mouse selection), types key events into
// the emulator and hands the bytes it produces to its delegate, tells the delegate when the grid's
// size changes with the frame or the font, offers copy, paste and select all, and opens OSC 8
// hyperlinks on a Command-click. Output fed to it marks it for display; the window draws it once
// per display cycle however many feeds came. Main thread.
//
// Text in blink (SGR 5) is shown and hidden in turn every `blinkInterval` seconds, on a timer that
// runs only while such text is drawn. A program's reverse screen (DECSCNM) turns every cell's
// colours over, the blank edge around the grid with them.
//
// The main screen's scrollback scrolls into view with the wheel, Shift-Page Up and Down, and the
// scroller along the right edge; while scrolled back the lines shown stay put as output arrives,
// and typing or pasting snaps back to the bottom. While a program holds the alternate screen the
// wheel is the program's: mouse reports when it asked for them, else arrow keys.
//
// A program that asked for mouse reports (vim with mouse=a, htop, tmux) gets the clicks, drags,
// moves and wheel notches over the grid as it asked for them; with Shift held the mouse selects
// text (and the wheel scrolls back) whatever the program asked for.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/graphics/Color.h"
#include "Platform/graphics/Font.h"
#include "Platform/terminal/TerminalEmulator.h"
#include "Platform/ui/View.h"

namespace vorn {

class TerminalView;

// What the view asks of its owner. Title, directory, scroll, bell and range reports are not passed on.
class TerminalViewDelegate {
public:
    virtual ~TerminalViewDelegate() = default;
    virtual void sizeChanged(TerminalView&, int /*columns*/, int /*rows*/) {}
    // Bytes typed or pasted by the user, or answered by the terminal to the program.
    virtual void send(TerminalView&, std::string_view /*bytes*/) {}
    virtual void requestOpenLink(TerminalView&, const std::string& /*link*/, const std::map<std::string, std::string>& /*params*/) {}
    // The program wrote the clipboard (OSC 52).
    virtual void clipboardCopy(TerminalView&, std::string_view /*bytes*/) {}
    // The program asked for the clipboard (OSC 52 query): the bytes to answer with, or none.
    virtual std::optional<std::string> clipboardRead(TerminalView&) { return std::nullopt; }
};

class TerminalView : public View {
public:
    // Without a font, the system's monospaced font at 12 points.
    explicit TerminalView(CGRect frame = {}, std::optional<Font> font = std::nullopt);

    TerminalViewDelegate* terminalDelegate = nullptr;

    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& nativeBackgroundColor() const { return background_; }
    void setNativeBackgroundColor(const Color& colour);
    const Color& nativeForegroundColor() const { return foreground_; }
    void setNativeForegroundColor(const Color& colour);
    const Color& caretColor() const { return caret_; }
    void setCaretColor(const Color& colour);

    // Program output.
    void feed(std::string_view bytes);
    const TerminalEmulator& terminal() const { return terminal_; }
    TerminalEmulator& terminal() { return terminal_; }
    int columns() const { return terminal_.columns(); }
    int rows() const { return terminal_.rows(); }
    // One cell of the grid, in points.
    CGSize cellSize() const { return cell_; }

    static constexpr double blinkInterval = 0.5;
    // Whether blinking text is in its shown half now.
    bool blinkShown() const { return blinkShown_; }
    // Whether the blink timer is set (it is only while blinking text was drawn last).
    bool blinking() const { return blinkArmed_; }

    // Selection and the pasteboard.
    bool selectionActive() const { return selection_.has_value(); }
    std::string selectedText() const;
    // Selects from one shown cell to another, both included (row, column); the selection stays with
    // the lines it covers as they scroll.
    void select(int fromRow, int fromColumn, int toRow, int toColumn);
    void clearSelection();
    void copy();
    void paste();
    // Everything: the scrollback and the screen.
    void selectAll();

    // Lines of the scrollback scrolled into view above the screen (0: the screen itself).
    int scrolledBack() const;
    // Scrolls by `lines` towards the oldest (positive) or back towards the screen (negative).
    void scrollBack(int lines);
    void scrollToBottom();
    // The scroller's knob, when there is a scrollback to scroll.
    std::optional<CGRect> scrollerKnob() const;
    // The rows the view shows (scrollback lines when scrolled back), each without its trailing
    // blanks, joined by line feeds; the desk driver's `texts` reads it.
    std::string shownText() const;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;
    void resizeSubviews(CGSize oldSize) override;
    void keyDown(const Event& e) override;
    void mouseDown(const Event& e) override;
    void mouseDragged(const Event& e) override;
    void mouseUp(const Event& e) override;
    void mouseMoved(const Event& e) override;
    void rightMouseDown(const Event& e) override;
    void rightMouseDragged(const Event& e) override;
    void rightMouseUp(const Event& e) override;
    void otherMouseDown(const Event& e) override;
    void otherMouseDragged(const Event& e) override;
    void otherMouseUp(const Event& e) override;
    void scrollWheel(const Event& e) override;
    void resetCursorRects() override;

private:
    // A cell of everything shown so far: its line counted from the terminal's first (so that it
    // keeps its place as lines scroll), and its column.
    struct Mark {
        int64_t line = 0;
        int column = 0;
        bool operator==(const Mark&) const = default;
    };
    struct Selection {
        Mark anchor, head;
        Mark first() const;
        Mark last() const;
    };
    // The grid that fits the frame in the font; tells the delegate when it changed.
    void fitGrid();
    // Hands what the emulator produced (replies, typed bytes, clipboard requests) to the delegate.
    void flush();
    Mark cellAt(const Event& e) const;
    // The shown row and column under the pointer, unclamped (the emulator holds them to the grid).
    std::pair<int, int> screenCellAt(const Event& e) const;
    // A press or release of `button` handed to the program when it asked for mouse reports (and
    // Shift is not held for a selection), the release going with the press it ends; false when the
    // view keeps the event.
    bool reportMouse(const Event& e, int button, bool pressed);
    void reportMove(const Event& e);
    bool selected(int64_t line, int column) const;
    // The line shown in the top row, and the oldest the scrollback keeps.
    int64_t shownTop() const;
    int64_t oldestLine() const;
    void showTop(int64_t line);
    // Moves the scroller's knob so that its top stands at `y`.
    void dragScroller(double y);
    // Sets the blink timer while blinking text was drawn.
    void armBlink(bool blinkDrawn);

    Font font_;
    // Regular, bold, italic and bold italic.
    std::array<Font, 4> faces_;
    CGSize cell_;
    Color background_ = Color::black();
    Color foreground_ = Color::white(0.9);
    Color caret_ = Color::white(0.7);
    TerminalEmulator terminal_;
    std::optional<Selection> selection_;
    std::optional<Mark> dragAnchor_;
    // The button whose press went to the program: its drags and its release follow it there.
    std::optional<int> reportedButton_;
    // While scrolled back: the line shown in the top row; none follows the screen.
    std::optional<int64_t> top_;
    // Parts of a line left over from precise (trackpad) scrolling.
    double wheelRest_ = 0;
    // While the scroller's knob is dragged: where in the knob it was taken.
    std::optional<double> knobGrab_;
    bool blinkShown_ = true;
    bool blinkArmed_ = false;
    // Lets a timer still set when the view goes tell that it went.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorn
