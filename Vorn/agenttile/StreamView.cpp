/*
 * Lays transcript items out as rows, draws them, and handles clicks, hovering, menus and copying.
 * relayout rebuilds the rows from `items`, while append adds to the end when width and theme are
 * unchanged and no prompt is pinned; both use addRow, which takes a measured body from `cache_` or
 * calls build, and then fitHeight sizes the view. draw records the pills and thumbnails it paints,
 * and the mouse handlers test those records. Links, copyable text and diff lines are instead found
 * through `rows_` and their text layouts.
 */
#include "Vorn/agenttile/StreamView.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <sys/stat.h>

#include <fmt/format.h>

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/graphics/Transaction.h"
#include "Platform/graphics/Animation.h"
#include "Platform/ui/Cursor.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/URLOpener.h"
#include "Platform/ui/Window.h"
#include "Platform/core/RunLoop.h"
#include "Vorn/agenttile/StreamText.h"
#include "Vorn/agenttile/SwitchStrip.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/agenttile/TileDrawing.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/agenttile/CodeChangeBody.h"
#include "VornCore/agenttile/LinkFinder.h"
#include "VornCore/agenttile/Markdown.h"
#include "VornCore/agenttile/SubagentCard.h"
#include "VornCore/text/Base64.h"
#include "VornCore/text/TerminalEscapes.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/text/Utf16Text.h"
#include "VornCore/transcripts/AgentFeed.h"

namespace vorn {

using AgentStream::Kind;

namespace {

// Left edge of the row bodies. Drawing adds it and the hit tests subtract it, so both must use
// this one value; question cards place their text on their own.
constexpr double textX = 88;

StyledAttrs plain(Face face, Tint colour) {
    StyledAttrs a;
    a.face = face;
    a.colour = colour;
    return a;
}

// "HH:mm:ss" in local time.
std::string clock(Date at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&t, &local);
    return fmt::format("{:02}:{:02}:{:02}", local.tm_hour, local.tm_min, local.tm_sec);
}

// The cassette look's restyling of a body, applied wherever it is laid out or drawn.
std::vector<RichParagraph> laid(const StyledText& body) { return StreamText::paragraphs(body); }

// Empty text takes no room at all, not the height of a blank line.
double measuredHeight(const StyledText& text, double width) {
    if (text.empty()) return 0;
    return RichTextLayout(laid(text), width).height();
}

void putString(const std::string& text) {
    Pasteboard& board = Pasteboard::general();
    board.clearContents();
    board.setString(text);
}

// Cached layouts hold colours and fonts already resolved, so relayout and append compare this
// string to learn that they are out of date.
std::string themeSignature() {
    const Palette& p = Theme::palette();
    std::string s = fmt::format("{}|", Theme::cassette);
    for (const SRGBColour& c : {p.text, p.primary, p.panel, p.alert, p.band, p.ground}) s += fmt::format("{},{},{},{};", c.r, c.g, c.b, c.a);
    for (const SRGBColour& c : Theme::accents()) s += fmt::format("{},{},{};", c.r, c.g, c.b);
    return s;
}

// stat follows symbolic links, so a link to a regular file counts; folders and missing paths do
// not.
bool isFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A row's tag as the gutter holds it, `room` points wide: whole when it fits, or set without its letter
// spacing when that makes it fit, else as many of its words as fit (a long tool label).
AttributedString gutterTag(const std::string& tag, TextAttributes attributes, double room) {
    AttributedString whole(tag, attributes);
    if (whole.width() <= room) return whole;
    TextAttributes tight = attributes;
    tight.kern = 0;
    if (AttributedString closer(tag, tight); closer.width() <= room) return closer;
    // The words are measured with the original letter spacing because that is how the shortened
    // tag is returned.
    const std::string words = AgentFeed::fitWords(
        tag, [&](std::string_view part) { return AttributedString(std::string(part), attributes).width() <= room; });
    return AttributedString(words, attributes);
}

// A URL for a log line: scheme, host and path only, since tokens travel in queries.
std::string logged(const Url& url) {
    std::string out = url.scheme() + ":";
    if (auto host = url.host()) out += "//" + *host;
    return out + url.path();
}

}  // namespace

SRGBColour StreamView::colour(const AgentStream::Item& item) {
    const Palette& p = Theme::palette();
    switch (item.kind) {
        case Kind::hail: return Theme::accent(3);
        case Kind::says: return Theme::accent(1);
        case Kind::tool:
            // Failure is tested before openness, so a failed call shows the alert colour even
            // while still open. A finished one is blended towards the band colour to stand back
            // from running ones.
            if (item.failed) return p.alert;
            if (item.open) return p.primary;
            return p.primary.blended(0.45, TileDrawing::band());
        case Kind::ask: return TileDrawing::amber;
        case Kind::fault: return p.alert;
        case Kind::cmd: return Theme::accent(0);
    }
    return p.text;
}

std::string StreamView::text(const AgentStream::Item& item, bool withResult) {
    // A handback is copied as its bare report: tag, detail and options are not added.
    if (item.handback) return item.handback->report;
    std::string out = item.kind == Kind::tool || item.kind == Kind::cmd ? item.tag + " · " + item.text : item.text;
    if (withResult && item.detail) out += "\n" + *item.detail;
    if (item.kind == Kind::ask && !item.options.empty()) {
        out += "\n";
        // Options are numbered from 1, so "Yes" and "No" become "1. Yes" and "2. No" on lines of
        // their own.
        for (std::size_t i = 0; i < item.options.size(); ++i)
            out += (i ? "\n" : "") + std::to_string(i + 1) + ". " + item.options[i];
    }
    return out;
}

void StreamView::copyText(const MenuItem& item) {
    // The pointer form of any_cast gives null for another type instead of throwing.
    const auto* text = std::any_cast<std::string>(&item.representedObject);
    if (!text) return;
    putString(*text);
}

