/*
 * Sends key equivalents to a prompt field and checks what pasting and editing leave behind, then
 * checks how its editor draws control characters. Each paste test fills the shared pasteboard,
 * sends Command-V with some modifiers, and compares the field's text with the files found in the
 * paste directory. HOME points at a temporary directory while the field exists. The drawing tests
 * render an editor into a bitmap and count coloured pixels in a small rectangle beside or on a
 * character.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Pasteboard.h"
#include "Vorn/widgets/HailEditor.h"
#include "Vorn/agenttile/HailField.h"
#include "tests/Platform/ui/UiFixture.h"
#include "tests/support/TestSupport.h"

namespace vorn {
namespace {

constexpr uint64_t cmd = NSEventModifierFlagCommand;
constexpr uint64_t shift = NSEventModifierFlagShift;
constexpr uint64_t option = NSEventModifierFlagOption;

struct HailFieldPaste : test::UiTest {
    test::TempDir home{"vorn-hail"};
    // Members initialise in declaration order, so the directory exists before HOME names it, and
    // HOME is set before the field is made.
    test::ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<HailField> field = View::make<HailField>(CGRect(0, 0, 500, 120));

    HailFieldPaste() {
        Pasteboard::general().clearContents();
        // Gives the field its current editor, which the tests type through.
        field->becomeFirstResponder();
    }
    bool key(const std::string& k, uint64_t flags) { return field->performKeyEquivalent(Event::key(9, k, flags)); }
    std::vector<std::string> pastes() {
        std::vector<std::string> out;
        std::error_code ec;
        // With the error code, a directory that does not exist yet gives an empty list instead of
        // an exception.
        for (const auto& f : std::filesystem::directory_iterator(HailField::pasteDir(), ec)) out.push_back(f.path().string());
        // Directory iteration has no fixed order, so sorting keeps the result stable.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string png() {
        Bitmap b(4, 3);
        return b.pngData().value();
    }
};

TEST_F(HailFieldPaste, PicturesDocumentsAndPlainTextByModifier) {
    ASSERT_NE(field->currentEditor(), nullptr);
    const std::string folder = home.path() + "/shot.PNG";
    {
        // The temporary stream closes at the end of the statement, so the byte is on disk before
        // the paste. The content is no real picture: the placeholder expected below has to come
        // from the file's name.
        std::ofstream(folder) << "x";
    }
    struct Case {
        const char* name;
        std::function<void(Pasteboard&)> fill;
        uint64_t flags;
        std::string inserted;  // "" : nothing inserted; "*doc*" / "*img*": a placeholder naming a new paste
        size_t newFiles;
    };
    // Prose, so the secret guard stays quiet.
    const auto prose = [](std::size_t n) {
        // Needs n above zero, since back() on an empty string is undefined. The phrase has 20
        // characters: 276 takes 14 copies, 280 characters, cut back to 276.
        std::string out;
        while (out.size() < n) out += "the quick brown fox ";
        out.resize(n);
        out.back() = '.';  // nothing for the trimming to take
        return out;
    };
    const std::string thousand = prose(1000);
    // 240 + 240 + 240 + 276 is 996, and three line feeds make 999. That is one short of the
    // single-line text above, so the two cases sit on either side of the length at which a paste
    // becomes a document.
    const std::string fourLines = prose(240) + "\n" + prose(240) + "\n" + prose(240) + "\n" + prose(276);
    // The fill functions capture locals by reference, so they may only run inside this test. The
    // last case puts a picture and a string on the pasteboard together, to show that Option picks
    // the string.
    const std::vector<Case> cases{
        {"png file url", [&](Pasteboard& p) { p.setFileURLs({folder}); }, cmd, "[image: " + folder + "] ", 0},
        {"screenshot", [&](Pasteboard& p) { p.setData(png(), PasteboardType::png); }, cmd, "*img*", 1},
        {"1000 characters", [&](Pasteboard& p) { p.setString(thousand); }, cmd, "*doc*", 1},
        {"999 on 4 lines", [&](Pasteboard& p) { p.setString(fourLines); }, cmd, fourLines, 0},
        {"forced document", [&](Pasteboard& p) { p.setString("short"); }, cmd | shift, "*doc*", 1},
        {"plain over an image", [&](Pasteboard& p) { p.setData(png(), PasteboardType::png); p.setString("words"); }, cmd | option,
         "words", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setStringValue("");
        Pasteboard::general().clearContents();
        c.fill(Pasteboard::general());
        // Files from earlier cases stay in the directory, so the new one is found by comparing the
        // listings before and after.
        const auto before = pastes();
        EXPECT_TRUE(key("v", c.flags));
        const auto after = pastes();
        // Stops the test here, because with a wrong count the search below could pick no file or
        // the wrong one.
        ASSERT_EQ(after.size(), before.size() + c.newFiles);
        std::string made;  // the file this paste wrote
        for (const auto& f : after)
            if (std::find(before.begin(), before.end(), f) == before.end()) made = f;
        const std::string text = field->stringValue();
        // Both placeholders end in a space. The two document cases hold a single line of text,
        // hence the fixed "1 line".
        if (c.inserted == "*img*") EXPECT_EQ(text, "[image: " + made + "] ");
        else if (c.inserted == "*doc*") EXPECT_EQ(text, "[document: " + made + " · 1 line] ");
        else EXPECT_EQ(text, c.inserted);
    }
}

TEST_F(HailFieldPaste, TwoPicturesInOneSecondGetTwoFiles) {
    Pasteboard::general().setData(png(), PasteboardType::png);
    EXPECT_TRUE(key("v", cmd));
    EXPECT_TRUE(key("v", cmd));
    const auto files = pastes();
    ASSERT_EQ(files.size(), 2u);
    // Either position is accepted, so the check does not rest on sort order: '-' sorts before '.',
    // which puts "a-2.png" ahead of "a.png".
    EXPECT_TRUE(files[0].ends_with("-2.png") || files[1].ends_with("-2.png"));
    EXPECT_NE(field->stringValue().find(files[0]), std::string::npos);
    EXPECT_NE(field->stringValue().find(files[1]), std::string::npos);
}

TEST_F(HailFieldPaste, SecretsAskFirstAndDecliningPastesNothing) {
    for (const auto& [flags, name] : std::vector<std::pair<uint64_t, std::string>>{{cmd, "plain"}, {cmd | shift, "shift"}, {cmd | option, "option"}}) {
        Pasteboard::general().clearContents();
        Pasteboard::general().setString(std::string(1200, 'x'));
        // Adds a second type beside the text without replacing it. This type is the common
        // convention by which password managers mark a copied secret.
        Pasteboard::general().setString("1", "org.nspasteboard.ConcealedType");
        // The answer is queued first because the alert is raised and answered within the key call.
        AlertResponder::queueButton("Don't Paste");
        EXPECT_TRUE(key("v", flags)) << name;
        EXPECT_EQ(field->stringValue(), "") << name;
        // 1200 characters are long enough to become a document, so declining has to prevent the
        // file as well as the text.
        EXPECT_TRUE(pastes().empty()) << name;
    }
    ASSERT_EQ(AlertResponder::shown().size(), 3u);
    EXPECT_EQ(AlertResponder::shown().back().messageText, "Paste what looks like a secret?");
    AlertResponder::queueButton("Paste Anyway");
    // The pasteboard still holds the last round's content. Option inserts all 1200 characters as
    // text, where plain Command-V would make a document of that length.
    EXPECT_TRUE(key("v", cmd | option));
    EXPECT_EQ(field->stringValue(), std::string(1200, 'x'));
}

TEST_F(HailFieldPaste, EditingKeysUndoAndRedo) {
    field->insert("hello");
    EXPECT_TRUE(key("a", cmd));
    EXPECT_TRUE(key("c", cmd));
    EXPECT_EQ(Pasteboard::general().string(), "hello");
    // Cut relies on the selection made by Command-A, which copying leaves in place.
    EXPECT_TRUE(key("x", cmd));
    EXPECT_EQ(field->stringValue(), "");
    EXPECT_TRUE(key("z", cmd));
    EXPECT_EQ(field->stringValue(), "hello");
    EXPECT_TRUE(key("z", cmd | shift));
    // The redo leaves the field empty, and the exact "a\nb" at the end depends on that.
    EXPECT_EQ(field->stringValue(), "");
    EXPECT_FALSE(key("z", cmd | option));  // not the field's
    EXPECT_FALSE(key("q", cmd));
    // Return ends the line; Option-Return breaks it inside the prompt.
    field->currentEditor()->insertText("a");
    field->keyDown(Event::key(KeyCode::returnKey, "\r", option));
    field->currentEditor()->insertText("b");
    EXPECT_EQ(field->stringValue(), "a\nb");
}

struct HailMarks : test::UiTest {
    // The editor's picture and where the "↵" after the line break at `offset` sits.
    struct Shot {
        Bitmap bitmap;
        CGRect mark;
    };
    static Shot shoot(const std::string& text, std::int32_t offset) {
        HailEditor editor(CGRect(0, 0, 300, 120));
        editor.font = Font::system(14);
        editor.setString(text);
        Bitmap bitmap(300, 120);
        GraphicsContext ctx(bitmap, 1);
        editor.draw(ctx, editor.bounds());
        // The mark is looked for in a strip 14 wide, starting 2 right of the line's end. If the
        // editor has no rectangle for the offset, the strip has zero height and the count is 0.
        const CGRect end = editor.lineEndRect(offset).value_or(CGRect());
        return {bitmap, CGRect(end.maxX() + 2, end.minY(), 14, end.height())};
    }
    // Edges are cut to whole numbers, and the right and bottom ones are left out. Points equal
    // pixels because the contexts are made at scale 1.
    static int count(const Bitmap& b, const CGRect& r, const std::function<bool(const Color&)>& test) {
        int n = 0;
        for (int y = int(r.minY()); y < int(r.maxY()); ++y)
            for (int x = int(r.minX()); x < int(r.maxX()); ++x)
                if (test(b.pixel(x, y))) ++n;
        return n;
    }
    // The ranges leave room around the amber 255, 176, 0, whose green is about 0.69.
    static bool amber(const Color& c) { return c.alpha > 0.5 && c.red > 0.85 && c.green > 0.55 && c.green < 0.85 && c.blue < 0.45; }
    // Also matches the thin edge pixels of an amber mark, so it only proves a faint mark together
    // with an amber count of 0.
    static bool faint(const Color& c) { return c.alpha > 0.05 && !amber(c); }
};

TEST_F(HailMarks, TrailingBreaksInAmberInnerOnesFaintControlsMarked) {
    // "hello" + two line feeds: both trailing, both amber.
    for (std::int32_t at : {5, 6}) {
        // The letters take offsets 0 to 4, so 5 and 6 are the two line feeds.
        const Shot s = shoot("hello\n\n", at);
        EXPECT_GT(count(s.bitmap, s.mark, amber), 3) << at;
    }
    // "a", line feed, "b": one faint mark.
    const Shot inner = shoot("a\nb", 1);
    // Keeps the picture for viewing when the variable is set; a failed write does not fail the
    // test.
    if (const char* dir = std::getenv("VORN_KEEP_PNGS")) (void)inner.bitmap.writePNG(std::string(dir) + "/hail-inner.png");
    EXPECT_EQ(count(inner.bitmap, inner.mark, amber), 0);
    EXPECT_GT(count(inner.bitmap, inner.mark, faint), 3);
    // An escape shows "␛" (amber); a carriage return shows nothing.
    HailEditor editor(CGRect(0, 0, 300, 60));
    editor.font = Font::system(14);
    // The letter after each hex escape must not be a hex digit, or the compiler would read it as
    // part of the escape.
    for (const auto& [text, marked] : std::vector<std::pair<std::string, bool>>{{"x\x1by", true}, {"x\ry", false}, {"x\x7fy", true}}) {
        editor.setString(text);
        // A fresh bitmap each round keeps the previous text's pixels out of the count.
        Bitmap bitmap(300, 60);
        GraphicsContext ctx(bitmap, 1);
        editor.draw(ctx, editor.bounds());
        const CGRect glyph = editor.characterRect(1).value_or(CGRect());
        EXPECT_EQ(count(bitmap, CGRect(glyph.minX(), glyph.minY(), 14, glyph.height()), amber) > 3, marked) << text;
    }
}

}  // namespace
}  // namespace vorn
