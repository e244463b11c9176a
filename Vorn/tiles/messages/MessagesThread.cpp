/*
 * Shows one conversation as a table of bubbles and dividers. relayout() turns the rows in items
 * into placed_, which holds each row's position, height and prepared bubble; the table, drawing,
 * clicks, menus and cursor areas all read from there. Heights are cached under a key made from the
 * message's content and dropped when the width changes. Arriving link cards and media lead back to
 * relayout() after a short delay, while a decoded thumbnail only reloads its row. Indexes into
 * items and placed_ must match, so a change of items needs a new layout.
 */
#include "Vorn/tiles/messages/MessagesThread.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Animation.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/FileBrowser.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/SystemBeep.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tiles/messages/AvatarDisc.h"
#include "Vorn/tiles/messages/BubbleCell.h"
#include "Vorn/tiles/messages/LinkPreview.h"
#include "Vorn/tiles/messages/MessagesMedia.h"
#include "Vorn/tiles/messages/MessagesMediaViewer.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "VornCore/messages/ConversationRows.h"
#include "VornCore/messages/MessageMarkup.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/theme/Contrast.h"

namespace vorn {

namespace {

using Message = MessagesProvider::Message;
using Row = MessagesProvider::ThreadRow;
using BubbleLayout::Frame;

constexpr double kDayRow = 30, kNewRow = 26;

Color withAlpha(SRGBColour c, double a) { return Color::rgb(c.r, c.g, c.b, a); }
// Frames come in two kinds: the bubble, the sender's disc and the reaction pills are relative to
// the row, the other parts to the bubble's corner. The offsets bring either kind into the
// coordinates being drawn or hit.
CGRect rect(const Frame& f, double dx = 0, double dy = 0) { return CGRect(f.x + dx, f.y + dy, f.w, f.h); }

bool outbound(const Message& m) { return m.dir == Message::Direction::outbound; }

double textWidthOf(const std::string& text, const Font& font) {
    return text.empty() ? 0 : TextLayout(AttributedString(text, TextAttributes(font, Color::black()))).size().width;
}

// Counts UTF-16 units from UTF-8 bytes, the range measure() asks the layout for. Continuation
// bytes are skipped, and a lead byte from 0xF0 up starts a character that needs a surrogate pair,
// so "é" counts 1 and an emoji outside the basic plane 2. Each break between paragraphs counts 1:
// "ab" and "c" give 4.
std::int32_t utf16Units(const MessageText::Styled& text) {
    std::int32_t units = 0;
    for (size_t i = 0; i < text.paragraphs.size(); ++i) {
        for (const auto& run : text.paragraphs[i].runs)
            for (unsigned char c : run.text)
                if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
        if (i + 1 < text.paragraphs.size()) ++units;
    }
    return units;
}

// The body laid out at `width`; its used size is (ceil(widest line) + 1, ceil(height) + 1).
std::pair<std::shared_ptr<RichTextLayout>, BubbleLayout::Size> measure(const MessageText::Styled& text, double width) {
    if (text.empty()) return {nullptr, {0, 0}};
    auto layout = std::make_shared<RichTextLayout>(text.paragraphs, width);
    double w = 0;
    // The widest right edge counts, not the width offered, so a short text gets a narrow bubble.
    // An edge at 83.2 gives a width of 85.
    for (const CGRect& r : layout->rects(0, utf16Units(text))) w = std::max(w, r.maxX());
    return {layout, {std::ceil(w) + 1, std::ceil(layout->height()) + 1}};
}

// Line breaks become spaces so the title stays one paragraph. An empty title gives no paragraphs,
// for which measure() returns no layout and a zero size.
MessageText::Styled cardTitleText(const URLCard::Card& card, const Color& ink) {
    MessageText::Styled s;
    s.plain = card.title;
    RichParagraph p;
    RichRun run;
    run.text = card.title;
    for (auto& c : run.text)
        if (c == '\n') c = ' ';
    run.font = Font::system(13, Font::Weight::bold);
    run.color = ink;
    p.runs.push_back(std::move(run));
    if (!card.title.empty()) s.paragraphs.push_back(std::move(p));
    return s;
}

// bubble() measures this string and drawBubble() draws it, so both must go through here or the
// label would not fit its frame. A link without a host leaves the bare label.
std::string buttonTitle(const MessagesProvider::Button& b) {
    if (b.url)
        if (auto host = MessageMarkup::host(*b.url)) return b.label + "  \u2197 " + *host;
    return b.label;
}

// The sender's own colour is used only where it reaches a contrast of 4.5 against the bubble's
// fill. A missing, unreadable or too faint colour falls back to the link colour made for that
// fill.
Color senderColour(const MessagesProvider::Sender& s, const Color& fill) {
    if (s.avatarColor)
        if (auto rgb = ConversationRows::hexColour(*s.avatarColor)) {
            const double a = Contrast::luminance((*rgb)[0], (*rgb)[1], (*rgb)[2]);
            const double b = Contrast::luminance(fill.red, fill.green, fill.blue);
            if (Contrast::ratio(a, b) >= 4.5) return Color::rgb((*rgb)[0], (*rgb)[1], (*rgb)[2]);
        }
    return toColor(Theme::link(toSRGB(fill)));
}

// Everything that changes a bubble's size, so a cached height is never read for a changed bubble.
std::string heightKey(const Message& m, const std::optional<URLCard::Card>& card) {
    // The width is not part of the key because relayout() empties the cache when it changes. A
    // message "a1" with status "sent" and no media, reactions, buttons or card starts
    // "a1|sent|||b0|L-", followed by the text's hash and the media count.
    std::string key = m.id + "|" + m.status.value_or("") + "|";
    for (size_t i = 0; i < m.media.size(); ++i) {
        const auto& r = m.media[i];
        if (i) key += ",";
        // The closing letter tells a block from a chip, so a row is measured again once its file
        // becomes usable, even when the record itself has not changed.
        key += std::to_string(static_cast<int>(r.state.state)) + r.state.error + r.path +
               (MessagesThread::isBlock(r) ? "B" : "c");
    }
    key += "|";
    for (const auto& r : m.reactions) key += r.emoji + std::to_string(r.count);
    key += "|b" + std::to_string(m.buttons.size()) + "|L";
    key += card ? std::to_string(UnicodeText::graphemeClusters(card->title).size()) + (card->image.empty() ? "0" : "1") : "-";
    // The body, the undelivered count and the look change the text's height too.
    key += "|t" + std::to_string(std::hash<std::string>{}(m.text)) + "|n" + std::to_string(m.mediaCount) +
           (Theme::cassette ? "|crt" : "");
    return key;
}

// A picture filling `frame` (cropped to keep its proportions), with rounded corners.
void drawFilled(GraphicsContext& ctx, const Image& image, const CGRect& frame, double radius) {
    const CGSize size = image.size();
    if (size.width < 1 || size.height < 1) return;
    // The larger ratio covers the frame: 400 × 200 into 100 × 100 gives max(0.25, 0.5) = 0.5, so
    // 200 × 100 is drawn and 50 is cut from the left and right.
    const double s = std::max(frame.width() / size.width, frame.height() / size.height);
    const CGSize drawn(size.width * s, size.height * s);
    // The state is restored afterwards, else the rounded clip would cut off everything drawn
    // later.
    ctx.saveGState();
    ctx.clip(Path::roundedRect(frame, radius));
    ctx.draw(image, CGRect(frame.midX() - drawn.width / 2, frame.midY() - drawn.height / 2, drawn.width, drawn.height));
    ctx.restoreGState();
}

// A picture or video block: its thumbnail once decoded, else its ground; a video has a play disc.
void drawBlock(GraphicsContext& ctx, const MessagesProvider::Media& media, const CGRect& frame, const Color& ink,
               std::function<void()> imageReady) {
    // The ground is painted first and stays visible for as long as there is no thumbnail.
    ctx.setFillColor(ink.withAlpha(0.12));
    ctx.fill(Path::roundedRect(frame, 8));
    if (auto image = MessagesMedia::image(media, std::move(imageReady))) drawFilled(ctx, *image, frame, 8);
    if (media.kind != MessagesProvider::Media::Kind::video) return;
    const CGPoint c(frame.midX(), frame.midY());
    ctx.setFillColor(Color::rgb(0, 0, 0).withAlpha(0.55));
    ctx.fill(Path::ellipse(CGRect(c.x - 22, c.y - 22, 44, 44)));
    Path triangle;
    // The corners at -7, -7 and +12 average -0.67, which puts the triangle's centre of mass almost
    // on the disc's centre.
    triangle.moveTo(CGPoint(c.x - 7, c.y - 11));
    triangle.lineTo(CGPoint(c.x + 12, c.y));
    triangle.lineTo(CGPoint(c.x - 7, c.y + 11));
    triangle.closeSubpath();
    ctx.setFillColor(Color::rgb(1, 1, 1));
    ctx.fill(triangle);
}

// One row of the conversation: a bubble, or a day or "NEW" divider. Clicks and menus go to the
// conversation, which knows every bubble's parts.
class MessageRowView : public View {
public:
    static constexpr const char* bubbleID = "bubble";
    static constexpr const char* dividerID = "divider";
    MessageRowView(MessagesThread& thread, const char* id) : thread_(&thread) { identifier = id; }
    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect&) override {
        if (!thread_) return;
        if (bubble) {
            // A decode may finish after this row view has been reused for another message or the
            // conversation has gone. The callback therefore keeps a weak reference and the
            // message's identifier, not the row view.
            std::weak_ptr<View> weak = thread_->weak_from_this();
            MessagesThread::drawBubble(ctx, *bubble, 0, [weak, id = messageID] {
                if (auto t = weak.lock()) static_cast<MessagesThread&>(*t).imageReady(id);
            });
            return;
        }
        drawDivider(ctx);
    }
    void mouseDown(const Event& e) override {
        if (thread_) thread_->mouseDown(e);
    }
    std::shared_ptr<Menu> menuForEvent(const Event& e) override { return thread_ ? thread_->menuForEvent(e) : nullptr; }

