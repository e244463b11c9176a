/*
 * Turns the tile's state into rows and paints them. reloadData() stores the result of rows() in
 * shownRows_, and the table is then answered from that snapshot, so count and content agree until
 * the next reload. Each row view holds a copy of its row and calls back into drawRow(), which
 * picks the conversation or the hit painter. Painting an unread conversation also asks pulse() for
 * one more frame, and that frame's redraw asks again, which keeps the animation going.
 */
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

// The relative age is preferred; where age() gives none, the short time stands in.
std::string ageText(double ts, double now) {
    if (auto a = MessagesProvider::age(ts, now)) return *a;
    return MessagesProvider::shortTime(ts, now, MessagesProvider::Calendar{});
}

// One conversation or hit row of the list: draws its row of the list, the selection highlight
// under it while selected.
class ListRowView : public View {
public:
    static constexpr const char* id = "row";
    explicit ListRowView(MessagesListView& list) : list_(&list) { identifier = id; }
    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect&) override {
        // The top is 0 because the row view draws in its own coordinates; the index lets drawRow()
        // compare the row with the table's selection.
        if (list_) list_->drawRow(ctx, row, index, 0, bounds().width());
    }
    MessagesListView::Row row;
    int index = -1;

private:
    MessagesListView* list_;
};

}  // namespace

MessagesListView::MessagesListView(MessagesTile& tile) : tile_(&tile), table_(std::make_shared<TableView>()) {
    table_->rowHeight = rowHeight;
    table_->dataSource = this;
    // Row views draw the selection themselves, as a rounded highlight.
    table_->selectionColor.reset();
    // A click that hit no row, or one after detach(), goes no further.
    table_->action = [this] {
        const int row = table_->clickedRow();
        if (tile_ && row >= 0 && onPick) onPick(row);
    };
    // The highlight is part of each row's own drawing, so both the row that lost the selection and
    // the one that gained it have to be painted again.
    table_->selectionDidChange = [this] {
        for (const auto& cell : table_->subviews()) cell->setNeedsDisplay();
    };
    setDocumentView(table_);
}