// Both build and drawRow hand this to pillRows, so the pill rows counted for a row's height and
// those painted are measured by the same rule.
double StreamView::pillLabelWidth(const std::string& label) {
    return AttributedString(label, TextAttributes(StreamText::font(Face::display(13)), std::nullopt, 1)).width();
}

void StreamView::mouseExited(const Event&) {
    glow.clear();
    Cursor::arrow().set();
    if (overLink) overLink = false;
}

// --- Items, rows and layout ---------------------------------------------------------------------

std::vector<AgentStream::Item> StreamView::visible() const { return StreamRows::visible(items, kinds, query, prompt_); }

void StreamView::setPrompt(std::optional<AgentStream::Item> prompt) {
    // An unchanged prompt costs nothing; any other value lays all rows out again.
    if (prompt == prompt_) return;
    prompt_ = std::move(prompt);
    relayout();
}

void StreamView::setFrame(const CGRect& frame) {
    const double old = this->frame().size.width;
    View::setFrame(frame);
    // Only a width change matters, since it alone rewraps text. The flag keeps a frame set from
    // within fitHeight from starting another layout.
    if (std::abs(frame.size.width - old) > 0.5 && !relayingOut_) relayout();
}

const Subagents::Run* StreamView::run(const std::string& toolId) const {
    // The map is keyed by the run's own id, so finding one by its tool call takes a walk over it.
    // The pointer returned leads into `subagents` and lasts only as long as that entry.
    for (const auto& [id, r] : subagents)
        if (r.meta.toolUseId && *r.meta.toolUseId == toolId) return &r;
    return nullptr;
}

std::string StreamView::layoutKey(const AgentStream::Item& item) const {
    // An item is laid out again when it, its fold, its run or the toggles it shows change.
    std::string key = item.id + "\x1f" + (expanded.contains(item.id) ? "1" : "0");
    // The run's status line is part of the key, so progress in a run misses the cache and its card
    // is built anew.
    if (item.handback)
        if (auto it = subagents.find(item.handback->id); it != subagents.end()) key += "\x1fhb" + Subagents::branchLine(it->second);
    // The literal is split after \x1f because "c" is a hexadecimal digit and would otherwise be
    // read as part of the escape.
    if (item.tag == "CREW")
        if (const Subagents::Run* r = run(item.id)) key += "\x1f" "crew" + Subagents::branchLine(*r) + r->last.value_or("");
    return key;
}

// Chooses a body by what the item carries, measures it for the given width, and then measures the
// detail and counts the pill rows. The first matching branch wins, so an item with changes is
// shown as a change even when it also has a handback.
StreamView::Cached StreamView::build(const AgentStream::Item& item, double textW) {
    Cached c;
    c.item = item;
    c.expanded = expanded.contains(item.id);
    c.width = textW;
    const Palette& p = Theme::palette();
    (void)p;
    bool special = true;
    const Subagents::Run* crew = item.tag == "CREW" ? run(item.id) : nullptr;
    if (item.change || !item.changes.empty()) {
        c.body = StreamRender::changeBody(item, c.expanded);
    } else if (item.handback) {
        auto it = subagents.find(item.handback->id);
        c.body = StreamRender::handbackCard(*item.handback, it == subagents.end() ? nullptr : &it->second, c.expanded, home);
    } else if (crew) {
        c.body = StreamRender::crewBody(TerminalEscapes::stripped(item.text), *crew);
    } else {
        // Marks an ordinary body. The change, handback and crew bodies leave this true, and the
        // detail is then not laid out below them.
        special = false;
        // Tool and command text is shown literally with terminal escapes removed; other kinds are
        // read as Markdown. Both have their links marked.
        if (item.kind == Kind::tool || item.kind == Kind::cmd)
            c.body = StreamRender::linkify(
                StyledText(TerminalEscapes::stripped(item.text), plain(Face::system(13, Face::Weight::medium), Tint::text())), home);
        else
            c.body = StreamRender::linkify(StreamRender::markdown(item.text, item.kind == Kind::hail ? Tint::accentN(3) : Tint::text()), home);
    }
    if (item.kind == Kind::ask) {
        // A question sits inside a card and is 24 points narrower. No layout is stored for it,
        // because drawRow makes its own for the card.
        c.bodyH = std::ceil(measuredHeight(c.body, textW - 24));
    } else {
        c.layout = std::make_shared<RichTextLayout>(laid(c.body), textW);
        const StreamRows::Measured m = StreamRows::bodyHeight(c.layout->height());
        if (m.warn)
            Log::warn(fmt::format("stream: a row measured {} pt at width {} ({} chars)", c.layout->height(),
                                  static_cast<long long>(textW), c.body.length()));
        c.bodyH = m.height;
    }
    if (item.detail && !special) {
        // Output of a READ row is coloured by the language of the path in its text; other output
        // is treated as plain.
        if (item.kind == Kind::tool || item.kind == Kind::cmd)
            c.detail = StreamRender::toolOutput(*item.detail, item.tag == "READ" ? Syntax::langPath(item.text) : Syntax::Lang::plain);
        else if (item.kind == Kind::ask)
            c.detail = StyledText("ANSWERED · " + *item.detail, plain(Face::system(12), Tint::text(0.8)));
        else
            c.detail = StyledText(*item.detail, plain(Face::system(12), Tint::text(0.45)));
        c.detailH = std::ceil(measuredHeight(*c.detail, item.kind == Kind::ask ? textW - 24 : textW));
    }
    // Only the number of pill rows is kept, for the height. The pills themselves are worked out at
    // drawing time, when the toggled choices are known.
    if (item.kind == Kind::ask) c.pillRows = StreamRender::pillRows(item, textW, {}, pillLabelWidth).size();
    return c;
}

