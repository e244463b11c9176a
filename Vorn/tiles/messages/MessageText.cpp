/*
 * Turns inline Markdown into styled paragraphs and a list of link spans. Parsed runs first become
 * pieces, then bare addresses found in the joined text split those pieces, and finally the pieces
 * are cut at line breaks into paragraph runs. The first two steps count bytes and the last counts
 * UTF-16 units, so their offsets must not be mixed. The cassette restyling changes fonts only,
 * which leaves the link spans valid.
 */
#include "Vorn/tiles/messages/MessageText.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "VornCore/messages/MessageMarkup.h"

namespace vorn::MessageText {

namespace {

// A stretch of text with one style and at most one link. It may contain line breaks, which are
// dealt with only when paragraphs are made.
struct Piece {
    std::string text;
    Font font;
    bool italic = false, strike = false;
    Color colour;
    std::optional<std::string> link;
};

// Counts lead bytes only, and counts a four-byte character as two units because it needs a
// surrogate pair. An "é" followed by an emoji is 2 + 4 bytes but 1 + 2 units. The text has to be
// valid UTF-8.
std::int32_t utf16Length(std::string_view s) {
    std::int32_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) == 0x80) continue;
        n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

// Links the bytes [from, to) of the whole text, piece by piece, each keeping its own style.
std::vector<Piece> linkRange(const std::vector<Piece>& pieces, std::size_t from, std::size_t to, const std::string& url) {
    std::vector<Piece> out;
    std::size_t offset = 0;
    for (const Piece& p : pieces) {
        const std::size_t end = offset + p.text.size();
        // Clamping gives the overlap with this piece, or equal ends when there is none. For a
        // piece over bytes 10 to 20 and a range of 15 to 30, a is 15 and b is 20: five bytes stay
        // before, five are linked, and the empty rest is dropped.
        const std::size_t a = std::clamp(from, offset, end), b = std::clamp(to, offset, end);
        if (a >= b) {
            out.push_back(p);
        } else {
            Piece before = p, inside = p, after = p;
            before.text = p.text.substr(0, a - offset);
            inside.text = p.text.substr(a - offset, b - a);
            inside.link = url;
            after.text = p.text.substr(b - offset);
            for (Piece* q : {&before, &inside, &after})
                if (!q->text.empty()) out.push_back(std::move(*q));
        }
        offset = end;
    }
    return out;
}

}  // namespace

// The end is exclusive: a link at 5 with length 3 covers 5, 6 and 7. The pointer refers into the
// list and lasts only as long as that list is unchanged.
const Styled::Link* Styled::linkAt(std::int32_t offset) const {
    for (const Link& l : links)
        if (offset >= l.start && offset < l.start + l.length) return &l;
    return nullptr;
}

Styled attributed(const std::string& text, const Color& colour, double size, const std::optional<Color>& linkColour) {
    std::vector<Piece> pieces;
    for (const auto& run : MessageMarkup::parseInline(text)) {
        const Font::Weight weight = run.strong ? Font::Weight::bold : Font::Weight::regular;
        Piece p{run.text, run.code ? Font::monospacedSystem(size - 1, weight) : Font::system(size, weight), run.emphasis,
                run.strike, colour, std::nullopt};
        // A link with an unsafe scheme keeps its label and style but is not clickable.
        if (run.link && MessageMarkup::isSafeScheme(*run.link)) p.link = *run.link;
        // Worked out before the piece is moved into the list, since it reads the piece's link.
        const auto note = p.link ? MessageMarkup::hostNote(run.text, *run.link) : std::nullopt;
        pieces.push_back(std::move(p));
        if (note)
            pieces.push_back(Piece{" \u2197" + *note, Font::system(size - 3), false, false, colour.withAlpha(colour.alpha * 0.6),
                                   std::nullopt});
    }
    // Splitting pieces never changes the joined text, so the byte positions found in it stay right
    // while the list is being replaced.
    std::string whole;
    for (const Piece& p : pieces) whole += p.text;
    // Bare addresses become links too, unless a link already starts where they do.
    for (const auto& found : MessageMarkup::detectLinks(whole)) {
        if (!MessageMarkup::isSafeScheme(found.url)) continue;
        // Walks to the piece holding the address's first byte; that piece alone decides whether a
        // link is already there.
        std::size_t offset = 0;
        bool taken = false;
        for (const Piece& p : pieces) {
            if (found.location >= offset && found.location < offset + p.text.size()) {
                taken = p.link.has_value();
                break;
            }
            offset += p.text.size();
        }
        if (!taken) pieces = linkRange(pieces, found.location, found.location + found.length, found.url);
    }

    Styled out;
    out.plain = whole;
    // There is a paragraph from the start, so text can be added to the last one without a check.
    // Pieces continue it until a line break opens another.
    out.paragraphs.emplace_back();
    std::int32_t at = 0;
    for (const Piece& p : pieces) {
        const std::int32_t start = at;
        std::size_t from = 0;
        while (from <= p.text.size()) {
            const std::size_t nl = p.text.find('\n', from);
            const std::string part = p.text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
            // An empty part adds no run, but its paragraph stays: "a\n\nb" gives three paragraphs,
            // the middle one blank.
            if (!part.empty()) {
                RichRun run;
                run.text = part;
                run.font = p.font;
                run.italic = p.italic;
                // Without a link colour the text keeps its own colour and no underline, yet its
                // span is still recorded below.
                run.color = p.link && linkColour ? *linkColour : p.colour;
                if (p.link && linkColour) run.underline = *linkColour;
                run.strikethrough = p.strike;
                out.paragraphs.back().runs.push_back(std::move(run));
            }
            at += utf16Length(part);
            if (nl == std::string::npos) break;
            out.paragraphs.emplace_back();
            // The break is in no run but counts as one unit, as the layout's offsets expect.
            at += 1;
            from = nl + 1;
        }
        if (p.link && at > start) {
            // A label with mixed styles arrives as several pieces. Touching spans with the same
            // address are joined, so 0 to 4 and 4 to 9 become one link of length 9.
            if (!out.links.empty() && out.links.back().url == *p.link && out.links.back().start + out.links.back().length == start)
                out.links.back().length += at - start;
            else
                out.links.push_back({start, at - start, *p.link});
        }
    }
    // Empty text gives no paragraphs at all, rather than the single blank one made above.
    if (whole.empty()) out.paragraphs.clear();
    return out;
}

// Sizes are rounded to whole points: 15 * 0.92 = 13.8 becomes 14. Code runs are already monospaced
// and keep their font, and bold or heavier text becomes semibold.
Styled crt(Styled text) {
    for (auto& paragraph : text.paragraphs)
        for (auto& run : paragraph.runs)
            if (!run.font.isMonospaced())
                run.font = Font::monospacedSystem(std::round(run.font.pointSize() * 0.92),
                                                  run.font.weight() >= Font::Weight::bold ? Font::Weight::semibold
                                                                                          : Font::Weight::regular);
    return text;
}

}  // namespace vorn::MessageText
