#include "Vorn/tiles/messages/MessagesThread.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/Event.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

namespace {

using Message = MessagesProvider::Message;
using Row = MessagesProvider::ThreadRow;

constexpr double kPadX = 12, kPadY = 8, kSender = 16, kQuote = 22, kMeta = 15, kPills = 24, kGap = 8;

Font bodyFont() { return Font::system(14); }

Color withAlpha(SRGBColour c, double a) { return Color::rgb(c.r, c.g, c.b, a); }

bool outbound(const Message& m) { return m.dir == Message::Direction::outbound; }

std::string bodyText(const Message& m) {
    std::string text = m.text;
    const auto count = std::max<int64_t>(m.mediaCount, static_cast<int64_t>(m.media.size()));
    if (count > 0) {
        std::string note = fmt::format("[{} attachment{}]", count, count == 1 ? "" : "s");
        text = text.empty() ? note : text + "\n" + note;
    }
    return text;
}

std::string timeLabel(double ts) {
    std::time_t t = static_cast<std::time_t>(ts);
    std::tm local{};
    ::localtime_r(&t, &local);
    return fmt::format("{}:{:02}", local.tm_hour, local.tm_min);
}

std::string metaText(const Message& m) {
    std::string meta = timeLabel(m.ts);
    if (outbound(m) && m.status) meta += " \u00b7 " + *m.status;
    return meta;
}

SRGBColour bubbleFill(const Message& m) {
    if (outbound(m)) return Theme::accent(0);
    const auto& p = Theme::palette();
    // Inbound: the band colour over the ground.
    return SRGBColour{(p.band.r + p.ground.r) / 2, (p.band.g + p.ground.g) / 2, (p.band.b + p.ground.b) / 2, 1};
}

}  // namespace

void MessagesThread::relayout() {
    const double width = bounds().width();
    measuredWidth_ = width;
    const double maxBubble = std::max(80.0, std::min(width * 0.72, 520.0));
    placed_.clear();
    double y = 8;
    for (const auto& row : items) {
        Placed p;
        p.y = y;
        if (row.kind != Row::Kind::message) {
            p.height = 26;
        } else {
            const Message& m = row.message;
            TextLayout::Options o;
            o.width = maxBubble - 2 * kPadX;
            o.wraps = true;
            const std::string body = bodyText(m);
            CGSize text = body.empty() ? CGSize{0, 0} : TextLayout(AttributedString(body, TextAttributes(bodyFont())), o).size();
            p.textHeight = text.height;
            const bool sender = !outbound(m) && m.sender && !m.sender->name.empty();
            const double meta = TextLayout(AttributedString(metaText(m), TextAttributes(Font::system(10)))).size().width;
            double w = std::max({text.width, meta, m.replyTo ? 120.0 : 0.0}) + 2 * kPadX;
            w = std::min(std::max(w, 64.0), maxBubble);
            const double h = kPadY + (sender ? kSender : 0) + (m.replyTo ? kQuote : 0) + text.height + kMeta + kPadY / 2;
            const double x = outbound(m) ? width - w - 10 : 10;
            p.bubble = CGRect(x, y, w, h);
            if (m.replyTo) p.quote = CGRect(x + 6, y + kPadY + (sender ? kSender : 0), w - 12, kQuote - 4);
            p.height = h + kGap + (m.reactions.empty() ? 0 : kPills);
        }
        y += p.height;
        placed_.push_back(p);
    }
    content_ = y + 4;
    offset_ = std::clamp(offset_, 0.0, std::max(0.0, content_ - bounds().height()));
    setNeedsDisplay();
}

void MessagesThread::scrollToLatest() {
    offset_ = std::max(0.0, content_ - bounds().height());
    setNeedsDisplay();
}

bool MessagesThread::atBottom() const { return offset_ + bounds().height() >= content_ - 60; }

bool MessagesThread::reveal(const std::string& messageID) {
    for (size_t i = 0; i < items.size() && i < placed_.size(); ++i) {
        if (items[i].kind != Row::Kind::message || items[i].message.id != messageID) continue;
        offset_ = std::clamp(placed_[i].y - bounds().height() / 3, 0.0, std::max(0.0, content_ - bounds().height()));
        setNeedsDisplay();
        return true;
    }
    return false;
}