// Looks in the old cache, then among the entries of this pass, and builds only when both miss. The
// item is compared as well as the key, since the key holds the id, fold and run state but not the
// text: an item edited under the same id is measured again.
void StreamView::addRow(const AgentStream::Item& item, double textW, std::unordered_map<std::string, Cached>& into) {
    const std::string key = layoutKey(item);
    Cached c;
    if (auto it = cache_.find(key); it != cache_.end() && it->second.item == item && it->second.width == textW) c = it->second;
    else if (auto again = into.find(key); again != into.end() && again->second.item == item) c = again->second;
    else c = build(item, textW);
    StreamRows::RowParts parts{c.bodyH, std::nullopt, c.pillRows, !item.images.empty()};
    if (c.detail) parts.detail = c.detailH;
    const double h = StreamRows::rowHeight(item, parts);
    // `rows_` and `layouts_` grow together so that one index serves both. `contentEnd_` is the top
    // of the next row: from 6, a row 40 high with a gap of 10 moves it to 56.
    rows_.push_back({item, contentEnd_, h, c.body, c.detail});
    layouts_.push_back(c.layout);
    contentEnd_ += h + StreamRows::gapAfter(item);
    into.emplace(key, std::move(c));
}

// Makes the view as tall as its rows, and at least as tall as its parent, so that a short
// transcript still fills the visible area. With `contentEnd_` at 300 the rows need 306, and a
// parent 500 high makes it 500.
void StreamView::fitHeight() {
    const double y = rows_.empty() ? 12 : contentEnd_ + 6;
    double clipH = 0;
    if (superview()) clipH = superview()->bounds().size.height;
    relayingOut_ = true;
    // Calls the base class directly, since the override would compare widths and might lay out
    // again.
    View::setFrame(CGRect(frame().origin, CGSize{bounds().size.width, std::max(y, clipH)}));
    relayingOut_ = false;
    setNeedsDisplay();
}

void StreamView::relayout() {
    const double W = bounds().size.width;
    rows_.clear();
    layouts_.clear();
    const double T = StreamRows::textWidth(W);
    layoutsW_ = T;
    const std::string theme = themeSignature();
    // Entries made under another theme hold its colours and fonts, so none can be reused.
    if (theme != cacheTheme_) {
        cache_.clear();
        cacheTheme_ = theme;
    }
    // This pass fills a fresh map that then replaces the cache. Entries for rows no longer shown
    // fall away, which keeps the cache from growing with every filter or fold.
    std::unordered_map<std::string, Cached> next;
    contentEnd_ = 6;
    for (const AgentStream::Item& item : visible()) addRow(item, T, next);
    cache_ = std::move(next);
    const double before = frame().size.width;
    fitHeight();
    // A frame that cannot take the width would make this loop for ever: try once more, no more.
    static thread_local int depth = 0;
    // The rows were measured for W; a frame more than half a point off that width calls for
    // another pass.
    if (std::abs(before - W) > 0.5 && depth == 0) {
        ++depth;
        relayout();
        --depth;
    }
}

void StreamView::append(const std::vector<AgentStream::Item>& more) {
    // The new items join `items` before the checks below, so a full relayout includes them.
    items.insert(items.end(), more.begin(), more.end());
    const double T = StreamRows::textWidth(bounds().size.width);
    // The pinned prompt stays last and a changed width or theme lays every row out again.
    if (prompt_ || T != layoutsW_ || themeSignature() != cacheTheme_) {
        relayout();
        return;
    }
    // Only the new items are filtered, which spares a long transcript the work of measuring old
    // rows again.
    const std::vector<AgentStream::Item> shown = StreamRows::visible(more, kinds, query, std::nullopt);
    // Here `cache_` is both the place searched and the place filled, unlike in relayout.
    for (const AgentStream::Item& item : shown) addRow(item, T, cache_);
    if (!shown.empty()) fitHeight();
}

// Gives the text layout of a row, making it on first use: questions come without one from build,
// and a changed width discards them all. The reference is good until `layouts_` is next changed.
const RichTextLayout& StreamView::rowLayout(std::size_t row, double width) {
    if (layoutsW_ != width) {
        layouts_.assign(rows_.size(), nullptr);
        layoutsW_ = width;
    }
    if (layouts_.size() < rows_.size()) layouts_.resize(rows_.size());
    if (!layouts_[row]) layouts_[row] = std::make_shared<RichTextLayout>(laid(rows_[row].body), width);
    return *layouts_[row];
}

// Records the reading position from the current rows and scroll offset. Take it before the rows
// change and hand it to restore afterwards, so that the same content stays in view.
std::optional<StreamRows::Anchor> StreamView::anchor(const ScrollView& scroll) const {
    std::vector<AgentStream::Item> its;
    std::vector<StreamRows::Row> geometry;
    for (const Row& r : rows_) {
        its.push_back(r.item);
        geometry.push_back({r.y, r.h});
    }
    return StreamRows::anchor(its, geometry, scroll.bounds().origin.y);
}

void StreamView::restore(const StreamRows::Anchor& anchor, ScrollView& scroll) const {
    std::vector<AgentStream::Item> its;
    std::vector<StreamRows::Row> geometry;
    for (const Row& r : rows_) {
        its.push_back(r.item);
        geometry.push_back({r.y, r.h});
    }
    const auto target = StreamRows::restoreTarget(anchor, its, geometry, frame().size.height, scroll.bounds().size.height);
    // Differences of half a point or less are ignored to avoid a needless scroll.
    if (target && std::abs(*target - scroll.bounds().origin.y) > 0.5) scroll.scrollTo({0, *target});
}

void StreamView::scrollToEnd(ScrollView& scroll, bool animated) {
    std::weak_ptr<View> weakSelf = weak_from_this();
    std::weak_ptr<View> weakScroll = scroll.weak_from_this();
    // Posted to the main loop, so the heights are read when the block runs, after the current call
    // has finished changing the rows. Weak pointers let either view go away in the meantime.
    RunLoop::main().post([weakSelf, weakScroll, animated] {
        const auto self = weakSelf.lock();
        const auto clip = std::static_pointer_cast<ScrollView>(weakScroll.lock());
        if (!self || !clip) return;
        const double target = StreamRows::endTarget(self->frame().size.height, clip->bounds().size.height);
        // With reduced motion asked for, the view jumps to the end instead of gliding.
        if (animated && !MotionPreference::reduceMotion()) clip->animateScroll({0, target}, 0.55, SwitchStrip::ease(), nullptr);
        else clip->scrollTo({0, target});
    });
}