    // Null for a divider; draw() chooses between the two looks by this alone.
    std::shared_ptr<MessagesThread::Bubble> bubble;
    std::string messageID;
    std::string label;  // a divider's text
    bool accent = false;

private:
    // The label on the ground colour, over a hairline across the row.
    void drawDivider(GraphicsContext& ctx) const {
        const auto& palette = Theme::palette();
        const double width = bounds().width(), height = bounds().height();
        // Opacities multiply for the line: a day divider gets 0.45 × 0.25 = 0.1125, while its
        // label keeps 0.45.
        const Color colour = accent ? toColor(Theme::accent(0)) : withAlpha(palette.text, 0.45);
        ctx.setFillColor(colour.withAlpha(colour.alpha * (accent ? 0.8 : 0.25)));
        ctx.fill(CGRect(16, height / 2, std::max(0.0, width - 32), 1));
        TextLayout text(AttributedString(" " + UnicodeText::upper(label) + " ", TextAttributes(Theme::display(11), colour)));
        const CGSize s = text.size();
        const CGRect box((width - s.width) / 2, (height - s.height) / 2, s.width, s.height);
        ctx.setFillColor(toColor(palette.ground));
        ctx.fill(box);
        text.draw(ctx.cairo(), box.origin);
    }
    MessagesThread* thread_;
};

}  // namespace