void MessagesThread::draw(GraphicsContext& ctx, const CGRect&) {
    const auto& palette = Theme::palette();
    if (veiled) {
        ctx.setFillColor(withAlpha(palette.band, 0.25));
        ctx.fill(Path::roundedRect(bounds(), 10));
        return;
    }
    ctx.saveGState();
    ctx.clipToRect(bounds());
    ctx.translateBy(0, -offset_);
    const double width = bounds().width();
    for (size_t i = 0; i < items.size() && i < placed_.size(); ++i) {
        const Placed& p = placed_[i];
        if (p.y + p.height < offset_ || p.y > offset_ + bounds().height()) continue;
        const Row& row = items[i];
        TextLayout::Options centred;
        centred.alignment = TextAlignment::center;
        centred.width = width;
        if (row.kind == Row::Kind::day) {
            drawText(ctx, AttributedString(row.day, TextAttributes(Theme::display(12), withAlpha(palette.text, 0.6))),
                     CGRect(0, p.y, width, p.height), centred);
            continue;
        }
        if (row.kind == Row::Kind::newDivider) {
            ctx.setFillColor(toColor(Theme::accent(0)));
            ctx.fill(CGRect(10, p.y + p.height / 2, width - 20, 1));
            drawText(ctx, AttributedString(" NEW ", TextAttributes(Theme::display(12), toColor(Theme::accent(0)))),
                     CGRect(0, p.y, width, p.height), centred);
            continue;
        }
        const Message& m = row.message;
        const SRGBColour fill = bubbleFill(m);
        const Color ink = toColor(Theme::ink(fill));
        ctx.setFillColor(toColor(fill));
        ctx.fill(Path::roundedRect(p.bubble, 14));
        double y = p.bubble.origin.y + kPadY;
        const double x = p.bubble.origin.x + kPadX;
        const double w = p.bubble.size.width - 2 * kPadX;
        TextLayout::Options line;
        line.truncation = TextTruncation::end;
        line.width = w;
        if (!outbound(m) && m.sender && !m.sender->name.empty()) {
            drawText(ctx, AttributedString(m.sender->name, TextAttributes(Font::system(11, Font::Weight::semibold), ink)),
                     CGRect(x, y, w, kSender - 2), line);
            y += kSender;
        }
        if (m.replyTo) {
            ctx.setFillColor(withAlpha(Theme::ink(fill), 0.15));
            ctx.fill(Path::roundedRect(p.quote, 5));
            std::string snippet = m.replyTo->snippet.value_or("a message");
            std::replace(snippet.begin(), snippet.end(), '\n', ' ');
            drawText(ctx, AttributedString("\u21a9 " + snippet, TextAttributes(Font::system(11), ink)),
                     p.quote.insetBy(6, 0), line);
            y += kQuote;
        }
        TextLayout::Options body;
        body.width = w;
        body.wraps = true;
        const std::string text = bodyText(m);
        if (!text.empty()) {
            drawText(ctx, AttributedString(text, TextAttributes(bodyFont(), ink)), CGRect(x, y, w, p.textHeight), body);
            y += p.textHeight;
        }
        TextLayout::Options meta;
        meta.alignment = TextAlignment::right;
        meta.width = w;
        const bool failed = m.status && m.status->rfind("failed", 0) == 0;
        drawText(ctx, AttributedString(metaText(m), TextAttributes(Font::system(10), failed ? toColor(palette.alert) : ink)),
                 CGRect(x, y, w, kMeta - 2), meta);
        double px = outbound(m) ? p.bubble.maxX() : p.bubble.origin.x;
        for (const auto& r : m.reactions) {
            std::string label = r.emoji + (r.count > 1 ? " " + std::to_string(r.count) : "");
            const double pw = TextLayout(AttributedString(label, TextAttributes(Font::system(12)))).size().width + 14;
            if (outbound(m)) px -= pw;
            const CGRect pill(px, p.bubble.maxY() + 2, pw, 20);
            ctx.setFillColor(withAlpha(r.mine ? Theme::accent(0) : palette.band, 0.6));
            ctx.fill(Path::roundedRect(pill, 10));
            TextLayout::Options o;
            o.alignment = TextAlignment::center;
            o.width = pw;
            drawText(ctx, AttributedString(label, TextAttributes(Font::system(12), toColor(palette.text))), pill, o);
            if (outbound(m)) px -= 4;
            else px += pw + 4;
        }
    }
    ctx.restoreGState();
}

void MessagesThread::mouseDown(const Event& e) {
    if (veiled) return;
    CGPoint p = convertFromWindow(e.locationInWindow);
    p.y += offset_;
    for (size_t i = 0; i < items.size() && i < placed_.size(); ++i) {
        if (items[i].kind != Row::Kind::message) continue;
        const Message& m = items[i].message;
        if (m.replyTo && placed_[i].quote.contains(p)) {
            if (onQuoteTap) onQuoteTap(m.replyTo->id);
            return;
        }
        if (placed_[i].bubble.contains(p) && e.clickCount >= 2 && onReply && m.id.rfind("pending-", 0) != 0) {
            onReply(m);
            return;
        }
    }
}

void MessagesThread::scrollWheel(const Event& e) {
    offset_ = std::clamp(offset_ - e.scrollingDeltaY, 0.0, std::max(0.0, content_ - bounds().height()));
    setNeedsDisplay();
}

}  // namespace vorn
