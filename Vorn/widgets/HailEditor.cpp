/*
 * Draws marks for line breaks and control characters on top of the text that the base editor has
 * drawn, without changing the text itself. Each drawing pass converts the string to UTF-16 afresh
 * and asks the layout where each marked unit lies, skipping those without a rectangle. The marks
 * hold no state between passes, so an edit needs only a redraw.
 */
#include "Vorn/widgets/HailEditor.h"

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/TextLayout.h"
#include "VornCore/text/Utf16Text.h"

namespace vorn {

namespace {

bool isBlankOrBreak(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0xA0 ||
           c == 0x2028 || c == 0x2029 || (c >= 0x2000 && c <= 0x200A) || c == 0x3000;
}

bool isLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029; }

bool isSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Tab, line feed and carriage return are left out. Vertical tab, form feed and 0x85 count as line
// breaks too, so they can get both marks.
bool isControl(char16_t c) { return (c < 32 && c != 9 && c != 10 && c != 13) || c == 127 || (c >= 128 && c <= 159); }

}  // namespace

Color HailEditor::markAmber() { return Color::rgb(1.0, 0.72, 0.25, 0.95); }

void HailEditor::didChangeText() {
    TextView::didChangeText();
    // An edit can change marks far from it: a letter typed after trailing breaks turns them from
    // amber to faint.
    setNeedsDisplay();
}

void HailEditor::keyDown(const Event& e) {
    const uint64_t before = keyModifiers;
    keyModifiers = e.modifierFlags;
    TextView::keyDown(e);
    // The modifiers hold only while the key is being handled; restoring the earlier value also
    // keeps a nested call from wiping the outer one's.
    keyModifiers = before;
}

void HailEditor::draw(GraphicsContext& ctx, const CGRect& dirtyRect) {
    TextView::draw(ctx, dirtyRect);
    if (string().empty()) return;
    drawControlMarks(ctx);
    drawLineBreakMarks(ctx);
}

void HailEditor::drawControlMarks(GraphicsContext& ctx) {
    const std::u16string units = Utf16Text::fromUtf8(string());
    const double size = font ? font->pointSize() - 2 : 12;
    const TextAttributes look(Font::system(size, Font::Weight::bold), markAmber());
    const CGPoint origin = textContainerOrigin();
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (isSurrogate(c) || !isControl(c)) continue;
        const auto glyph = characterRect(static_cast<std::int32_t>(i));
        if (!glyph) continue;
        const AttributedString mark(c == 27 ? "␛" : "¤", look);
        TextLayout(mark).draw(ctx.cairo(), {origin.x + glyph->minX(), origin.y + glyph->minY()});
    }
}

void HailEditor::drawLineBreakMarks(GraphicsContext& ctx) {
    const std::u16string units = Utf16Text::fromUtf8(string());
    bool anyBreak = false;
    for (char16_t c : units) anyBreak = anyBreak || isLineBreak(c);
    if (!anyBreak) return;
    // `cut` is the index just past the last unit that is neither blank nor break. For "a\nb\n\n"
    // it is 3, so the break at 1 is faint and those at 3 and 4 are amber. Text of blanks and
    // breaks alone leaves it at 0, which makes every mark amber.
    std::size_t cut = 0;
    for (std::size_t i = units.size(); i > 0; --i)
        if (!isBlankOrBreak(units[i - 1])) {
            cut = i;
            break;
        }
    const double size = font ? font->pointSize() - 1 : 13;
    const Color faint = textColor.value_or(Color::black()).withAlpha(0.35);
    const CGPoint origin = textContainerOrigin();
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (isSurrogate(c) || !isLineBreak(c)) continue;
        // A carriage return is no line of its own here: the line feed after it (or none) marks it.
        if (c == u'\r') continue;
        const auto end = lineEndRect(static_cast<std::int32_t>(i));
        if (!end) continue;
        const bool trailing = i >= cut;
        const AttributedString mark(
            "↵", TextAttributes(Font::system(size, trailing ? Font::Weight::bold : Font::Weight::regular), trailing ? markAmber() : faint));
        const CGSize markSize = mark.size();
        // Two units to the right of the line's end, and centred on the line's height.
        TextLayout(mark).draw(ctx.cairo(), {origin.x + end->maxX() + 2, origin.y + end->midY() - markSize.height / 2});
    }
}

}  // namespace vorn