// Without search results the rows follow tile.shown() in its order. With results, each entry is
// only an index into the tile's threads or hits and is resolved here; an index past the end of its
// list is skipped instead of read.
std::vector<MessagesListView::Row> MessagesListView::rows() const {
    std::vector<Row> out;
    if (!tile_) return out;
    const MessagesTile& tile = *tile_;
    const bool picked = tile.sources.picked() && !tile.sources.tabs().empty();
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
        // A hit may belong to a conversation the tile does not know. It then reads "Conversation",
        // with "You" and the arrow in front if sent by the user, gets "#" as initials and has no
        // avatar data.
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

// Counts what the tile holds now, not the snapshot; selectRow() compares the two to notice that
// the table is behind.
int MessagesListView::numberOfRows() const {
    if (!tile_) return 0;
    return static_cast<int>(tile_->results ? tile_->results->size() : tile_->shown().size());
}

void MessagesListView::reloadData() {
    // The snapshot has to be renewed first, because the table takes its count and its views from
    // shownRows_.
    shownRows_ = rows();
    table_->reloadData();
}

int MessagesListView::numberOfRows(TableView&) { return static_cast<int>(shownRows_.size()); }

std::shared_ptr<View> MessagesListView::viewFor(TableView& table, int row) {
    // A reused view still carries its former row, so row and index are both replaced and a redraw
    // is asked for. A new view is made only when the table has none to offer.
    auto cell = std::dynamic_pointer_cast<ListRowView>(table.makeView(ListRowView::id));
    if (!cell) cell = std::make_shared<ListRowView>(*this);
    cell->row = shownRows_[static_cast<size_t>(row)];
    cell->index = row;
    cell->setNeedsDisplay();
    return cell;
}

void MessagesListView::selectRow(int row) {
    // The tile's state may have moved on since the last reload: the rows are asked again first.
    if (row >= table_->numberOfRows() || numberOfRows() != table_->numberOfRows()) reloadData();
    // A negative row, or one still past the end after the reload, clears the selection.
    table_->selectRow(row >= 0 && row < table_->numberOfRows() ? row : -1);
}

void MessagesListView::scrollRowToVisible(int row) { table_->scrollRowToVisible(row); }

void MessagesListView::resizeSubviews(CGSize) {
    // The one column is as wide as the list.
    table_->setFrameSize(CGSize{bounds().width(), table_->frame().height()});
}

void MessagesListView::drawRow(GraphicsContext& ctx, const Row& r, int index, double y, double W) {
    if (index == table_->selectedRow()) {
        ctx.setFillColor(withAlpha(Theme::accent(0), 0.22));
        ctx.fill(Path::roundedRect(CGRect(0, y, W, rowHeight).insetBy(2, 2), 8));
    }
    const double now = MessagesTile::wallSeconds();
    // The content gets 8 points less than the row's width, which keeps the age text clear of the
    // right edge, while the selection highlight above uses the full width less its inset.
    if (r.hit) drawHitRow(ctx, r, y, W - 8, now);
    else drawThreadRow(ctx, r, y, W - 8, now);
    if (r.unread && !r.hit) pulse();
}

// Schedules at most one frame: a non-zero pulseFrame_ means one is pending, so several unread rows
// painted in the same pass share it.
void MessagesListView::pulse() {
    // The pulse goes on only while an unread name shows in a window on screen.
    if (pulseFrame_ || MotionPreference::reduceMotion() || !window() || !window()->isVisible()) return;
    std::weak_ptr<View> weak = weak_from_this();
    pulseFrame_ = RunLoop::main().after(1.0 / 15, [this, weak] {
        // The timer captures a raw `this`, so the weak pointer must show that the view still lives
        // before a member is touched.
        if (!weak.lock()) return;
        // Cleared before the rows are marked; left set, it would make the next pulse() return
        // early and the animation would stop after one frame.
        pulseFrame_ = 0;
        for (const auto& cell : table_->subviews())
            if (auto* row = dynamic_cast<ListRowView*>(cell.get()); row && row->row.unread) row->setNeedsDisplay();
    });
}

void MessagesListView::drawThreadRow(GraphicsContext& ctx, const Row& r, double y, double W, double now) {
    const auto& palette = Theme::palette();
    const std::string age = ageText(r.ts, now);
    const Font ageFont = Font::system(11);
    // The age is measured first because the name gets the width that remains.
    const double a = std::ceil(TextLayout(AttributedString(age, TextAttributes(ageFont, Color::black()))).size().width) + 4;
    // Text starts at 54: a 10 point margin, the 36 point avatar and a gap of 8.
    const double d = 10 + 36 + 8;
    // With W 300 and an age 30 wide, the name gets 300 - 54 - 30 - 6 = 210 points. The floor of 30
    // keeps the width positive in a very narrow list.
    const CGRect name(d, y + 8, std::max(W - d - a - 6, 30.0), 20);
    const Font nameFont = Font::system(14, Font::Weight::bold);
    if (r.unread) {
        // The highlight reaches 6 points past the name's text on either side.
        const double textW = std::ceil(TextLayout(AttributedString(r.title, TextAttributes(nameFont, Color::black()))).size().width);
        // Follows the text but never outgrows the name's box by more than the margins: in a box of
        // 210, a text of 80 gives a highlight of 92 and a text of 400 gives 222. It is filled
        // before the name is drawn, so it lies behind it.
        const CGRect pulse(name.minX() - 6, name.minY() - 1, std::min(name.width(), textW) + 12, name.height() + 2);
        ctx.setFillColor(
            withAlpha(Theme::accent(3), unreadPulseOpacity(RunLoop::main().now(), MotionPreference::reduceMotion())));
        ctx.fill(Path::roundedRect(pulse, pulse.height() / 2));
    }
    AvatarDisc{r.initials, r.colour, r.avatarPath, r.avatarID}.draw(ctx, CGRect(10, y + 10, 36, 36));
    if (r.unread) {
        ctx.setFillColor(toColor(Theme::accent(0)));
        // The dot spans 1 to 8 across, so it ends before the avatar, which starts at 10.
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
    // The preview sits below the age, so it may run almost to the right edge instead of stopping
    // where the name does.
    tail.width = std::max(0.0, W - d - 2);
    drawText(ctx, AttributedString(r.preview, TextAttributes(Font::system(12), withAlpha(palette.text, 0.6))),
             CGRect(d, y + 30, *tail.width, 18), tail);
}

void MessagesListView::drawHitRow(GraphicsContext& ctx, const Row& r, double y, double W, double now) {
    const auto& palette = Theme::palette();
    AvatarDisc{r.initials, r.colour, r.avatarPath, r.avatarID}.draw(ctx, CGRect(14, y + 10, 36, 36));
    TextLayout::Options tail;
    tail.truncation = TextTruncation::end;
    // Text starts at 60 and the age column at W - 92, so with W 300 the title has 148 points; a
    // narrower list stops at 0 instead of going negative.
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
        // Empty stretches add no run, as when a match opens the snippet or two matches touch.
        if (to <= from) return;
        RichRun run;
        run.text = snippet.substr(from, to - from);
        run.font = Font::system(12, mark ? Font::Weight::bold : Font::Weight::regular);
        run.color = mark ? toColor(palette.text) : withAlpha(palette.text, 0.7);
        if (mark) run.background = withAlpha(Theme::accent(0), 0.3);
        paragraph.runs.push_back(std::move(run));
    };
    // `at` is the end of what has been added so far. For "see you at noon" with "you" matched at
    // 4, length 3, the pieces are 0 to 4 plain, 4 to 7 marked and 7 to 15 plain. This relies on
    // the ranges coming in ascending order without overlap.
    size_t at = 0;
    if (tile_)
        for (const auto& m : ConversationRows::highlightRanges(tile_->query, snippet)) {
            piece(at, m.location, false);
            piece(m.location, m.location + m.length, true);
            at = m.location + m.length;
        }
    piece(at, snippet.size(), false);
    const CGRect box(60, y + 30, std::max(0.0, W - 60 - 8), 18);
    // The huge width keeps the snippet on a single line; the clip below then cuts it at the box.
    RichTextLayout layout({paragraph}, 1e5);
    ctx.saveGState();
    ctx.clipToRect(box);
    // Centres the line in the 18 point box; a taller line starts at the top instead of above it.
    layout.draw(ctx.cairo(), CGPoint(box.minX(), box.minY() + std::max(0.0, (box.height() - layout.height()) / 2)), 0, 18);
    ctx.restoreGState();
}

MessagesListView::~MessagesListView() {
    // A pending frame would otherwise stay queued in the run loop after the view has gone.
    if (pulseFrame_) RunLoop::main().cancel(pulseFrame_);
}

double MessagesListView::unreadPulseOpacity(double seconds, bool reduceMotion) {
    if (reduceMotion) return 0.28;
    static const TimingFunction ease = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
    // Negative times count as 0, since fmod would keep their sign and push the phase out of its
    // range of 0 up to 2.2.
    const double phase = std::fmod(std::max(seconds, 0.0), 2.2);
    // A triangle that climbs to 1 at 1.1 s and falls back: 0.55 s and 1.65 s both give 0.5. The
    // curve is symmetric, so both come out at 0.14 + 0.28 * 0.5 = 0.28, the same value as the
    // steady one.
    const double x = phase < 1.1 ? phase / 1.1 : (2.2 - phase) / 1.1;
    return 0.14 + 0.28 * ease.evaluate(x);
}

}  // namespace vorn