// --- Drawing ------------------------------------------------------------------------------------

std::optional<Image> StreamView::thumb(const AgentStream::Item& item, std::size_t index) {
    if (index >= item.images.size() || item.images[index].empty()) return std::nullopt;
    // Item id and image index make the key, such as "m7#0". The eviction below cuts at the last
    // "#", so an id that itself holds one still works.
    const std::string key = item.id + "#" + std::to_string(index);
    if (auto it = thumbs_.find(key); it != thumbs_.end()) return it->second.image;
    if (badThumbs_.contains(key)) return std::nullopt;
    const auto bytes = Base64::decode(item.images[index]);
    // Text that is not Base64 becomes an error of the same type as a failed decode, so both take
    // the one path below.
    auto image = bytes ? Image::decode(*bytes) : Result<Image, std::string>(unexpected(std::string("not base64")));
    if (!image || !image->isValid()) {
        badThumbs_.insert(key);  // a bad image is not decoded again on every draw
        return std::nullopt;
    }
    const CGSize px = image->size();
    // Estimates four bytes a pixel: 100 by 50 points at scale 2 is 200 by 100 pixels, or 80,000
    // bytes. The floor of 1 keeps an entry from counting as nothing.
    const auto size = static_cast<std::size_t>(std::max(1.0, px.width * px.height * image->scale() * image->scale() * 4));
    // Keep within the budget: drop thumbnails of items no longer shown first, then any.
    if (thumbBytes_ + size > thumbBudget) {
        std::set<std::string> shownIds;
        for (const Row& r : rows_) shownIds.insert(r.item.id);
        for (auto it = thumbs_.begin(); it != thumbs_.end() && thumbBytes_ + size > thumbBudget;) {
            if (!shownIds.contains(it->first.substr(0, it->first.rfind('#')))) {
                thumbBytes_ -= it->second.bytes;
                it = thumbs_.erase(it);
            } else ++it;
        }
        // Still over budget, so shown items lose theirs too and are decoded again when next drawn.
        // An image larger than the whole budget empties the store and is kept all the same.
        for (auto it = thumbs_.begin(); it != thumbs_.end() && thumbBytes_ + size > thumbBudget;) {
            thumbBytes_ -= it->second.bytes;
            it = thumbs_.erase(it);
        }
    }
    thumbs_[key] = {*image, size};
    thumbBytes_ += size;
    return *image;
}

void StreamView::draw(GraphicsContext& ctx, const CGRect& dirty) {
    // The hit lists describe what this draw paints, so they are emptied here and refilled by
    // drawRow.
    optionHits.clear();
    thumbHits.clear();
    const CGRect b = bounds();
    // Painted before the rows so that their text lies on top of the highlight.
    if (picked) {
        for (const Row& r : rows_) {
            if (r.item.id != *picked) continue;
            TileDrawing::fillRounded(ctx, CGRect(0, r.y - 4, b.size.width, r.h + 8), 8, Theme::accent(1).withAlpha(0.12));
            break;
        }
    }
    if (rows_.empty()) {
        // Items exist but the filters or the query hide them all. With no items at all the view
        // stays blank.
        if (!items.empty()) {
            const AttributedString msg("NO TRAFFIC MATCHES",
                                       TextAttributes(Theme::display(15), toColor(Theme::palette().text.withAlpha(0.4)), 1.5));
            const double w = msg.width();
            TextLayout(msg).draw(ctx.cairo(), {(b.size.width - w) / 2, 30});
        }
        return;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        // Rows out of the dirty area are skipped, with 20 points to spare because cards and
        // highlights reach past a row's own box.
        if (r.y + r.h < dirty.origin.y - 20 || r.y > dirty.origin.y + dirty.size.height + 20) continue;
        drawRow(ctx, i, dirty);
    }
}

