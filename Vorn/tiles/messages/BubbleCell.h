#pragma once
// The clickable parts of a message bubble: picture and video blocks, attachment chips, links in the
// text, the link card, the provider's buttons and the quote strip. A press only notes the part under
// the pointer; the part opens when the button is released over that same part, so a press dragged
// away opens nothing. Blocks, links, a card with a web address and (while quotes can be followed) the
// quote strip show the pointing hand.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Vorn/tiles/messages/MessagesThread.h"

namespace vorn::BubbleCell {

struct Target {
    enum class Kind { media, link, card, button, quote };
    Kind kind = Kind::media;
    std::size_t index = 0;  // the media record or the button
    std::string url;        // a link's address
    bool operator==(const Target&) const = default;
};

// The part under `inBubble` (bubble coordinates), or none; the quote strip counts only with
// `quoteTaps`. Chips of records that are not ready and buttons without a link are not clickable.
std::optional<Target> targetAt(const MessagesThread::Bubble& b, CGPoint inBubble, bool quoteTaps);

// Where the pointing hand shows, in bubble coordinates.
std::vector<CGRect> pointingRects(const MessagesThread::Bubble& b, bool quoteTaps);

// Opens a media, link, card or button target (the quote strip is the conversation view's own).
void open(const MessagesThread::Bubble& b, const Target& target);

}  // namespace vorn::BubbleCell