// Messages of one's own take the accent, others the band colour, or the alert colour while an
// alert is active. The cassette look blends with much smaller fractions. Text, link and sender
// colours are all derived from this result, so a change here carries through to them. If the blend
// gives no colour, the plain tint is used.
Color MessagesThread::fill(bool mine) {
    const auto& palette = Theme::palette();
    const SRGBColour tint = mine ? Theme::accent(0) : (Theme::alertActive ? palette.alert : palette.band);
    const double fraction = mine ? (Theme::cassette ? 0.3 : 0.85) : (Theme::cassette ? 0.16 : 0.55);
    return toColor(palette.ground).blended(fraction, toColor(tint)).value_or(toColor(tint));
}

MessageText::Styled MessagesThread::text(const Message& m) {
    // bodyText() gets both the announced number of media and the number actually listed, so the
    // body can depend on the difference between them.
    const std::string body = MessageMarkup::bodyText(m.text, m.mediaCount, m.media.size());
    const SRGBColour ground = toSRGB(fill(outbound(m)));
    auto styled = MessageText::attributed(body, toColor(Theme::ink(ground)), 14, toColor(Theme::link(ground)));
    if (Theme::cassette && !styled.empty()) return MessageText::crt(std::move(styled));
    return styled;
}

std::string MessagesThread::meta(const Message& m, double now) {
    return BubbleLayout::meta(MessagesProvider::shortTime(m.ts, now, MessagesProvider::Calendar{}), outbound(m), m.status);
}

// Gathers what a bubble shows, measures each part and has BubbleLayout place them. The fonts used
// for measuring must match those in drawBubble(), else labels are cut short or leave gaps. Nothing
// is drawn here, but asking for media may start a fetch.
MessagesThread::Bubble MessagesThread::bubble(const Message& m, double width, const std::optional<URLCard::Card>& card,
                                              double now) {
    Bubble b;
    b.outbound = outbound(m);
    b.failed = MessagesProvider::delivery(m.status) == MessagesProvider::Delivery::failed;
    b.text = std::make_shared<MessageText::Styled>(text(m));
    auto [layout, size] = measure(*b.text, BubbleLayout::textWidth(width));
    b.textLayout = layout;
    b.meta = meta(m, now);
    // Name and disc appear only for incoming messages whose sender has a name; without one no name
    // width is passed on either.
    b.sender = b.outbound || !m.sender || m.sender->name.empty() ? std::nullopt : m.sender;
    if (m.replyTo)
        b.quote = "\u21a9 " + std::string(m.replyTo->fromMe ? "You: " : "") + m.replyTo->snippet.value_or("an earlier message");
    // Chips, media and blocks are filled together, so one index means the same attachment in all
    // three and in the media frames.
    for (const auto& media : m.media) {
        b.chips.push_back(BubbleLayout::chipTitle(media, false));
        b.media.push_back(media);
        b.blocks.push_back(isBlock(media));
    }
    b.buttons = m.buttons;
    b.reactions = m.reactions;
    b.card = card;

    BubbleLayout::Input in;
    in.rowWidth = width;
    in.outbound = b.outbound;
    in.text = size;
    in.metaWidth = textWidthOf(b.meta, Font::system(10));
    if (b.sender) in.nameWidth = textWidthOf(b.sender->name, Font::system(11, Font::Weight::semibold));
    if (m.replyTo) {
        // The quote is drawn as a single line, so its breaks are flattened before it is measured.
        std::string oneLine = b.quote;
        std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        b.quote = oneLine;
        in.quoteWidth = textWidthOf(oneLine, Font::system(11));
    }
    for (size_t i = 0; i < m.media.size(); ++i) {
        if (!b.blocks[i]) {
            // A fixed chip size; drawBubble() centres the chip's label in the same height of 28.
            in.media.push_back(BubbleLayout::Size{240, 28});
            continue;
        }
        const MediaRules::Size size = MessagesMedia::displaySize(m.media[i]);
        in.media.push_back(BubbleLayout::Size{size.w, size.h});
    }
    // Each width is rounded up and given 24 of padding: a title 80.3 wide asks for 81 + 24 = 105.
    for (const auto& button : m.buttons)
        in.buttonWidths.push_back(std::ceil(textWidthOf(buttonTitle(button), Font::system(12, Font::Weight::semibold))) + 24);
    if (card) {
        const double cw = BubbleLayout::cardWidth(width);
        const Color ink = toColor(Theme::ink(toSRGB(fill(b.outbound))));
        auto [title, titleSize] = measure(cardTitleText(*card, ink), cw - 16);
        b.cardTitle = title;
        // Takes off the one point measure() adds to the height. A card without a title measures 0,
        // and the maximum keeps that from becoming -1.
        in.card = BubbleLayout::Input::Card{cw, !card->image.empty(), std::max(0.0, titleSize.h - 1)};
    }
    for (const auto& r : m.reactions) in.pillLabelWidths.push_back(std::ceil(textWidthOf(BubbleLayout::pillLabel(r), Font::system(12))));
    b.frames = BubbleLayout::layout(in);
    return b;
}

