#include "Vorn/tiles/messages/ReplyTextView.h"

#include <algorithm>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Pasteboard.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/SecretSniff.h"

namespace vorn {

ReplyTextView::ReplyTextView() {
    font = Font::system(14);
    drawsBackground = false;
    isRichText = false;
    retheme();
    commandHook = [this](const std::string& selector) {
        if (!replyEnabled) return true;  // read-only: no edits, no sends
        if (selector == "insertNewline:") {
            if (onSend) onSend();
            return true;
        }
        if (selector == "paste:" || selector == "pasteAsPlainText:") {
            const auto text = Pasteboard::general().string().value_or("");
            if (!optionHeld_ && (SecretSniff::looksSecret(text) || SecretSniff::chatLooksSecret(text))) {
                if (onSecretPaste) onSecretPaste();
                return true;
            }
        }
        return false;
    };
}

void ReplyTextView::retheme() { textColor = toColor(Theme::palette().text); }

double ReplyTextView::wantedHeight() {
    const Font f = effectiveFont();
    const double line = TextLayout::metricsOf(f).lineHeight();
    const double used = string().empty() ? line : std::max(line, usedRect().size.height);
    return std::min(used, line * 5) + 12;
}

void ReplyTextView::keyDown(const Event& e) {
    optionHeld_ = (e.modifierFlags & NSEventModifierFlagOption) != 0;
    if (!replyEnabled && !(e.modifierFlags & NSEventModifierFlagCommand)) return;
    TextView::keyDown(e);
    optionHeld_ = false;
}

void ReplyTextView::draw(GraphicsContext& ctx, const CGRect& dirty) {
    if (veiled) return;
    if (string().empty()) {
        TextLayout::Options o;
        o.truncation = TextTruncation::end;
        o.width = bounds().width() - 8;
        const auto c = Theme::palette().text;
        drawText(ctx, AttributedString(placeholder, TextAttributes(effectiveFont(), Color::rgb(c.r, c.g, c.b, 0.45))),
                 CGRect(4, 0, bounds().width() - 8, std::min(bounds().height(), 24.0)), o);
    }
    TextView::draw(ctx, dirty);
}

}  // namespace vorn
