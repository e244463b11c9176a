/*
 * Checks text editing, text fields that edit through a text view lent by their cell, animated and
 * trackpad scrolling, and files and pictures on the pasteboard. The suites share one fixture under
 * several names, and its loop lets a test advance time by hand instead of waiting. Field tests
 * follow one path: the field becomes first responder, takes its cell's editor as a subview, passes
 * keys and text on to it, and reads its string back as its own value.
 */
#include <gtest/gtest.h>

#include "Platform/desk/CGGeometry.h"
#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Window.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn {
namespace {

using TextSystem = test::UiTest;

TEST_F(TextSystem, EditorInsertsReplacesUndoesAndUsesThePasteboard) {
    TextView editor(CGRect(0, 0, 300, 100));
    editor.setString("hello world");
    // A range is a start and a length, so this covers "world"; after the replacement the caret
    // sits at 6 + 5 = 11.
    editor.setSelectedRange({6, 5});
    editor.insertText("there");
    EXPECT_EQ(editor.string(), "hello there");
    EXPECT_EQ(editor.selectedRange(), (TextView::Range{11, 0}));
    editor.undo();
    EXPECT_EQ(editor.string(), "hello world");
    // Undo has to bring back the selection as well as the text, not just leave a caret.
    EXPECT_EQ(editor.selectedRange(), (TextView::Range{6, 5}));
    editor.redo();
    EXPECT_EQ(editor.string(), "hello there");
    editor.selectAll();
    editor.cut();
    EXPECT_EQ(editor.string(), "");
    EXPECT_EQ(Pasteboard::general().string(), "hello there");
    editor.paste();
    // Pasting leaves the caret after the inserted text and the pasteboard unchanged, so a second
    // paste appends the same words.
    editor.paste();
    EXPECT_EQ(editor.string(), "hello therehello there");
    // A selection never splits a character: its ends move back to character starts.
    editor.setString("é!x");
    // Offsets count UTF-8 bytes: "é" takes 0 and 1, "!" is 2 and "x" is 3. The range 1 to 3 starts
    // inside "é", so its start moves back to 0; its end is already a character start.
    editor.setSelectedRange({1, 2});
    EXPECT_EQ(editor.selectedRange(), (TextView::Range{0, 3}));
    editor.setSelectedRange({3, 0});
    editor.doCommand("deleteBackward:");
    EXPECT_EQ(editor.string(), "éx");
    // The caret is right after "é", and one delete must remove both of its bytes.
    editor.setSelectedRange({2, 0});
    editor.doCommand("deleteBackward:");
    EXPECT_EQ(editor.string(), "x");
}

TEST_F(TextSystem, FieldEditorCommandsGoToTheDelegateFirst) {
    struct Delegate : TextFieldDelegate {
        std::vector<std::string> seen;
        bool doCommandBySelector(TextField&, const std::string& s) override {
            seen.push_back(s);
            // True means the delegate has dealt with the command and the editor must not act on
            // it; false lets the editor carry it out.
            return s == "moveUp:";
        }
    } delegate;
    struct EditorCell : TextFieldCell {
        std::shared_ptr<TextView> editor = std::make_shared<TextView>();
        std::shared_ptr<TextView> fieldEditor(TextField&) override {
            // Set before the field gets the editor, since a field editor treats some commands,
            // such as a plain new line, differently from a free-standing text view.
            editor->isFieldEditor = true;
            return editor;
        }
    };
    auto field = View::make<TextField>(CGRect(0, 0, 300, 60));
    auto cell = std::make_shared<EditorCell>();
    // The cell has to be in place before the field becomes first responder, because that is when
    // the editor is fetched.
    field->cell = cell;
    field->delegate = &delegate;
    field->setStringValue("ab");
    field->becomeFirstResponder();
    ASSERT_EQ(field->currentEditor(), cell->editor.get());
    EXPECT_EQ(cell->editor->superview(), field.get());
    field->keyDown(Event::key(KeyCode::upArrow, ""));
    // Option-Return maps to the command that inserts a line break even in a field editor. The
    // delegate declines it, so the break goes in.
    field->keyDown(Event::key(KeyCode::returnKey, "\r", NSEventModifierFlagOption));
    field->insertText("c");
    EXPECT_EQ(field->stringValue(), "ab\nc");
    // Only commands are offered to the delegate; the inserted "c" is plain text and does not
    // appear.
    EXPECT_EQ(delegate.seen, (std::vector<std::string>{"moveUp:", "insertNewlineIgnoringFieldEditor:"}));
    // Ending the edit detaches the editor from the field, but the typed text must stay in the
    // field's value.
    field->resignFirstResponder();
    EXPECT_EQ(field->currentEditor(), nullptr);
    EXPECT_EQ(cell->editor->superview(), nullptr);
    EXPECT_EQ(field->stringValue(), "ab\nc");
}

// A click in the field's editor (which covers the field while it edits) places the caret and keeps
// the edit: what is typed after it lands in the field, however often it is clicked.
TEST_F(TextSystem, AClickInTheFieldEditorKeepsTheFieldEditing) {
    struct EditorCell : TextFieldCell {
        std::shared_ptr<TextView> editor = std::make_shared<TextView>();
        std::shared_ptr<TextView> fieldEditor(TextField&) override {
            editor->isFieldEditor = true;
            return editor;
        }
    };
    auto window = std::make_unique<Window>(appKitRectFromDesk(CGRect(0, 0, 300, 100), 1080), WindowStyle::borderless);
    auto content = std::make_shared<View>(CGRect(0, 0, 300, 100));
    window->setContentView(content);
    auto field = View::make<TextField>(CGRect(0, 0, 300, 100));  // the whole window
    auto cell = std::make_shared<EditorCell>();
    field->cell = cell;
    content->addSubview(field);
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(window->makeFirstResponder(field.get()));
    ASSERT_EQ(field->currentEditor(), cell->editor.get());
    // Two rounds, because a click must neither end the edit nor select the text: then "b" would be
    // lost or would replace "a". The click lies well to the right of the text, so the caret lands
    // after it.
    for (const char* typed : {"a", "b"}) {
        window->sendEvent(Event::mouse(EventType::leftMouseDown, CGPoint{150, 50}));
        window->sendEvent(Event::mouse(EventType::leftMouseUp, CGPoint{150, 50}));
        window->sendEvent(Event::key(0, typed));
    }
    // The field itself remains the window's first responder, even though the editor on top of it
    // receives the click.
    EXPECT_EQ(window->firstResponder(), field.get());
    EXPECT_EQ(field->currentEditor(), cell->editor.get());
    EXPECT_EQ(cell->editor->superview(), field.get());
    EXPECT_EQ(field->stringValue(), "ab");
}

TEST_F(TextSystem, CharacterAndLineEndRectanglesFollowTheText) {
    TextView editor(CGRect(0, 0, 300, 100));
    editor.setString("ab\n\nlonger line");
    const auto a = editor.characterRect(0);
    const auto b = editor.characterRect(1);
    // Rectangles are optional, so their presence is asserted before they are read.
    ASSERT_TRUE(a && b);
    EXPECT_GT(b->minX(), a->minX());
    const auto first = editor.lineEndRect(2);  // the break after "ab"
    const auto empty = editor.lineEndRect(3);  // the empty line's break
    ASSERT_TRUE(first && empty);
    // A break's rectangle begins where the last character of its line ends; on an empty line that
    // is the left edge.
    EXPECT_NEAR(first->minX(), b->maxX(), 0.5);
    EXPECT_EQ(empty->minX(), 0);
    EXPECT_GT(empty->minY(), first->minY());
    EXPECT_GT(editor.usedRect().height(), 2 * first->height());
}

using ScrollAnimation = test::UiTest;

TEST_F(ScrollAnimation, AnimatedScrollStepsOnTheClockAndNoticesFollow) {
    auto scroll = View::make<ScrollView>(CGRect(0, 0, 100, 100));
    scroll->setDocumentView(View::make<View>(CGRect(0, 0, 100, 1000)));
    int changes = 0, started = 0, ended = 0;
    scroll->onBoundsChanged = [&] { ++changes; };
    scroll->onWillStartLiveScroll = [&] { ++started; };
    scroll->onDidEndLiveScroll = [&] { ++ended; };
    bool done = false;
    // 900 is the furthest the view can go: 1000 of document less 100 shown.
    scroll->animateScroll({0, 900}, 0.5, std::nullopt, [&] { done = true; });
    loop().advance(0.25);
    EXPECT_GT(scroll->contentOffset().y, 300);
    EXPECT_LT(scroll->contentOffset().y, 600);
    // 0.25 + 0.3 passes the 0.5 duration, so the offset must stop exactly on the target and the
    // completion must have run.
    loop().advance(0.3);
    EXPECT_EQ(scroll->contentOffset().y, 900);
    EXPECT_TRUE(done);
    EXPECT_FALSE(scroll->isAnimatingScroll());
    EXPECT_GT(changes, 3);

    // A trackpad scroll: live from the fingers' first touch to the end of the momentum.
    Event e = Event::scroll(CGPoint{}, 10);
    e.phase = EventPhase::began;
    scroll->scrollWheel(e);
    // With no momentum under way, lifting the fingers ends the live scroll at once.
    e.phase = EventPhase::ended;
    scroll->scrollWheel(e);
    EXPECT_EQ(ended, 1);
    e.phase = EventPhase::began;
    scroll->scrollWheel(e);
    // The fingers' phase is cleared so that the event counts as momentum alone. It continues the
    // live scroll already begun, so no further start is reported and the end waits for the
    // momentum's own end.
    e.phase = 0;
    e.momentumPhase = EventPhase::changed;
    scroll->scrollWheel(e);
    EXPECT_EQ(ended, 1);
    e.momentumPhase = EventPhase::ended;
    scroll->scrollWheel(e);
    // Two gestures, two starts: the animated scroll above reported neither a start nor an end of
    // live scrolling.
    EXPECT_EQ(started, 2);
    EXPECT_EQ(ended, 2);
    // A scroll while animating takes over.
    scroll->animateScroll({0, 0}, 1, std::nullopt, [&] { done = false; });
    scroll->scrollTo({0, 500});
    // Runs past the abandoned animation's whole second: the offset must stay at 500, and its
    // completion, which would clear `done`, must not run.
    loop().advance(2);
    EXPECT_EQ(scroll->contentOffset().y, 500);
    EXPECT_TRUE(done);
}

using PasteboardFiles = test::UiTest;

TEST_F(PasteboardFiles, FileURLsRoundTripAndPicturesBecomePNG) {
    Pasteboard board("files-test");
    // The space, the percent sign and "ü" have to be escaped in a URL and come back unchanged.
    EXPECT_TRUE(board.setFileURLs({"/tmp/a b/shot%1.png", "/x/ü.md"}));
    EXPECT_EQ(board.fileURLPaths(), (std::vector<std::string>{"/tmp/a b/shot%1.png", "/x/ü.md"}));
    // A relative path cannot be made into a file URL here and is refused.
    EXPECT_FALSE(board.setFileURLs({"relative.png"}));
    board.clearContents();
    // Of the three lines, only the second is kept: the first is not a file URL and "%zz" is not a
    // valid escape.
    board.setData("https://example.com/x.png\nfile:///ok.txt\nfile:///bad%zz", PasteboardType::fileURL);
    EXPECT_EQ(board.fileURLPaths(), std::vector<std::string>{"/ok.txt"});
    EXPECT_FALSE(board.imagePNG());
    Bitmap pixels(3, 2);
    board.setData(pixels.pngData().value(), PasteboardType::png);
    const auto png = board.imagePNG();
    ASSERT_TRUE(png);
    // A PNG file starts with one non-text byte followed by the letters "PNG", hence the offset of
    // 1.
    EXPECT_EQ(png->substr(1, 3), "PNG");
    board.clearContents();
    // The declared type is not enough: bytes that do not decode as a picture give no PNG.
    board.setData("not a picture", PasteboardType::jpeg);
    EXPECT_FALSE(board.imagePNG());
}

}  // namespace
}  // namespace vorn