MessagesThread::MessagesThread() : scroll_(std::make_shared<ScrollView>()), table_(std::make_shared<TableView>()) {
    table_->dataSource = this;
    table_->selectionColor.reset();
    scroll_->setDocumentView(table_);
    addSubview(scroll_);
    cardsLanded_ = NotificationCenter::defaultCenter().observe(LinkPreview::landed, [this](const Notification& note) {
        if (note.object) cardLanded(*static_cast<const std::string*>(note.object));
    });
    mediaArrived_ = NotificationCenter::defaultCenter().observe(MessagesMedia::mediaArrived, [this](const Notification&) {
        // Each arrival puts the timer off again, so a burst of files gives one layout, 0.15
        // seconds after the last of them.
        if (mediaRelayout_) RunLoop::main().cancel(mediaRelayout_);
        std::weak_ptr<View> weak = weak_from_this();
        mediaRelayout_ = RunLoop::main().after(0.15, [this, weak] {
            // The weak reference is tested before any member is touched, because the view may have
            // gone while the timer waited.
            if (!weak.lock()) return;
            mediaRelayout_ = 0;
            // A negative width means no layout has been made yet, so there is nothing to renew.
            if (measuredWidth_ < 0) return;
            const bool wasAtBottom = atBottom();
            relayout();
            if (wasAtBottom) scrollToLatest();
        });
    });
}

MessagesThread::~MessagesThread() {
    if (mediaRelayout_) RunLoop::main().cancel(mediaRelayout_);
}

// The kind alone does not make a block: the file must be usable too. Until then the attachment is
// a chip, and the layout that follows its arrival turns it into a picture. The question itself may
// start the fetch.
bool MessagesThread::isBlock(const MessagesProvider::Media& media) {
    using Kind = MessagesProvider::Media::Kind;
    return (media.kind == Kind::image || media.kind == Kind::video) && MessagesMedia::usable(media).has_value();
}

void MessagesThread::cardLanded(const std::string& link) {
    if (relayoutPending_) return;
    bool shown = false;
    // Only the first link of a message gets a card, so a landed card matters only if its link
    // comes first in some shown message.
    for (const auto& row : items)
        if (row.kind == Row::Kind::message && URLCard::firstURL(row.message.text) == link) shown = true;
    if (!shown || measuredWidth_ < 0) return;
    // Cards landing together give one layout on the next turn; the row's size key holds whether it
    // has a card, so only those rows are measured again.
    relayoutPending_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    RunLoop::main().after(0, [weak] {
        auto self = std::static_pointer_cast<MessagesThread>(weak.lock());
        if (!self) return;
        self->relayoutPending_ = false;
        const bool wasAtBottom = self->atBottom();
        self->relayout();
        if (wasAtBottom) self->scrollToLatest();
    });
}

std::optional<URLCard::Card> MessagesThread::cardOf(const Message& m) const {
    if (!cardFor) return std::nullopt;
    auto url = URLCard::firstURL(m.text);
    return url ? cardFor(*url) : std::nullopt;
}

// The row is the bubble plus 8, and 24 more when there are reactions: a bubble 60 high gives 68,
// or 92 with pills. It needs measuredWidth_ to be current, which relayout() sees to before asking.
double MessagesThread::height(const Message& m) {
    const auto card = cardOf(m);
    const std::string key = heightKey(m, card);
    if (auto it = heights_.find(key); it != heights_.end()) return it->second;
    const Bubble b = bubble(m, measuredWidth_, card, MessagesTile::wallSeconds());
    const double h = b.frames.bubble.h + 8 + (m.reactions.empty() ? 0 : 24);
    heights_[key] = h;
    return h;
}

// Rebuilds every placed row from items, then reloads the table and corrects the scroll position.
// Unless the view is to stay at the newest message, it keeps the offset it had.
void MessagesThread::relayout() {
    // A view that showed the newest message keeps showing it as it changes size.
    const bool pinned = std::exchange(keepLatest_, false) || (measuredWidth_ >= 0 && atBottom());
    const double width = bounds().width();
    // Half a point of tolerance keeps rounding in the view's width from throwing away all cached
    // heights.
    if (std::abs(width - measuredWidth_) > 0.5) {
        heights_.clear();
        measuredWidth_ = width;
    }
    const double now = MessagesTile::wallSeconds();
    placed_.clear();
    double y = 0;
    for (const auto& row : items) {
        Placed p;
        p.y = y;
        if (row.kind == Row::Kind::day) {
            p.height = kDayRow;
        } else if (row.kind == Row::Kind::newDivider) {
            p.height = kNewRow;
        } else {
            const Message& m = row.message;
            p.height = height(m);
            // Built anew even when the height came from the cache, because the time shown depends
            // on `now` and colours may have changed.
            p.cell = std::make_shared<Bubble>(bubble(m, measuredWidth_, cardOf(m), now));
            p.bubble = rect(p.cell->frames.bubble, 0, y);
            if (!p.cell->quote.empty()) p.quote = rect(p.cell->frames.quote, p.bubble.minX(), y);
        }
        y += p.height;
        placed_.push_back(std::move(p));
    }
    table_->setFrameSize(CGSize{width, table_->frame().height()});
    // Comes after placed_ is complete, since the table gets its row count and heights from there.
    table_->reloadData();
    // A conversation shorter than the view sits at the bottom, under empty space.
    const double inset = std::max(bounds().height() - y, 0.0);
    scroll_->setContentInsets(EdgeInsets{inset, 0, 0, 0});
    content_ = y + inset;
    // Rows 1000 high in a view of 600 scroll to 400. Rows 200 high scroll to -400, the start of
    // the inset, which leaves them at the bottom.
    if (pinned) scroll_->scrollTo(CGPoint{0, y - bounds().height()});
    else scroll_->scrollTo(scroll_->contentOffset());
}