// Paints the gutter mark, tag and time, then either a question card or a body with its detail and
// thumbnails. The vertical positions must agree with the heights taken in build and addRow.
void StreamView::drawRow(GraphicsContext& ctx, std::size_t index, const CGRect& dirty) {
    const Row& r = rows_[index];
    const AgentStream::Item& item = r.item;
    const double y = r.y, h = r.h, T = StreamRows::textWidth(bounds().size.width);
    const SRGBColour C = colour(item);
    // The gutter mark needs 28 points of height even beside a shorter row.
    const double B = y + std::max(h, 28.0);
    cairo_t* cr = ctx.cairo();
    if (!Theme::cassette) {
        Path elbow;
        elbow.moveTo({0, B});
        elbow.lineTo({0, y + 9});
        elbow.curveTo({0, y}, {0, y}, {9, y});
        elbow.lineTo({65, y});
        // The half circle joins the top edge of the bar to its bottom edge 18 points lower, giving
        // it a rounded right end.
        elbow.addArc({65, y + 9}, 9, 1.5 * M_PI, 0.5 * M_PI, false);
        elbow.lineTo({12, y + 18});
        elbow.curveTo({6, y + 18}, {6, y + 18}, {6, y + 24});
        elbow.lineTo({6, B - 3});
        elbow.curveTo({6, B}, {0, B}, {0, B - 3});
        elbow.closeSubpath();
        ctx.saveGState();
        ctx.setFillColor(toColor(C));
        ctx.fill(elbow);
        ctx.restoreGState();
        // From the elbow's rounded corner to the tag's right edge.
        const AttributedString tag = gutterTag(item.tag, TextAttributes(Theme::display(12), toColor(Theme::ink(C)), 1), 56);
        TextLayout layout(tag);
        const CGSize s = layout.size();
        layout.draw(cr, {65 - s.width, y + 9 - s.height / 2});
    } else {
        ctx.saveGState();
        ctx.setFillColor(toColor(C.withAlpha(0.55)));
        // The cassette look has a thin upright line instead of the elbow, at least 12 points long.
        ctx.fill(CGRect(2, y + 3, 1.5, std::max(B - y - 6, 12.0)));
        ctx.restoreGState();
        const AttributedString tag =
            gutterTag(item.tag, TextAttributes(Font::monospacedSystem(11, Font::Weight::semibold), toColor(C), 0.6), 68);
        TextLayout layout(Theme::crt(tag));
        const CGSize s = layout.size();
        layout.draw(cr, {74 - s.width, y + 9 - s.height / 2});
    }
    if (item.at) {
        const AttributedString time(clock(*item.at), TextAttributes(Theme::display(11), toColor(Theme::palette().text.withAlpha(0.35))));
        TextLayout layout(time);
        layout.draw(cr, {74 - layout.size().width, y + 22});
    }
    if (item.kind == Kind::ask) {
        const CGRect card(84, y - 2, T + 4, h + 4);
        TileDrawing::fillRounded(ctx, card, 10, C.withAlpha(0.14));
        ctx.saveGState();
        ctx.setStrokeColor(toColor(C));
        ctx.setLineWidth(1.5);
        ctx.stroke(Path::roundedRect(card, 10));
        ctx.restoreGState();
        // The width T - 24 is the one build measured with; another would wrap the text differently
        // from the height reserved for it.
        const RichTextLayout body(laid(r.body), T - 24);
        const double bh = std::ceil(body.height());
        body.draw(cr, {96, y + 8}, 0, bh);
        // Only the last open question takes answers, and only while the session can, unless it was
        // read from a terminal screen.
        std::optional<std::size_t> lastAsk;
        // There is no break, so the last question wins, answered or not: a later question closes
        // an earlier one to clicks even when that one is still open.
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].item.kind == Kind::ask) lastAsk = i;
        // These three tags take answers even when `canAnswer` is false, but the question must
        // still be open and the last one.
        const bool answerable = item.open && (canAnswer || item.tag == "SORLET" || item.tag == "PICK" || item.tag == "SCREEN") &&
                                lastAsk == index;
        const auto it = toggled.find(item.id);
        const auto pills = StreamRender::pillRows(item, T, it == toggled.end() ? std::set<int>{} : it->second, pillLabelWidth);
        double top = y + 8 + bh + 8;
        for (const auto& rowPills : pills) {
            double x = 96;
            for (const StreamRender::Pill& pill : rowPills) {
                const CGRect rect(x, top, pill.width, 24);
                SRGBColour labelColour = C.withAlpha(0.45);
                // Filled only where a click answers: a question that cannot be answered from here
                // shows its options as outlines.
                if (pill.chosen || answerable) {
                    TileDrawing::fillRounded(ctx, rect, 12, C);
                    labelColour = Theme::ink(C);
                } else {
                    ctx.saveGState();
                    ctx.setStrokeColor(toColor(C.withAlpha(0.35)));
                    ctx.setLineWidth(1);
                    ctx.stroke(Path::roundedRect(rect, 12));
                    ctx.restoreGState();
                }
                const AttributedString label(pill.label, TextAttributes(Theme::display(13), toColor(labelColour), 1));
                TextLayout::Options o;
                // The label has 20 points less than its pill and is cut with an ellipsis when it
                // does not fit.
                o.width = pill.width - 20;
                o.truncation = TextTruncation::end;
                TextLayout layout(label, o);
                layout.draw(cr, {x + 14, top + 12 - layout.size().height / 2});
                // Only pills that can answer become clickable. The pill's own index is stored,
                // because its place in a wrapped row says nothing about which option it is.
                if (answerable) optionHits.emplace_back(rect, pill.index);
                x += pill.width + 8;
            }
            // A pill is 24 points high, so a step of 34 leaves 10 between rows.
            top += 34;
        }
        if (r.detail) {
            const RichTextLayout detail(laid(*r.detail), T - 24);
            detail.draw(cr, {96, top}, 0, y + h - top);
        }
        return;
    }
    const RichTextLayout& layout = rowLayout(index, T);
    // The limits are relative to the top of the row. A dirty area from 500 to 700 and a row at 450
    // give 30 to 270, with the 20 points of slack included.
    layout.draw(cr, {textX, y}, dirty.origin.y - y - 20, dirty.origin.y + dirty.size.height - y + 20);
    const double bh = std::ceil(layout.height());
    // Thumbnails take a strip 96 points high at the foot of the row, plus 8 points of space above
    // it.
    const double s = item.images.empty() ? 0 : 104;
    if (r.detail) {
        const RichTextLayout detail(laid(*r.detail), T);
        ctx.saveGState();
        // The detail may be taller than the room the row gives it, so it is clipped before it can
        // run into the thumbnails or the next row.
        ctx.clipToRect(CGRect(textX, y + bh + 4, T, std::max(0.0, h - bh - 4 - s)));
        detail.draw(cr, {textX, y + bh + 4}, 0, h);
        ctx.restoreGState();
    }
    double x = textX;
    for (std::size_t i = 0; i < item.images.size(); ++i) {
        const auto image = thumb(item, i);
        if (!image) continue;
        const CGSize size = image->size();
        if (size.height <= 0) continue;
        const double ratio = size.width / size.height;
        // Images are fitted to 96 points of height and at most 220 of width. One of 400 by 100
        // would be 384 wide, so it becomes 220 by 55 and is centred in the strip, 20.5 points
        // down.
        const double w = std::min(ratio * 96, 220.0);
        const double dh = w / ratio;
        // The first image that does not fit ends the strip; those after it are neither drawn nor
        // clickable.
        if (x + w > textX + T) break;
        const CGRect rect(x, y + h - 96 + (96 - dh) / 2, w, dh);
        ctx.saveGState();
        ctx.clip(Path::roundedRect(rect, 8));
        ctx.draw(*image, rect);
        ctx.restoreGState();
        ctx.saveGState();
        ctx.setStrokeColor(toColor(C.withAlpha(0.8)));
        ctx.setLineWidth(1.5);
        ctx.stroke(Path::roundedRect(rect.insetBy(0.75, 0.75), 8));
        ctx.restoreGState();
        // Stores the index within the item's images, which stays right when an undecodable one
        // before it was skipped.
        thumbHits.push_back({rect, item.id, i});
        x += w + 8;
    }
}

