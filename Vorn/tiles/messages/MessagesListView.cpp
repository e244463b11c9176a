#include "Vorn/tiles/messages/MessagesListView.h"

#include <algorithm>
#include <cmath>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/Event.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "VornCore/messages/MessagesDisplay.h"

namespace vorn {

namespace {

Color withAlpha(SRGBColour c, double a) { return Color::rgb(c.r, c.g, c.b, a); }

std::optional<Color> hexColour(const std::string& hex) {
    if (hex.size() != 7 || hex[0] != '#') return std::nullopt;
    auto byte = [&](size_t at) { return std::stoi(hex.substr(at, 2), nullptr, 16) / 255.0; };
    return Color::rgb(byte(1), byte(3), byte(5), 1);
}

}  // namespace

std::vector<MessagesListView::Row> MessagesListView::rows() const {
    std::vector<Row> out;
    if (!tile_) return out;
    const MessagesTile& tile = *tile_;
    auto threadRow = [&](const MessagesProvider::Thread& t) {
        Row r;
        r.thread = t.id;
        r.title = t.name.empty() && t.handle ? *t.handle : t.name;
        r.detail = (t.lastFromMe ? "You: " : "") + t.lastPreview.value_or("");
        r.ts = t.lastTS;
        r.unread = tile.unread(t);
        r.selected = tile.current && *tile.current == t.id;
        r.initials = t.initials();
        r.colour = t.avatarColor.value_or("");
        return r;
    };
    if (tile.query.empty()) {
        for (const auto& t : tile.shown()) out.push_back(threadRow(t));
        return out;
    }
    for (const auto& t : tile.shown())
        if (!MessagesProvider::matchRanges(tile.query, t.name).empty()) out.push_back(threadRow(t));
    if (tile.hits) {
        for (const auto& h : *tile.hits) {
            Row r;
            r.thread = h.thread;
            r.messageID = h.id;
            const auto* t = tile.thread(h.thread);
            r.title = t ? t->name : h.thread;
            r.detail = (h.fromMe ? "You: " : "") + h.snippet;
            r.ts = h.ts;
            r.initials = t ? t->initials() : MessagesProvider::initials(h.thread);
            out.push_back(r);
        }
    }
    return out;
}

void MessagesListView::draw(GraphicsContext& ctx, const CGRect&) {
    const auto& palette = Theme::palette();
    if (veiled) {
        ctx.setFillColor(withAlpha(palette.band, 0.25));
        ctx.fill(Path::roundedRect(bounds(), 8));
        return;
    }
    const double width = bounds().width();
    const double now = MessagesTile::wallSeconds();
    double y = -offset_;
    for (const auto& r : rows()) {
        if (y > bounds().height()) break;
        if (y + rowHeight >= 0) {
            const CGRect row(0, y, width, rowHeight);
            if (r.selected) {
                ctx.setFillColor(withAlpha(Theme::accent(0), 0.22));
                ctx.fill(Path::roundedRect(row.insetBy(2, 2), 8));
            } else if (r.unread) {
                ctx.setFillColor(withAlpha(Theme::accent(3), 0.12));
                ctx.fill(Path::roundedRect(row.insetBy(2, 2), 8));
            }
            const CGRect disc(10, y + 10, 36, 36);
            ctx.setFillColor(hexColour(r.colour).value_or(withAlpha(palette.band, 1)));
            ctx.fill(Path::ellipse(disc));
            TextLayout::Options centred;
            centred.alignment = TextAlignment::center;
            centred.width = disc.width();
            const SRGBColour discInk = Theme::ink(palette.band);
            drawText(ctx, AttributedString(r.initials, TextAttributes(Font::system(13, Font::Weight::semibold), toColor(discInk))),
                     disc, centred);
            TextLayout::Options line;
            line.truncation = TextTruncation::end;
            line.width = width - 120;
            drawText(ctx,
                     AttributedString(r.title, TextAttributes(Font::system(13, r.unread ? Font::Weight::bold : Font::Weight::semibold),
                                                              toColor(palette.text))),
                     CGRect(56, y + 8, width - 120, 20), line);
            line.width = width - 66;
            drawText(ctx, AttributedString(r.detail, TextAttributes(Font::system(12), withAlpha(palette.text, 0.65))),
                     CGRect(56, y + 28, width - 66, 18), line);
            TextLayout::Options ageOpts;
            ageOpts.alignment = TextAlignment::right;
            ageOpts.width = 56;
            if (auto age = MessagesProvider::age(r.ts, now))
                drawText(ctx, AttributedString(*age, TextAttributes(Font::system(11), withAlpha(palette.text, 0.55))),
                         CGRect(width - 64, y + 9, 56, 16), ageOpts);
            if (r.unread) {
                ctx.setFillColor(toColor(Theme::accent(0)));
                ctx.fill(Path::ellipse(CGRect(width - 18, y + 32, 8, 8)));
            }
        }
        y += rowHeight;
    }
}

void MessagesListView::mouseDown(const Event& e) {
    if (!tile_ || veiled) return;
    const CGPoint p = convertFromWindow(e.locationInWindow);
    const auto all = rows();
    const double index = std::floor((p.y + offset_) / rowHeight);
    if (index < 0 || index >= static_cast<double>(all.size())) return;
    const Row& r = all[static_cast<size_t>(index)];
    if (!r.messageID.empty()) tile_->pendingReveal = r.messageID;
    if (onPick) onPick(r.thread);
}

void MessagesListView::scrollWheel(const Event& e) {
    const double content = static_cast<double>(rows().size()) * rowHeight;
    offset_ = std::clamp(offset_ - e.scrollingDeltaY, 0.0, std::max(0.0, content - bounds().height()));
    setNeedsDisplay();
}

}  // namespace vorn