// The smaller count keeps each row number valid in both lists, even if items has changed since the
// last layout.
int MessagesThread::numberOfRows(TableView&) { return static_cast<int>(std::min(items.size(), placed_.size())); }

double MessagesThread::heightOfRow(TableView&, int row) { return placed_[static_cast<size_t>(row)].height; }

std::shared_ptr<View> MessagesThread::viewFor(TableView& table, int row) {
    const Row& item = items[static_cast<size_t>(row)];
    const bool message = item.kind == Row::Kind::message;
    const char* id = message ? MessageRowView::bubbleID : MessageRowView::dividerID;
    // A reused cell still carries its former row, so every field is set again below, the empty
    // ones too.
    auto cell = std::dynamic_pointer_cast<MessageRowView>(table.makeView(id));
    if (!cell) cell = std::make_shared<MessageRowView>(*this, id);
    cell->bubble = message ? placed_[static_cast<size_t>(row)].cell : nullptr;
    cell->messageID = message ? item.message.id : "";
    cell->accent = item.kind == Row::Kind::newDivider;
    cell->label = cell->accent ? "NEW" : item.day;
    cell->setNeedsDisplay();
    return cell;
}

// The picture's block already has its size, so reloading the row is enough and no layout is
// needed. A message no longer listed is ignored.
void MessagesThread::imageReady(const std::string& messageID) {
    for (size_t i = 0; i < items.size() && i < placed_.size(); ++i)
        if (items[i].kind == Row::Kind::message && items[i].message.id == messageID) return table_->reloadRow(static_cast<int>(i));
}

// The bounds are already new here, so the test has to use the old height. With no top inset,
// content 1000 high, an old height of 600 and an offset of 400, the newest message counts as
// showing. relayout() reads the flag once and clears it.
void MessagesThread::resizeSubviews(CGSize old) {
    // Whether the newest message showed at the old size: the next layout keeps it showing.
    if (measuredWidth_ >= 0) keepLatest_ = scroll_->contentOffset().y + old.height >= content_ - topInset() - 60;
    scroll_->setFrame(bounds());
    table_->setFrameSize(CGSize{bounds().width(), table_->frame().height()});
}

// Scrolls now and once more on the next turn of the loop. The second time reads the row count
// afresh, so rows added in between are reached as well.
void MessagesThread::scrollToLatest() {
    if (placed_.empty()) return;
    table_->scrollRowToVisible(table_->numberOfRows() - 1);
    std::weak_ptr<View> weak = weak_from_this();
    RunLoop::main().after(0, [weak] {
        auto self = std::static_pointer_cast<MessagesThread>(weak.lock());
        if (self && self->table_->numberOfRows()) self->table_->scrollRowToVisible(self->table_->numberOfRows() - 1);
    });
}

// Up to 60 points short still counts: with content 1000 high and a view of 600, offset 340 is at
// the bottom and 339 is not.
bool MessagesThread::atBottom() const { return offset() + bounds().height() >= content_ - 60; }

// Returns false when the message is not among the placed rows, so the caller can tell that nothing
// moved. A row at 900 in a view of 600 scrolls to 700 and so stands 200 below the top.
bool MessagesThread::reveal(const std::string& messageID) {
    for (size_t i = 0; i < items.size() && i < placed_.size(); ++i) {
        if (items[i].kind != Row::Kind::message || items[i].message.id != messageID) continue;
        // The message a third of the way down the view, its row flashed once it is there.
        scroll_->scrollTo(CGPoint{0, placed_[i].y - bounds().height() / 3});
        std::weak_ptr<View> weak = weak_from_this();
        RunLoop::main().after(0, [weak, row = static_cast<int>(i)] {
            auto self = std::static_pointer_cast<MessagesThread>(weak.lock());
            // The row's view is looked up only after the scroll has had a turn of the loop to
            // bring it in. Without one the flash is skipped, though reveal() has already answered
            // true.
            View* cell = self ? self->table_->viewAtRow(row) : nullptr;
            if (!cell) return;
            cell->setWantsLayer(true);
            auto flash = BasicAnimation::make("backgroundColor");
            flash->fromValue = AnimValue(toColor(Theme::accent(0)).withAlpha(0.35));
            flash->toValue = AnimValue(Color::clear());
            flash->duration = 1.6;
            cell->layer()->addAnimation(flash, "hit");
        });
        return true;
    }
    return false;
}