// --- Hit tests, clicks, menus and copying --------------------------------------------------------

const StreamView::Row* StreamView::row(CGPoint p) const {
    // The 4 points above and below match the highlight of a picked row. Where two rows both reach
    // the point, the upper one is taken.
    for (const Row& r : rows_)
        if (r.y - 4 <= p.y && p.y <= r.y + r.h + 4) return &r;
    return nullptr;
}

namespace {

struct Glyph {
    std::size_t row;
    std::int32_t character;
    CGPoint local;
};

}  // namespace

namespace {

// Whether a point lies on the glyph of a character (its box grown by 2 points): the nearest
// character of a line is not enough, a click past the end of a link's line opens nothing.
bool onGlyph(const RichTextLayout& layout, std::int32_t c, CGPoint local) {
    for (const CGRect& box : layout.rects(c, 1))
        if (box.insetBy(-2, -2).contains(local)) return true;
    return false;
}

}  // namespace

std::optional<Url> StreamView::linkHit(CGPoint p) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        if (!(r.y <= p.y && p.y <= r.y + r.h)) continue;
        // Question text is drawn at another offset, so this arithmetic would name the wrong
        // character there.
        if (p.x < textX || r.item.kind == Kind::ask) return std::nullopt;
        const RichTextLayout& layout = rowLayout(i, StreamRows::textWidth(bounds().size.width));
        const CGPoint local{p.x - textX, p.y - r.y};
        // Below the body lie the detail and the thumbnails, which carry no links.
        if (local.y > layout.height()) return std::nullopt;
        const auto c = layout.characterAt(local);
        // characterAt may name a character the pointer is not on, so onGlyph has the last word.
        if (!c || *c >= r.body.length() || !onGlyph(layout, *c, local)) return std::nullopt;
        const StyledAttrs a = r.body.at(*c);
        if (!a.link) return std::nullopt;
        return Url::parse(*a.link);
    }
    return std::nullopt;
}

// Finds the body character under a point and, when it can be copied, the whole stretch it belongs
// to. Works like linkHit, but leaves out tool rows as well.
std::optional<StreamView::TextHit> StreamView::textHit(CGPoint p) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        if (!(r.y <= p.y && p.y <= r.y + r.h)) continue;
        if (p.x < textX || r.item.kind == Kind::ask || r.item.kind == Kind::tool) return std::nullopt;
        const RichTextLayout& layout = rowLayout(i, StreamRows::textWidth(bounds().size.width));
        const CGPoint local{p.x - textX, p.y - r.y};
        if (local.y > layout.height()) return std::nullopt;
        const auto c = layout.characterAt(local);
        if (!c || *c >= r.body.length() || !onGlyph(layout, *c, local)) return std::nullopt;
        TextHit hit{i, *c, std::nullopt};
        const StyledAttrs a = r.body.at(*c);
        if (a.copy) {
            // The run of the copy attribute around the character.
            std::int32_t start = *c, end = *c;
            while (start > 0 && r.body.at(start - 1).copy == a.copy) --start;
            while (end < r.body.length() && r.body.at(end).copy == a.copy) ++end;
            CGRect box;
            bool first = true;
            // A stretch over several lines has several rectangles, which are merged into one box.
            // It is moved from layout to view coordinates afterwards.
            for (const CGRect& rect : layout.rects(start, end - start)) {
                box = first ? rect : box.unionWith(rect);
                first = false;
            }
            box.origin.x += textX;
            box.origin.y += r.y;
            hit.copy = std::make_pair(*a.copy, box);
        }
        return hit;
    }
    return std::nullopt;
}

std::optional<std::pair<DiffRef, CGRect>> StreamView::diffHit(CGPoint p) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        if (!(r.y <= p.y && p.y <= r.y + r.h)) continue;
        // Diff lines can be hit only in a change that is unfolded.
        if (p.x < textX || !r.item.change || !expanded.contains(r.item.id)) return std::nullopt;
        const double T = StreamRows::textWidth(bounds().size.width);
        const RichTextLayout& layout = rowLayout(i, T);
        const CGPoint local{p.x - textX, p.y - r.y};
        if (local.y > layout.height()) return std::nullopt;
        // The x is held to the first point of the line, so a click anywhere along it finds its
        // first character. That makes the whole line a target, even past the end of its text.
        const auto c = layout.characterAt({std::min(local.x, 1.0), local.y});
        if (!c || *c >= r.body.length()) return std::nullopt;
        const StyledAttrs a = r.body.at(*c);
        if (!a.diff) return std::nullopt;
        std::int32_t start = *c, end = *c;
        while (start > 0 && r.body.at(start - 1).diff == a.diff) --start;
        while (end < r.body.length() && r.body.at(end).diff == a.diff) ++end;
        const auto rects = layout.rects(start, end - start);
        if (rects.empty()) return std::nullopt;
        // The box spans the full text width but only the first visual line, also when the diff
        // line wraps.
        return std::make_pair(*a.diff, CGRect(textX, r.y + rects.front().origin.y, T, rects.front().size.height));
    }
    return std::nullopt;
}

