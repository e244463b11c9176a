/*
 * Maps a point in a bubble to the part that can be clicked there, lists the areas that show the
 * pointing hand, and opens a chosen part. The lookup and the hand areas read the same laid-out
 * frames, in bubble coordinates, while text rectangles are relative to the body and have to be
 * shifted. No state is held here: the caller keeps the target between press and release and then
 * passes it on to be opened.
 */
#include "Vorn/tiles/messages/BubbleCell.h"

#include "Platform/ui/URLOpener.h"
#include "Vorn/base/Log.h"
#include "Vorn/tiles/messages/MessagesMediaViewer.h"
#include "VornCore/messages/MessageMarkup.h"

namespace vorn::BubbleCell {

namespace {

CGRect rect(const BubbleLayout::Frame& f) { return CGRect(f.x, f.y, f.w, f.h); }

// Shared by the click lookup and the hand areas so that both agree: a card whose address has
// another scheme gives neither a target nor a hand.
bool webCard(const MessagesThread::Bubble& b) {
    if (!b.card) return false;
    const std::string scheme = MessageMarkup::scheme(b.card->url);
    return scheme == "http" || scheme == "https";
}

bool ready(const MessagesProvider::Media& media) { return media.state.state == MessagesProvider::Media::State::Case::ready; }

}  // namespace

std::optional<Target> targetAt(const MessagesThread::Bubble& b, CGPoint p, bool quoteTaps) {
    using Kind = Target::Kind;
    // Frames and records share an index, and both sizes bound the loop in case one list is
    // shorter. The index goes into the target, where opening uses it to find the record.
    for (std::size_t k = 0; k < b.frames.media.size() && k < b.media.size(); ++k) {
        if (!rect(b.frames.media[k]).contains(p)) continue;
        if (!ready(b.media[k])) return std::nullopt;  // a disabled chip
        return Target{Kind::media, k, {}};
    }
    // The layout works from the body's own origin: with the body at (12, 8), the point (50, 20) is
    // looked up as (38, 12), and the link's rectangles are shifted back before the test. A miss
    // goes on to the parts below.
    if (b.textLayout && b.text)
        if (auto offset = b.textLayout->characterAt(CGPoint(p.x - b.frames.body.x, p.y - b.frames.body.y)))
            if (const auto* link = b.text->linkAt(*offset)) {
                // The offset is the nearest character: only a point on the link's own glyphs counts.
                for (const CGRect& r : b.textLayout->rects(link->start, link->length))
                    if (r.offsetBy(b.frames.body.x, b.frames.body.y).contains(p)) return Target{Kind::link, 0, link->url};
            }
    if (b.card && rect(b.frames.card).contains(p)) {
        // The card still claims the point, so nothing after it is tried.
        if (!webCard(b)) return std::nullopt;
        return Target{Kind::card, 0, b.card->url};
    }
    for (std::size_t k = 0; k < b.frames.buttons.size() && k < b.buttons.size(); ++k) {
        if (!rect(b.frames.buttons[k]).contains(p)) continue;
        if (!b.buttons[k].url) return std::nullopt;  // disabled
        return Target{Kind::button, k, *b.buttons[k].url};
    }
    // Tested last, so a media part, link, card or button that overlaps the strip wins.
    if (quoteTaps && !b.quote.empty() && rect(b.frames.quote).contains(p)) return Target{Kind::quote, 0, {}};
    return std::nullopt;
}

std::vector<CGRect> pointingRects(const MessagesThread::Bubble& b, bool quoteTaps) {
    std::vector<CGRect> out;
    // Only entries with a block add a rectangle. A ready chip is therefore clickable through the
    // lookup above without showing the hand.
    for (std::size_t k = 0; k < b.frames.media.size() && k < b.blocks.size(); ++k)
        if (b.blocks[k]) out.push_back(rect(b.frames.media[k]));
    if (b.textLayout && b.text)
        for (const auto& link : b.text->links)
            for (const CGRect& r : b.textLayout->rects(link.start, link.length)) out.push_back(r.offsetBy(b.frames.body.x, b.frames.body.y));
    if (webCard(b)) out.push_back(rect(b.frames.card));
    if (quoteTaps && !b.quote.empty()) out.push_back(rect(b.frames.quote));
    return out;
}

void open(const MessagesThread::Bubble& b, const Target& target) {
    switch (target.kind) {
        case Target::Kind::media:
            // The index is checked again because the bubble given here may hold fewer records than
            // when the target was found.
            if (target.index < b.media.size()) MessagesMediaViewer::shared().show(b.media[target.index]);
            break;
        case Target::Kind::link:
        case Target::Kind::card: URLOpener::open(target.url); break;
        case Target::Kind::button:
            URLOpener::open(target.url);
            // Only the host is logged, which keeps the rest of the button's address out of the
            // log.
            Log::info("messages: opened a card button (" + MessageMarkup::host(target.url).value_or("?") + ")");
            break;
        case Target::Kind::quote: break;
    }
}

}  // namespace vorn::BubbleCell