// Paints a prepared bubble whose row starts at `top`. It is independent of any conversation view,
// so renderSample() can use it on a bitmap as well. It follows the stored frames and does not lay
// the bubble out again.
void MessagesThread::drawBubble(GraphicsContext& ctx, const Bubble& b, double top, std::function<void()> imageReady) {
    const auto& palette = Theme::palette();
    const Color fillColour = fill(b.outbound);
    const SRGBColour fillRGB = toSRGB(fillColour);
    const Color ink = toColor(Theme::ink(fillRGB));
    const Color red = Color::rgb(1.0, 0.23, 0.19);
    const CGRect bubbleRect = rect(b.frames.bubble, 0, top);
    const double bx = bubbleRect.minX(), by = bubbleRect.minY();
    ctx.setFillColor(fillColour);
    ctx.fill(Path::roundedRect(bubbleRect, 12));
    if (b.failed) {
        ctx.setStrokeColor(red);
        ctx.setLineWidth(1.5);
        // Half the line width is taken off each side, so the 1.5 stroke stays inside the bubble;
        // the radius shrinks with it from 12 to 11.25.
        ctx.stroke(Path::roundedRect(bubbleRect.insetBy(0.75, 0.75), 11.25));
    }
    // Draws one label in a frame relative to the bubble, cut at the end if too long and centred in
    // height: text 15 high in a frame of 28 starts 6.5 down. Text taller than its frame starts at
    // the frame's top.
    auto line = [&](const std::string& text, const Font& font, const Color& colour, const Frame& f,
                    TextAlignment align = TextAlignment::left) {
        TextLayout::Options o;
        o.truncation = TextTruncation::end;
        o.width = f.w;
        o.alignment = align;
        TextLayout layout(AttributedString(text, TextAttributes(font, colour)), o);
        layout.draw(ctx.cairo(), CGPoint(bx + f.x, by + f.y + std::max(0.0, (f.h - layout.size().height) / 2)));
    };
    if (b.sender) {
        line(b.sender->name, Font::system(11, Font::Weight::semibold), senderColour(*b.sender, fillColour), b.frames.name);
        AvatarDisc{b.sender->initials(), b.sender->avatarColor, b.sender->avatarPath, b.sender->avatarID}.draw(ctx, rect(b.frames.disc, 0, top));
    }
    if (!b.quote.empty()) {
        const CGRect strip = rect(b.frames.quote, bx, by);
        ctx.setFillColor(ink.withAlpha(0.1));
        ctx.fill(Path::roundedRect(strip, 4));
        line(b.quote, Font::system(11), ink.withAlpha(0.75), BubbleLayout::Frame{b.frames.quote.x + 8, b.frames.quote.y + 2,
                                                                                   b.frames.quoteLabel.w, 14});
    }
    for (size_t i = 0; i < b.frames.media.size() && i < b.chips.size(); ++i) {
        if (i < b.blocks.size() && b.blocks[i]) {
            drawBlock(ctx, b.media[i], rect(b.frames.media[i], bx, by), ink, imageReady);
            continue;
        }
        const CGRect chip = rect(b.frames.media[i], bx, by);
        ctx.setFillColor(ink.withAlpha(0.1));
        ctx.fill(Path::roundedRect(chip, 6));
        line(b.chips[i], Font::system(12), ink, Frame{b.frames.media[i].x + 8, b.frames.media[i].y, b.frames.media[i].w - 16, 28});
    }
    if (b.textLayout) b.textLayout->draw(ctx.cairo(), CGPoint(bx + b.frames.body.x, by + b.frames.body.y), 0, b.frames.body.h);
    if (b.card) {
        const CGRect card = rect(b.frames.card, bx, by);
        ctx.setFillColor(ink.withAlpha(0.08));
        ctx.fill(Path::roundedRect(card, 8));
        // Runs down the card: it starts at the top padding and moves past the picture when there
        // is one.
        double y = 6;
        if (!b.card->image.empty()) {
            // 16:9 up to a height of 170: a card 300 wide gives 168.75, so the title starts at
            // 180.75, while one 400 wide would give 225 and is held at 170.
            const CGRect picture(card.minX() + 8, card.minY() + 6, card.width() - 16, std::min(card.width() * 9 / 16, 170.0));
            ctx.setFillColor(ink.withAlpha(0.12));
            ctx.fill(Path::roundedRect(picture, 6));
            // The small-picture loader serves here too, limited to 640 pixels. If it gives
            // nothing, the ground painted above remains.
            if (auto image = MessagesMedia::avatar(b.card->image, 640)) drawFilled(ctx, *image, picture, 6);
            y = picture.height() + 12;
        }
        // Titles are held to a height of 34 and the clip below cuts the rest. The site line is
        // placed from this value, so it moves up under a short title.
        const double titleH = b.cardTitle ? std::min(std::ceil(b.cardTitle->height()) + 1, 34.0) : 1;
        if (b.cardTitle) {
            ctx.saveGState();
            ctx.clipToRect(CGRect(card.minX() + 8, card.minY() + y, card.width() - 16, titleH));
            b.cardTitle->draw(ctx.cairo(), CGPoint(card.minX() + 8, card.minY() + y), 0, titleH);
            ctx.restoreGState();
        }
        const std::string site = UnicodeText::upper(b.card->site.empty() ? b.card->host : b.card->site);
        line(site, Theme::display(10), ink.withAlpha(0.55),
             Frame{b.frames.card.x + 8, b.frames.card.y + y + titleH + 4, b.frames.card.w - 16, 13});
    }
    for (size_t i = 0; i < b.frames.buttons.size() && i < b.buttons.size(); ++i) {
        const CGRect button = rect(b.frames.buttons[i], bx, by);
        // A button without a link is drawn faint, as there is nothing for it to open.
        const bool enabled = b.buttons[i].url.has_value();
        ctx.setFillColor(ink.withAlpha(enabled ? 0.16 : 0.07));
        ctx.fill(Path::roundedRect(button, 6));
        line(buttonTitle(b.buttons[i]), Font::system(12, Font::Weight::semibold), ink.withAlpha(enabled ? 1 : 0.45),
             b.frames.buttons[i], TextAlignment::center);
    }
    line(b.meta, Font::system(10), b.failed ? red : ink.withAlpha(0.65), b.frames.meta,
         b.outbound ? TextAlignment::right : TextAlignment::left);
    for (size_t i = 0; i < b.frames.pills.size() && i < b.reactions.size(); ++i) {
        // Pills are placed relative to the row, not the bubble, so the bubble's corner must not be
        // added here.
        const CGRect pill = rect(b.frames.pills[i], 0, top);
        ctx.setFillColor(withAlpha(Theme::alertActive ? palette.alert : palette.band, 0.85));
        ctx.fill(Path::roundedRect(pill, 10));
        if (b.reactions[i].mine) {
            ctx.setStrokeColor(toColor(Theme::accent(0)));
            ctx.setLineWidth(1.5);
            ctx.stroke(Path::roundedRect(pill.insetBy(0.75, 0.75), 9.25));
        }
        TextLayout::Options o;
        o.alignment = TextAlignment::center;
        o.width = pill.width() - 14;
        TextLayout label(AttributedString(BubbleLayout::pillLabel(b.reactions[i]), TextAttributes(Font::system(12), toColor(palette.text))), o);
        label.draw(ctx.cairo(), CGPoint(pill.minX() + 7, pill.minY() + 2));
    }
}

