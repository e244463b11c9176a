/*
 * Computes a message bubble's frames and texts from sizes measured beforehand. layout finds the
 * widest content first, stacks the parts downwards with a running y, and places the bubble and
 * pills last because they depend on the finished size. rowHeight adds up the same heights without
 * building frames, so a gap or height changed in layout has to change there too.
 */
#include "VornCore/messages/BubbleLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorn::BubbleLayout {

namespace {

constexpr double kInset = 16;  // content inset inside the bubble, and the bubble's margin in the row

std::string trimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return "";
    return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

// Trailing slashes go first, so "a/b/" gives "b"; a lone "/" gives an empty string.
std::string lastComponent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

// The picture area is 16:9 and at most 170 high. At width 300 with a picture and a title 17 high:
// 168.75 + 12 + 18 + 24 = 222.75.
double cardHeight(double width, bool image, double titleHeight) {
    return (image ? std::min(width * 9 / 16, 170.0) + 12 : 6) + std::min(std::ceil(titleHeight) + 1, 34.0) + 4 + 13 + 7;
}

// Both branches meet at 168 (200 - 32), so the width does not jump there. A view 400 wide gives
// 280 - 32 = 248; one 600 wide is held at 300.
double cardWidth(double width) {
    const double v = width * 0.7;
    return v >= 200 ? std::min(v - 32, 300.0) : 168;
}

double textWidth(double width) { return std::max(width * 0.7, 200.0) - 32; }

Layout layout(const Input& in) {
    Layout o;
    const double nameW = in.nameWidth ? std::min(std::ceil(*in.nameWidth) + 4, 260.0) : 0;
    const double quoteW = in.quoteWidth ? std::min(std::ceil(*in.quoteWidth) + 16, 300.0) : 0;
    double mediaW = 0;
    for (const auto& m : in.media) mediaW = std::max(mediaW, m.w);
    double buttonsW = 0;
    for (double b : in.buttonWidths) buttonsW += b + 6;
    // The widest part sets the width that the name, quote, body and meta line share. Name, quote
    // and buttons are capped first, so a long one cannot stretch the bubble without limit.
    const double cw = std::max({in.text.w, std::ceil(in.metaWidth) + 4, nameW, quoteW, mediaW, std::min(buttonsW, 420.0),
                                in.card ? in.card->width : 0.0});
    o.contentWidth = cw;
    double y = 9;
    if (in.nameWidth) {
        o.name = {kInset, 7, cw, 15};
        y = 24;
    }
    if (in.quoteWidth) {
        o.quote = {kInset, y, cw, 18};
        // Constant offsets without y: they fall inside the strip when counted from the strip's own
        // corner, not the bubble's.
        o.quoteLabel = {8, 2, cw - 12, 14};
        y += 22;
    }
    for (const auto& m : in.media) {
        o.media.push_back({kInset, y, m.w, m.h});
        y += m.h + 6;
    }
    // Takes back the gap after the last media block when no text follows; rowHeight leaves out the
    // same gap.
    if (!in.media.empty() && in.text.h == 0) y -= 6;
    o.body = {kInset, y, cw, in.text.h};
    y += in.text.h;
    if (in.card) {
        const double h = cardHeight(in.card->width, in.card->image, in.card->titleHeight);
        o.card = {kInset, y + 6, in.card->width, h};
        y += h + 6;
    }
    if (!in.buttonWidths.empty()) {
        double x = kInset;
        for (double b : in.buttonWidths) {
            const double w = std::min(b, cw);
            o.buttons.push_back({x, y + 6, w, 24});
            x += w + 6;
        }
        y += 32;
    }
    o.meta = {kInset, y, cw, 14};
    const double bw = cw + 32, bh = y + 14 + 9;
    // With a name, the bubble starts at 46 to clear the disc, which spans 16 to 40, by 6.
    const double bx = in.outbound ? in.rowWidth - kInset - bw : (in.nameWidth ? 46 : kInset);
    o.bubble = {bx, 0, bw, bh};
    if (in.nameWidth) o.disc = {kInset, 0, 24, 24};
    // Pills under the bubble: mine line up from its right edge in reverse order, theirs from its left.
    const size_t n = in.pillLabelWidths.size();
    o.pills.resize(n);
    double x = in.outbound ? o.bubble.maxX() : o.bubble.x + 6;
    for (size_t k = 0; k < n; ++k) {
        // Mine are placed from the last reaction to the first, yet each frame is stored at its
        // reaction's own index. With the right edge at 500 and labels 10 and 20 wide, pill 1 spans
        // 466 to 500 and pill 0 spans 438 to 462.
        const size_t i = in.outbound ? n - 1 - k : k;
        const double w = in.pillLabelWidths[i] + 14;
        if (in.outbound) {
            o.pills[i] = {x - w, o.bubble.maxY() + 2, w, 20};
            x -= w + 4;
        } else {
            o.pills[i] = {x, o.bubble.maxY() + 2, w, 20};
            x += w + 4;
        }
    }
    return o;
}

// The constant 40 is 9 above the content, 14 for the meta line, 9 below it and 8 between rows. A
// text 20 high gives a bubble of 52 and a row of 60.
double rowHeight(const RowInput& in) {
    double m = 0;
    for (double h : in.mediaHeights) m += h;
    if (!in.mediaHeights.empty()) m += 6 * static_cast<double>(in.mediaHeights.size() - 1);
    const double gap = m > 0 && in.textHeight > 0 ? 6 : 0;
    const double card = in.cardHeight ? *in.cardHeight + 6 : 0;
    return in.textHeight + m + gap + (in.sender ? 15 : 0) + (in.quote ? 22 : 0) + (in.buttons ? 32 : 0) + card +
           (in.reactions ? 24 : 0) + 40;
}

std::string meta(const std::string& shortTime, bool outbound, const std::optional<std::string>& status) {
    if (!outbound) return shortTime;
    using MessagesProvider::Delivery;
    switch (MessagesProvider::delivery(status)) {
        case Delivery::pending: return shortTime + " \u00b7 SENDING\u2026";
        case Delivery::sent: return shortTime + " \u00b7 \u2713";
        case Delivery::delivered: return shortTime + " \u00b7 \u2713\u2713";
        case Delivery::read: return shortTime + " \u00b7 \u2713\u2713 READ";
        case Delivery::failed: break;
    }
    std::string out = shortTime + " \u00b7 FAILED";
    // Cuts seven bytes, the length of "failed:", so "failed: no route" ends in "no route". The
    // size test keeps substr in range and leaves a bare "failed" without a dash.
    if (status && status->size() >= 7) out += " \u2014 " + trimBlanks(std::string_view(*status).substr(7));
    return out;
}

std::string chipTitle(const MessagesProvider::Media& media, bool block) {
    using Kind = MessagesProvider::Media::Kind;
    using Case = MessagesProvider::Media::State::Case;
    const std::string kind(MessagesProvider::rawValue(media.kind));
    // Falls back from the given name to the path's last component, then to the kind, so the chip
    // has a label even for a record with neither.
    const std::string name = media.name && !media.name->empty() ? *media.name
                             : !media.path.empty()              ? lastComponent(media.path)
                                                                : kind;
    switch (media.state.state) {
        case Case::failed:
            return "\u26a0 " + name + (media.state.error.empty() ? "" : " \u2014 " + media.state.error);
        case Case::pending: return "\u23f3 " + name + " \u2014 downloading\u2026";
        case Case::expired: return "\U0001F5C4 " + name + " \u2014 expired here; on the phone";
        case Case::ready: break;
    }
    if (media.kind == Kind::audio) return "\u266a " + name;
    if (media.kind == Kind::file || block) return "\U0001F4CE " + name;
    return "\u23f3 " + kind + " \u2014 fetching\u2026";
}

std::optional<std::string> durationBadge(double seconds) {
    // The range test precedes the cast, which is undefined for NaN or values too large for long
    // long. Fractions are cut off and minutes are not split into hours: 75.9 gives "1:15", 3661
    // gives "61:01".
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 1e15) return std::nullopt;
    const auto whole = static_cast<long long>(seconds);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld:%02lld", whole / 60, whole % 60);
    return std::string(buf);
}

std::string pillLabel(const MessagesProvider::Reaction& reaction) {
    return reaction.count >= 2 ? reaction.emoji + " " + std::to_string(reaction.count) : reaction.emoji;
}

}  // namespace vorn::BubbleLayout
