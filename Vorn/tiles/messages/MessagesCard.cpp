/*
 * Paints the text and grounds that surround the card's subviews, and passes clicks and drops on to
 * the tile and the callbacks. A change of size reaches onLayout through layout(). Both draw() and
 * mouseDown() read the rectangles in `frames`, so the quote bar is clickable where it is painted.
 * The wording and state shown come from the tile at each draw, and once detach() has cleared the
 * tile pointer only the ground is painted and clicks do nothing.
 */
#include "Vorn/tiles/messages/MessagesCard.h"

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Pasteboard.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tiles/messages/MessagesTile.h"

namespace vorn {

namespace {

CGRect rect(const MessagesTileLayout::Frame& f) { return CGRect(f.x, f.y, f.w, f.h); }

Color withAlpha(SRGBColour c, double a) { return Color::rgb(c.r, c.g, c.b, a); }

std::string quoteTitle(const MessagesProvider::Message& m) {
    std::string snippet = m.text;
    for (auto& ch : snippet)
        if (ch == '\n') ch = ' ';
    if (snippet.empty()) snippet = m.media.empty() && m.mediaCount == 0 ? "a message" : "an attachment";
    return "\u21a9 Replying to " + std::string(m.dir == MessagesProvider::Message::Direction::outbound ? "you" : "them") +
           ": " + snippet + "   \u2715";
}

}  // namespace

void MessagesCard::layout() {
    // An unchanged size ends here, so onLayout runs once per new size. The size is stored before
    // the call, so a layout() re-entered from the callback at that size returns at once.
    if (bounds().size == laidOut_) return;
    laidOut_ = bounds().size;
    if (onLayout) onLayout();
}

void MessagesCard::draw(GraphicsContext& ctx, const CGRect&) {
    const auto& palette = Theme::palette();
    ctx.setFillColor(toColor(palette.ground));
    ctx.fill(Path::roundedRect(bounds(), 12));
    if (!tile_) return;
    const MessagesTile& tile = *tile_;
    TextLayout::Options left;
    left.truncation = TextTruncation::end;
    left.width = frames.header.w;
    drawText(ctx, AttributedString("MESSAGES", TextAttributes(Theme::display(17), toColor(Theme::accent(3)), 1.3)),
             rect(frames.header), left);
    TextLayout::Options right = left;
    right.alignment = TextAlignment::right;
    right.width = frames.info.w;
    drawText(ctx, AttributedString(tile.infoText(), TextAttributes(Theme::display(13), withAlpha(palette.text, 0.75))),
             rect(frames.info), right);
    // The reply field's ground.
    const SRGBColour replyGround = Theme::alertActive ? palette.alert : palette.band;
    ctx.setFillColor(withAlpha(replyGround, 0.35));
    ctx.fill(Path::roundedRect(rect(frames.reply), 8));
    if (!tile.countText.empty()) {
        // Tone 2 takes the alert colour and 0 faded text; every other value falls to a fixed amber
        // that does not follow the palette.
        const Color tone = tile.countTone == 2   ? toColor(palette.alert)
                           : tile.countTone == 0 ? withAlpha(palette.text, 0.55)
                                                 : Color::rgb(1.0, 0.72, 0.25, 1);
        TextLayout::Options o = right;
        o.width = frames.counter.w;
        drawText(ctx, AttributedString(tile.countText, TextAttributes(Font::monospacedDigitSystem(11, Font::Weight::semibold), tone)),
                 rect(frames.counter), o);
    }
    if (!tile.typing.text().empty()) {
        TextLayout::Options o = left;
        o.width = frames.typing.w;
        drawText(ctx, AttributedString(tile.typing.text(), TextAttributes(Font::system(11), withAlpha(palette.text, 0.6))),
                 rect(frames.typing), o);
    }
    if (tile.replyingTo) {
        ctx.setFillColor(withAlpha(palette.band, 0.5));
        ctx.fill(Path::roundedRect(rect(frames.replyBar).insetBy(0, 2), 6));
        TextLayout::Options o = left;
        // Eight points are kept free on either side: a bar 300 wide gives its text 284.
        o.width = frames.replyBar.w - 16;
        auto bar = rect(frames.replyBar);
        drawText(ctx, AttributedString(quoteTitle(*tile.replyingTo), TextAttributes(Font::system(12), toColor(palette.text))),
                 CGRect(bar.origin.x + 8, bar.origin.y, bar.size.width - 16, bar.size.height), o);
    }
    const std::string empty = tile.emptyText();
    if (!empty.empty()) {
        // Starts from fresh options instead of copying `left`, because this message wraps and is
        // centred where the others are cut at the end.
        TextLayout::Options o;
        o.width = frames.empty.w;
        o.alignment = TextAlignment::center;
        o.wraps = true;
        drawText(ctx, AttributedString(empty, TextAttributes(Theme::display(15), withAlpha(palette.text, 0.6))),
                 rect(frames.empty), o);
    }
}

void MessagesCard::mouseDown(const Event& e) {
    if (!tile_) return;
    // The event carries window coordinates while `frames` is in the card's own, so the point is
    // converted before the test.
    const CGPoint p = convertFromWindow(e.locationInWindow);
    if (tile_->replyingTo && rect(frames.replyBar).contains(p)) return tile_->cancelReplyTo();
}

MessagesCard::MessagesCard(MessagesTile& tile) : tile_(&tile) {
    registeredDraggedTypes = {PasteboardType::fileURL, PasteboardType::png, PasteboardType::tiff};
}

// Without a canDrop callback each drag is refused.
DragOperation MessagesCard::draggingEntered(const DraggingInfo& info) {
    return canDrop && canDrop(info.pasteboard) ? DragOperation::copy : DragOperation::none;
}

bool MessagesCard::performDragOperation(const DraggingInfo& info) { return onDrop && onDrop(info.pasteboard); }

}  // namespace vorn