// The clickable part of a bubble at a point of the content, with its row.
std::optional<std::pair<size_t, BubbleCell::Target>> MessagesThread::partAt(CGPoint p) const {
    // Expects a point in the table's coordinates. The first bubble containing it settles the
    // answer: a spot on that bubble with nothing to click gives none. The quote strip is offered
    // as a target only while a quote callback is set.
    for (size_t i = 0; i < items.size() && i < placed_.size(); ++i) {
        if (items[i].kind != Row::Kind::message || !placed_[i].cell || !placed_[i].bubble.contains(p)) continue;
        const CGPoint inBubble(p.x - placed_[i].bubble.minX(), p.y - placed_[i].bubble.minY());
        if (auto target = BubbleCell::targetAt(*placed_[i].cell, inBubble, bool(onQuoteTap))) return std::make_pair(i, *target);
        return std::nullopt;
    }
    return std::nullopt;
}

// A single press only remembers where it began, and mouseUp() does the opening. Further clicks
// start a reply to the message instead, wherever on the bubble they fall outside its quote.
void MessagesThread::mouseDown(const Event& e) {
    const CGPoint p = table_->convertFromWindow(e.locationInWindow);
    pressedAt_.reset();
    if (e.clickCount == 1) {
        // Nothing opens on the press: the release over the same part does.
        if (partAt(p)) pressedAt_ = p;
        return;
    }
    for (size_t i = 0; i < items.size() && i < placed_.size(); ++i) {
        if (items[i].kind != Row::Kind::message || !placed_[i].cell || !placed_[i].bubble.contains(p)) continue;
        const Message& m = items[i].message;
        // A second click on the quote strip stays a jump to the quoted message.
        if (m.replyTo && placed_[i].quote.contains(p)) return;
        // rfind from position 0 tests the prefix: messages whose identifier starts with "pending-"
        // cannot be replied to.
        if (onReplyTo && m.id.rfind("pending-", 0) != 0) onReplyTo(m);
        return;
    }
}

void MessagesThread::mouseUp(const Event& e) {
    if (!pressedAt_) return;
    const CGPoint pressed = *pressedAt_;
    pressedAt_.reset();
    const CGPoint p = table_->convertFromWindow(e.locationInWindow);
    // Both points are looked up in the present layout and must give the same row and the same
    // part. Pressing one button and releasing on its neighbour therefore does nothing.
    const auto part = partAt(p);
    if (!part || part != partAt(pressed)) return;  // dragged away: nothing opens
    const auto& [row, target] = *part;
    if (target.kind == BubbleCell::Target::Kind::quote) {
        if (onQuoteTap && items[row].message.replyTo) onQuoteTap(items[row].message.replyTo->id);
        return;
    }
    BubbleCell::open(*placed_[row].cell, target);
}

// Decides whether the click that brings the window forward also acts on the conversation. Media
// and cards accept it; buttons and quotes need a click of their own, so activating the window does
// not trigger them.
bool MessagesThread::acceptsFirstMouse(const Event* e) const {
    if (!e) return false;
    const CGPoint p = table_->convertFromWindow(e->locationInWindow);
    const auto part = partAt(p);
    return part && (part->second.kind == BubbleCell::Target::Kind::media || part->second.kind == BubbleCell::Target::Kind::card);
}

void MessagesThread::resetCursorRects() {
    const CGRect visible = bounds();
    for (size_t i = 0; i < items.size() && i < placed_.size(); ++i) {
        if (items[i].kind != Row::Kind::message || !placed_[i].cell) continue;
        // Bubbles are placed in the table's coordinates; the rectangles are this view's.
        const CGPoint origin = convertPointFrom(CGPoint(placed_[i].bubble.minX(), placed_[i].bubble.minY()), table_.get());
        // Cut to the visible bounds, so rows scrolled out of sight add no pointing areas.
        for (const CGRect& r : BubbleCell::pointingRects(*placed_[i].cell, bool(onQuoteTap))) {
            const CGRect shown = r.offsetBy(origin.x, origin.y).intersection(visible);
            if (shown.width() > 0 && shown.height() > 0) addCursorRect(shown, "pointingHand");
        }
    }
}

// The entries hold copies of the message and the callbacks, so they still work if the conversation
// changes while the menu is open. Pending messages have no menu, and neither does a conversation
// with no callbacks set.
std::shared_ptr<Menu> MessagesThread::menuFor(const Message& m) {
    if (m.id.rfind("pending-", 0) == 0) return nullptr;
    auto menu = Menu::make();
    if (onReplyTo) {
        auto reply = onReplyTo;
        menu->addItem("Reply to this", [reply, m](MenuItem&) { reply(m); });
    }
    if (onReact) {
        auto react = onReact;
        for (std::string_view emoji : MessagesProvider::quickReactions) {
            auto item = menu->addItem(std::string(emoji), [react, m, e = std::string(emoji)](MenuItem&) { react(m, e); });
            item->toolTip = "React " + std::string(emoji);
            for (const auto& r : m.reactions)
                if (r.mine && r.emoji == emoji) item->state = ControlState::on;
        }
        // Offered only when one of the reactions is one's own; choosing it sends no emoji, which
        // stands for removal.
        if (std::any_of(m.reactions.begin(), m.reactions.end(), [](const auto& r) { return r.mine; }))
            menu->addItem("Remove my reaction", [react, m](MenuItem&) { react(m, std::nullopt); });
    }
    return menu->numberOfItems() ? menu : nullptr;
}

