#include "Vorn/tiles/messages/MessagesListView.h"

#include <algorithm>
#include <cmath>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/RichText.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/graphics/TimingFunction.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Window.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tiles/messages/AvatarDisc.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "VornCore/messages/ConversationRows.h"
#include "VornCore/messages/MessagesDisplay.h"

namespace vorn {

namespace {

Color withAlpha(SRGBColour c, double a) { return Color::rgb(c.r, c.g, c.b, a); }

std::string ageText(double ts, double now) {
    if (auto a = MessagesProvider::age(ts, now)) return *a;
    return MessagesProvider::shortTime(ts, now, MessagesProvider::Calendar{});
}

}  // namespace

std::vector<MessagesListView::Row> MessagesListView::rows() const {
    std::vector<Row> out;
    if (!tile_) return out;
    const MessagesTile& tile = *tile_;
    const bool picked = tile.sourceFilter && !tile.tabs.empty();
    auto threadRow = [&](const MessagesProvider::Thread& t) {
        Row r;
        r.thread = t.id;
        r.title = t.name;
        r.preview = ConversationRows::previewPrefix(t, picked) + t.lastPreview.value_or("");
        r.ts = t.lastTS;
        r.unread = tile.unread(t);
        r.initials = t.initials();
        r.colour = t.avatarColor;
        r.avatarPath = t.avatarPath;
        r.avatarID = t.avatarID;
        return r;
    };
    if (!tile.results) {
        for (const auto& t : tile.shown()) out.push_back(threadRow(t));
        return out;
    }
    for (const auto& row : *tile.results) {
        if (row.kind == ConversationRows::ListRow::Kind::thread) {
            if (row.index < tile.threads.size()) out.push_back(threadRow(tile.threads[row.index]));
            continue;
        }
        if (!tile.hits || row.index >= tile.hits->size()) continue;
        const auto& h = (*tile.hits)[row.index];
        Row r;
        r.hit = true;
        r.thread = h.thread;
        r.messageID = h.id;
        const auto* t = tile.thread(h.thread);
        r.title = (h.fromMe ? "You \u2192 " : "") + (t ? t->name : std::string("Conversation"));
        r.preview = h.snippet;
        r.ts = h.ts;
        r.initials = t ? t->initials() : "#";
        if (t) {
            r.colour = t->avatarColor;
            r.avatarPath = t->avatarPath;
            r.avatarID = t->avatarID;
        }
        out.push_back(std::move(r));
    }
    return out;
}

int MessagesListView::numberOfRows() const {
    if (!tile_) return 0;
    return static_cast<int>(tile_->results ? tile_->results->size() : tile_->shown().size());
}

void MessagesListView::selectRow(int row) {
    selected_ = row >= 0 && row < numberOfRows() ? row : -1;
    setNeedsDisplay();
}

void MessagesListView::scrollRowToVisible(int row) {
    if (row < 0) return;
    const double top = row * rowHeight, height = bounds().height();
    if (top < offset_) offset_ = top;
    else if (top + rowHeight > offset_ + height) offset_ = top + rowHeight - height;
    offset_ = std::max(0.0, offset_);
    setNeedsDisplay();
}

void MessagesListView::drawThreadRow(GraphicsContext& ctx, const Row& r, double y, double W, double now) {
    const auto& palette = Theme::palette();
    const std::string age = ageText(r.ts, now);
    const Font ageFont = Font::system(11);
    const double a = std::ceil(TextLayout(AttributedString(age, TextAttributes(ageFont, Color::black()))).size().width) + 4;
    const double d = 10 + 36 + 8;
    const CGRect name(d, y + 8, std::max(W - d - a - 6, 30.0), 20);
    const Font nameFont = Font::system(14, Font::Weight::bold);
    if (r.unread) {
        // The highlight reaches 6 points past the name's text on either side.
        const double textW = std::ceil(TextLayout(AttributedString(r.title, TextAttributes(nameFont, Color::black()))).size().width);
        const CGRect pulse(name.minX() - 6, name.minY() - 1, std::min(name.width(), textW) + 12, name.height() + 2);
        ctx.setFillColor(
            withAlpha(Theme::accent(3), unreadPulseOpacity(RunLoop::main().now(), MotionPreference::reduceMotion())));
        ctx.fill(Path::roundedRect(pulse, pulse.height() / 2));
    }
    AvatarDisc{r.initials, r.colour, r.avatarPath, r.avatarID}.draw(ctx, CGRect(10, y + 10, 36, 36));
    if (r.unread) {
        ctx.setFillColor(toColor(Theme::accent(0)));
        ctx.fill(Path::roundedRect(CGRect(1, y + 25, 7, 7), 4));
    }
    TextLayout::Options tail;
    tail.truncation = TextTruncation::end;
    tail.width = name.width();
    drawText(ctx, AttributedString(r.title, TextAttributes(nameFont, toColor(palette.text))), name, tail);
    TextLayout::Options right;
    right.alignment = TextAlignment::right;
    right.width = a;
    drawText(ctx, AttributedString(age, TextAttributes(ageFont, withAlpha(palette.text, 0.5))), CGRect(W - a, y + 10, a, 16),
             right);
    tail.width = std::max(0.0, W - d - 2);
    drawText(ctx, AttributedString(r.preview, TextAttributes(Font::system(12), withAlpha(palette.text, 0.6))),
             CGRect(d, y + 30, *tail.width, 18), tail);
}

void MessagesListView::drawHitRow(GraphicsContext& ctx, const Row& r, double y, double W, double now) {
    const auto& palette = Theme::palette();
    AvatarDisc{r.initials, r.colour, r.avatarPath, r.avatarID}.draw(ctx, CGRect(14, y + 10, 36, 36));
    TextLayout::Options tail;
    tail.truncation = TextTruncation::end;
    tail.width = std::max(0.0, W - 60 - 92);
    drawText(ctx, AttributedString(r.title, TextAttributes(Font::system(13, Font::Weight::bold), toColor(palette.text))),
             CGRect(60, y + 8, *tail.width, 20), tail);
    TextLayout::Options right;
    right.alignment = TextAlignment::right;
    right.width = 86;
    drawText(ctx, AttributedString(ageText(r.ts, now), TextAttributes(Font::system(11), withAlpha(palette.text, 0.5))),
             CGRect(W - 92, y + 10, 86, 16), right);
    // The snippet's first line, every match of the query's words marked; what does not fit is cut.
    std::string snippet = r.preview;
    std::replace(snippet.begin(), snippet.end(), '\n', ' ');
    RichParagraph paragraph;
    auto piece = [&](size_t from, size_t to, bool mark) {
        if (to <= from) return;
        RichRun run;
        run.text = snippet.substr(from, to - from);
        run.font = Font::system(12, mark ? Font::Weight::bold : Font::Weight::regular);
        run.color = mark ? toColor(palette.text) : withAlpha(palette.text, 0.7);
        if (mark) run.background = withAlpha(Theme::accent(0), 0.3);
        paragraph.runs.push_back(std::move(run));
    };
    size_t at = 0;
    if (tile_)
        for (const auto& m : ConversationRows::highlightRanges(tile_->query, snippet)) {
            piece(at, m.location, false);
            piece(m.location, m.location + m.length, true);
            at = m.location + m.length;
        }
    piece(at, snippet.size(), false);
    const CGRect box(60, y + 30, std::max(0.0, W - 60 - 8), 18);
    RichTextLayout layout({paragraph}, 1e5);
    ctx.saveGState();
    ctx.clipToRect(box);
    layout.draw(ctx.cairo(), CGPoint(box.minX(), box.minY() + std::max(0.0, (box.height() - layout.height()) / 2)), 0, 18);
    ctx.restoreGState();
}

void MessagesListView::draw(GraphicsContext& ctx, const CGRect&) {
    const auto& palette = Theme::palette();
    const double W = bounds().width() - 8;
    const double now = MessagesTile::wallSeconds();
    const auto all = rows();
    double y = -offset_;
    bool pulsing = false;
    for (size_t i = 0; i < all.size(); ++i, y += rowHeight) {
        if (y > bounds().height()) break;
        if (y + rowHeight < 0) continue;
        pulsing = pulsing || (all[i].unread && !all[i].hit);
        if (static_cast<int>(i) == selected_) {
            ctx.setFillColor(withAlpha(Theme::accent(0), 0.22));
            ctx.fill(Path::roundedRect(CGRect(0, y, bounds().width(), rowHeight).insetBy(2, 2), 8));
        }
        if (all[i].hit) drawHitRow(ctx, all[i], y, W, now);
        else drawThreadRow(ctx, all[i], y, W, now);
    }
    // The pulse goes on only while an unread name shows in a window on screen.
    if (pulsing && !pulseFrame_ && !MotionPreference::reduceMotion() && window() && window()->isVisible()) {
        std::weak_ptr<View> weak = weak_from_this();
        pulseFrame_ = RunLoop::main().after(1.0 / 15, [this, weak] {
            if (!weak.lock()) return;
            pulseFrame_ = 0;
            setNeedsDisplay();
        });
    }
}

MessagesListView::~MessagesListView() {
    if (pulseFrame_) RunLoop::main().cancel(pulseFrame_);
}

double MessagesListView::unreadPulseOpacity(double seconds, bool reduceMotion) {
    if (reduceMotion) return 0.28;
    static const TimingFunction ease = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
    const double phase = std::fmod(std::max(seconds, 0.0), 2.2);
    const double x = phase < 1.1 ? phase / 1.1 : (2.2 - phase) / 1.1;
    return 0.14 + 0.28 * ease.evaluate(x);
}

void MessagesListView::mouseDown(const Event& e) {
    if (!tile_) return;
    const CGPoint p = convertFromWindow(e.locationInWindow);
    const double index = std::floor((p.y + offset_) / rowHeight);
    if (index < 0 || index >= numberOfRows()) return;
    selectRow(static_cast<int>(index));
    if (onPick) onPick(static_cast<int>(index));
}

void MessagesListView::scrollWheel(const Event& e) {
    const double content = numberOfRows() * rowHeight;
    offset_ = std::clamp(offset_ - e.scrollingDeltaY, 0.0, std::max(0.0, content - bounds().height()));
    setNeedsDisplay();
}

}  // namespace vorn
