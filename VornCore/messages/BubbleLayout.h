#pragma once
// Where everything of one message bubble goes, given what was measured: the sender's name, the
// quote strip, media blocks and chips, the text, the link card, the provider's buttons, the meta
// line and the reaction pills under the bubble, for a row of a given width. Also the row height the
// conversation list reserves for it (always the bubble plus 8 plus the reaction row), the card's
// height, and the bubble's texts: the meta line, chip titles and a video's duration badge. Pure.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/messages/MessagesDisplay.h"

namespace vorn::BubbleLayout {

struct Frame {
    double x = 0, y = 0, w = 0, h = 0;
    double maxX() const { return x + w; }
    double maxY() const { return y + h; }
    bool operator==(const Frame&) const = default;
};

struct Size {
    double w = 0, h = 0;
    bool operator==(const Size&) const = default;
};

struct Input {
    double rowWidth = 0;
    bool outbound = false;
    Size text;                          // the body, (0, 0) when empty
    double metaWidth = 0;               // the meta line's text width
    std::optional<double> nameWidth;    // the sender's name text width; none without a sender
    std::optional<double> quoteWidth;   // the quote's text width; none without a quote
    std::vector<Size> media;            // each record's block or chip size
    std::vector<double> buttonWidths;   // each provider button's fitted width
    struct Card {
        double width = 300;
        bool image = false;
        double titleHeight = 0;  // the title measured at width - 16
    };
    std::optional<Card> card;
    std::vector<double> pillLabelWidths;  // each reaction pill's label width, in the message's order
};

// All frames in the bubble's own coordinates (y down) but `bubble`, `disc` and `pills`, which are in
// the row's.
struct Layout {
    double contentWidth = 0;
    Frame bubble, name, disc, quote, quoteLabel, body, card, meta;
    std::vector<Frame> media, buttons, pills;
};

Layout layout(const Input& in);

// The card's height at a width: picture area (when it has one), title of at most 34, site line.
double cardHeight(double width, bool image, double titleHeight);
// The card width of a conversation view `width` wide.
double cardWidth(double width);
// The text width of a conversation view `width` wide (bodies are measured at it).
double textWidth(double width);

// The row the list reserves for a message: t text height (ceil + 1, 0 when empty), m media heights.
struct RowInput {
    double textHeight = 0;
    std::vector<double> mediaHeights;
    bool sender = false, quote = false, buttons = false, reactions = false;
    std::optional<double> cardHeight;  // cardHeight(...) of the card, when there is one
};
double rowHeight(const RowInput& in);

// "7:48 AM", then for mine " · SENDING…", " · ✓", " · ✓✓", " · ✓✓ READ" or " · FAILED — reason".
std::string meta(const std::string& shortTime, bool outbound, const std::optional<std::string>& status);
// The title of an attachment chip.
std::string chipTitle(const MessagesProvider::Media& media, bool block);
// "1:15" for 75 s; none for a duration that is not a finite whole number of seconds in range.
std::optional<std::string> durationBadge(double seconds);
// The pill's label: the emoji, then the count when it is 2 or more.
std::string pillLabel(const MessagesProvider::Reaction& reaction);

}  // namespace vorn::BubbleLayout