// Tests pills, thumbnails, copyable text and diff lines in the order mouseDown does, so what glows
// is what a click would reach. The string tells targets apart, such as "opt2" for the pill with
// index 2.
std::optional<HoverTarget> StreamView::hoverTarget(CGPoint p) {
    for (const auto& [rect, option] : optionHits)
        if (rect.contains(p)) return HoverTarget{rect, 12, "opt" + std::to_string(option)};
    for (const ThumbHit& t : thumbHits)
        if (t.rect.contains(p)) return HoverTarget{t.rect, 8, "img" + t.id + "#" + std::to_string(t.index)};
    if (auto hit = textHit(p); hit && hit->copy)
        return HoverTarget{hit->copy->second.insetBy(-3, -1), 5, "code" + std::to_string(hit->row) + ":" + hit->copy->first};
    if (auto diff = diffHit(p))
        return HoverTarget{diff->second.insetBy(-4, -1), 4, "diff" + std::to_string(static_cast<long long>(diff->second.origin.y))};
    return std::nullopt;
}

void StreamView::mouseMoved(const Event& e) {
    hoverMoved(*this, e);
    if (linkHit(convertFromWindow(e.locationInWindow))) {
        Cursor::pointingHand().set();
        overLink = true;
    } else if (overLink) {
        // The arrow is set once, on leaving a link, so that other moves do not override a cursor
        // set elsewhere.
        Cursor::arrow().set();
        overLink = false;
    }
}

// Goes from the smallest targets to the row as a whole, and the first that acts ends the click.
// The order matters because pills, links and copyable text lie inside rows that themselves fold,
// open or become picked.
void StreamView::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    for (const auto& [rect, option] : optionHits)
        if (rect.contains(p)) {
            glow.press();
            if (onAnswer) onAnswer(option);
            return;
        }
    for (const ThumbHit& t : thumbHits) {
        if (!t.rect.contains(p)) continue;
        // The hit holds an id and an index instead of a pointer, since `items` may have changed
        // since the draw; both are checked again here.
        const auto it = std::ranges::find_if(items, [&](const AgentStream::Item& i) { return i.id == t.id; });
        if (it != items.end() && t.index < it->images.size()) {
            const auto bytes = Base64::decode(it->images[t.index]);
            const auto image = thumb(*it, t.index);
            if (bytes && image) {
                glow.press();
                if (onImage) onImage(*image, *bytes);
                return;
            }
        }
        // The thumbnail could not be opened, so the click goes on to the tests below.
        break;
    }
    if (auto url = linkHit(p)) {
        glow.press();
        // Links that are neither files nor relative paths go to the system; the rest are resolved
        // against the session's folder and must name an existing regular file.
        if (!url->isFile() && url->scheme() != LinkFinder::relativeScheme) {
            URLOpener::open(url->absolute());
            Log::info("stream: opened " + logged(*url));
            return;
        }
        const auto resolved = LinkFinder::resolve(*url, cwdForPaths ? cwdForPaths() : std::nullopt);
        if (resolved && isFile(resolved->path())) {
            if (onOpenPath) onOpenPath(*resolved);
            Log::info("stream: opened " + resolved->path() + " in VORN·DOC");
        } else if (onPathMissing) {
            // The extra 1 skips the colon after the scheme, so a remainder of "a%20b" is reported
            // as "a b". If it cannot be decoded, the whole URL is reported.
            onPathMissing(url->isFile() ? url->path()
                                        : Url::percentDecoded(url->absolute().substr(LinkFinder::relativeScheme.size() + 1))
                                              .value_or(url->absolute()));
        }
        return;
    }
    if (auto hit = textHit(p); hit && hit->copy) {
        putString(hit->copy->first);
        glow.press();
        showCopied(hit->copy->second);
        return;
    }
    if (auto diff = diffHit(p)) {
        glow.press();
        if (onComment) onComment(diff->first, diff->second);
        return;
    }
    const Row* r = row(p);
    // A CREW row whose run is not known falls through and is treated like any other row.
    if (r && r->item.tag == "CREW" && onOpenSubagent)
        if (const Subagents::Run* found = run(r->item.id)) {
            glow.press();
            onOpenSubagent(found->meta.id);
            return;
        }
    if (r && (r->item.change || !r->item.changes.empty() || r->item.handback)) {
        const std::string id = r->item.id;
        // erase returns 0 when the item was folded, and it is then inserted, so one line toggles
        // both ways. The relayout that follows clears `rows_`, after which `r` must not be read.
        if (!expanded.erase(id)) expanded.insert(id);
        glow.press();
        relayout();
        return;
    }
    // Keyboard focus is what lets performKeyEquivalent accept the copy shortcut for this view.
    if (window()) window()->makeFirstResponder(this);
    // A click on empty space or on the row already picked clears the pick.
    if (!r || (picked && *picked == r->item.id)) picked.reset();
    else picked = r->item.id;
    setNeedsDisplay();
}

void StreamView::showCopied(const CGRect& region) {
    if (!layer()) return;
    // One confirmation at a time: a newer copy replaces the tag of the last.
    std::vector<std::shared_ptr<Layer>> old;
    // The old tags are collected first, because removing one changes the list being walked.
    for (const auto& sub : layer()->sublayers())
        if (sub->name == "copied") old.push_back(sub);
    for (const auto& sub : old) sub->removeFromSuperlayer();
    auto tag = std::make_shared<TextLayer>();
    tag->contentsScale = 2;
    tag->attributedString = AttributedString("COPIED", TextAttributes(Theme::display(11), toColor(Theme::accent(3)), 1));
    tag->name = "copied";
    // The tag stands 6 points right of the region but stays inside the view: beside a region
    // ending at 590 in a view 600 wide, it starts at 540 rather than 596.
    tag->setFrame(CGRect(std::min(region.origin.x + region.size.width + 6, bounds().size.width - 60), region.origin.y, 60, 14));
    layer()->addSublayer(tag);
    // It rises 10 points as it fades, then leaves the tree.
    Transaction::begin();
    auto fade = BasicAnimation::make("opacity");
    fade->fromValue = 1.0;
    fade->toValue = 0.0;
    auto rise = BasicAnimation::make("position.y");
    rise->byValue = -10.0;
    for (const auto& part : {fade, rise}) {
        part->duration = copiedSeconds;
        part->fillMode = FillMode::forwards;
    }
    auto group = AnimationGroup::make();
    group->animations = {fade, rise};
    group->duration = copiedSeconds;
    group->timingFunction = TimingFunction::named(TimingFunction::Name::easeOut);
    group->fillMode = FillMode::forwards;
    // Keeps the faded end state until the completion block removes the tag; otherwise it could
    // flash back at full opacity.
    group->removedOnCompletion = false;
    tag->addAnimation(group, "copied");
    Transaction::setAnimationDuration(copiedSeconds);
    std::weak_ptr<Layer> weakTag = tag;
    Transaction::setCompletionBlock([weakTag] {
        if (auto t = weakTag.lock()) t->removeFromSuperlayer();
    });
    Transaction::commit();
}