std::shared_ptr<Menu> MessagesThread::menuForEvent(const Event& e) {
    const CGPoint p = table_->convertFromWindow(e.locationInWindow);
    for (size_t i = 0; i < items.size() && i < placed_.size(); ++i) {
        if (items[i].kind != Row::Kind::message || !placed_[i].bubble.contains(p)) continue;
        auto cell = menuFor(items[i].message);
        const Bubble& b = *placed_[i].cell;
        const CGPoint inBubble(p.x - placed_[i].bubble.minX(), p.y - placed_[i].bubble.minY());
        // A picture or video block gets its own menu with the message's entries added below it.
        // Chips and the rest of the bubble get the message's menu alone.
        for (size_t k = 0; k < b.frames.media.size() && k < b.media.size(); ++k)
            if (b.blocks[k] && rect(b.frames.media[k]).contains(inBubble)) return blockMenu(b.media[k], cell, onNote);
        return cell;
    }
    return nullptr;
}

// `cell` may be null, as for a pending message; then only the two media entries appear.
std::shared_ptr<Menu> MessagesThread::blockMenu(const MessagesProvider::Media& media, const std::shared_ptr<Menu>& cell,
                                                std::function<void(const std::string& notice)> note) {
    using Kind = MessagesProvider::Media::Kind;
    auto menu = Menu::make();
    menu->addItem(media.kind == Kind::video ? "Copy Video" : "Copy Image", [media](MenuItem&) { copyMedia(media); });
    menu->addItem("Show in Finder", [media, note](MenuItem&) {
        // Looked up again when the entry is chosen, because the file may have gone since the menu
        // was built.
        auto file = MessagesMedia::usable(media);
        if (!file) return SystemBeep::play();
        FileBrowser::revealOrTell(*file, note);
    });
    if (cell && !cell->items().empty()) {
        menu->addItem(MenuItem::separator());
        for (const auto& item : cell->items()) menu->addItem(item);
    }
    return menu;
}

void MessagesThread::copyMedia(const MessagesProvider::Media& media) {
    using Kind = MessagesProvider::Media::Kind;
    auto file = MessagesMedia::usable(media);
    // Leaves before the clipboard is cleared, so a missing file does not cost the user what was on
    // it.
    if (!file) return SystemBeep::play();
    auto& board = Pasteboard::general();
    board.clearContents();
    // The picture itself first, for applications that take images, then the file.
    if (media.kind == Kind::image)
        if (auto image = Image::load(*file))
            if (auto png = image->bitmap().pngData()) board.setData(*png, PasteboardType::png);
    board.setFileURLs({*file});
    Log::info(std::string("messages: copied a ") + std::string(MessagesProvider::rawValue(media.kind)) + " to the clipboard");
}

// Draws one incoming message with a card to a PNG without a view or a provider. Success returns
// the path and the height, failure a message as the JSON value.
std::pair<bool, nlohmann::json> MessagesThread::renderSample(const std::string& text, const URLCard::Card& card,
                                                             const std::string& path, double scale) {
    Message m;
    m.text = text;
    m.dir = Message::Direction::inbound;
    // Laid out at the normal card width first; the title, the time and the frames are then
    // replaced below to suit the fixed card width.
    Bubble b = bubble(m, 520, card, 0);
    // A card 300 wide in a 520-point view, with the time a sample always shows.
    const double cw = 300;
    const Color ink = toColor(Theme::ink(toSRGB(fill(false))));
    auto [title, titleSize] = measure(cardTitleText(card, ink), cw - 16);
    b.cardTitle = title;
    b.meta = "7:48 AM";
    BubbleLayout::Input in;
    // Only the body, the time and the card are passed on, since the sample message has no sender,
    // quote, media, buttons or reactions.
    in.rowWidth = 520;
    in.text = measure(*b.text, BubbleLayout::textWidth(520)).second;
    in.metaWidth = textWidthOf(b.meta, Font::system(10));
    in.card = BubbleLayout::Input::Card{cw, !card.image.empty(), std::max(0.0, titleSize.h - 1)};
    b.frames = BubbleLayout::layout(in);
    const double height = in.text.h + BubbleLayout::cardHeight(cw, !card.image.empty(), in.card->titleHeight) + 6 + 14 + 18 + 8;
    // Rounded up so that a fractional size loses no edge: at scale 2 the width is 1040 pixels.
    Bitmap bitmap(static_cast<int>(std::ceil(520 * scale)), static_cast<int>(std::ceil(height * scale)));
    if (!bitmap.isValid()) return {false, "no bitmap"};
    {
        // The context lives only in this inner block, so drawing has ended before the bitmap is
        // encoded.
        GraphicsContext ctx(bitmap, scale);
        ctx.setFillColor(toColor(Theme::palette().ground));
        ctx.fill(CGRect(0, 0, 520, height));
        drawBubble(ctx, b, 0);
    }
    auto png = bitmap.pngData();
    if (!png) return {false, "render failed"};
    auto written = bitmap.writePNG(path);
    if (!written) return {false, written.error()};
    return {true, nlohmann::json{{"wrote", path}, {"height", height}}};
}

}  // namespace vorn