// Searches the rows shown, so a pick hidden by a filter gives null. The pointer leads into `rows_`
// and does not outlive the next relayout.
const AgentStream::Item* StreamView::pickedItem() const {
    if (!picked) return nullptr;
    for (const Row& r : rows_)
        if (r.item.id == *picked) return &r.item;
    return nullptr;
}

void StreamView::rightMouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    auto menu = Menu::make();
    if (const Row* r = row(p)) {
        // The menu's copy actions work on the picked item, so the row under the pointer is picked
        // before the menu opens.
        picked = r->item.id;
        setNeedsDisplay();
        const AgentStream::Item item = r->item;
        if (auto hit = textHit(p)) {
            if (hit->copy) {
                const std::u16string units = Utf16Text::fromUtf8(hit->copy->first);
                // Up to 40 UTF-16 units are shown whole; longer text is cut to 39 plus the
                // ellipsis. The full text is what gets copied.
                const std::string shown = units.size() <= 40 ? hit->copy->first : Utf16Text::toUtf8(units.substr(0, 39)) + "…";
                auto copy = menu->addItem("Copy “" + shown + "”", [](MenuItem& m) { copyText(m); });
                copy->representedObject = hit->copy->first;
            }
            // The paragraph of the body holding the hit character.
            const std::u16string body = rows_[hit->row].body.utf16();
            const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(hit->character), body.size());
            // Searches back from the unit before the hit, so a hit on a line break belongs to the
            // line it ends. In "ab\ncd" a hit at 4 finds the break at 2 and starts at 3.
            const std::size_t start = at == 0 ? 0 : body.rfind(u'\n', at - 1) == std::u16string::npos ? 0 : body.rfind(u'\n', at - 1) + 1;
            // With no further line break find gives npos, and min turns that into the end of the
            // body.
            const std::size_t end = std::min(body.find(u'\n', at), body.size());
            const std::string line(UnicodeText::trimWhite(Utf16Text::toUtf8(body.substr(start, end - start))));
            if (!line.empty()) {
                auto copyLine = menu->addItem("Copy Line", [](MenuItem& m) { copyText(m); });
                copyLine->representedObject = line;
            }
        }
        menu->addItem("Copy Message · Markdown", [this](MenuItem&) { copyPicked(); });
        if (item.detail && (item.kind == Kind::tool || item.kind == Kind::cmd))
            menu->addItem("Copy with Result", [this](MenuItem&) { copyPickedFull(); });
        if (!item.images.empty()) menu->addItem("Copy Image", [this](MenuItem&) { copyPickedImage(); });
        menu->addItem(MenuItem::separator());
    }
    menu->addItem("Copy All Shown", [this](MenuItem&) { copyAll(); });
    lastMenu = menu;
    menu->popUp(nullptr, p, this);
}

bool StreamView::performKeyEquivalent(const Event& e) {
    const uint64_t mods = e.modifierFlags & NSEventModifierFlagDeviceIndependentFlagsMask;
    // Command must be down and no other modifier with it, so Shift-Command-C is left alone.
    const bool commandOnly = (mods & ~static_cast<uint64_t>(NSEventModifierFlagCommand)) == 0 && (mods & NSEventModifierFlagCommand);
    if (commandOnly && e.charactersIgnoringModifiers == "c" && window() && window()->firstResponder() == this && picked) {
        const AgentStream::Item* item = nullptr;
        // Searches `items` rather than the rows, so a picked message that a filter now hides can
        // still be copied. The pinned prompt is kept apart and is tried next.
        for (const AgentStream::Item& i : items)
            if (i.id == *picked) {
                item = &i;
                break;
            }
        if (!item && prompt_ && prompt_->id == *picked) item = &*prompt_;
        if (item) {
            putString(text(*item, true));
            glow.press();
            return true;
        }
    }
    return View::performKeyEquivalent(e);
}

void StreamView::copyPicked() {
    if (const AgentStream::Item* item = pickedItem()) putString(text(*item, false));
}

void StreamView::copyPickedFull() {
    if (const AgentStream::Item* item = pickedItem()) putString(text(*item, true));
}

void StreamView::copyPickedImage() {
    const AgentStream::Item* item = pickedItem();
    if (!item || item->images.empty()) return;
    const auto bytes = Base64::decode(item->images[0]);
    // Checks that the first image decodes before the pasteboard is cleared, so a bad image does
    // not cost the user what was there.
    if (!bytes || !thumb(*item, 0)) return;
    Pasteboard& board = Pasteboard::general();
    board.clearContents();
    board.setData(*bytes, PasteboardType::png);
}

// Joins the rows shown, in order, with a blank line between them. A row with a time starts like
// "[09:05:03] " before its tag; one without starts at the tag.
void StreamView::copyAll() {
    std::string out;
    for (const Row& r : rows_) {
        if (!out.empty()) out += "\n\n";
        if (r.item.at) out += "[" + clock(*r.item.at) + "] ";
        out += r.item.tag + ": " + text(r.item, true);
    }
    putString(out);
}

}  // namespace vorn
