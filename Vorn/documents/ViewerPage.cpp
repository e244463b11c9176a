/*
 * Paints the viewer's documents natively in place of a script-driven web page. The host's calls
 * arrive as text in evaluateChecked(): Vorn.theme stores colours, Vorn.render turns the payload
 * into a list of blocks and starts loading its pictures. layOut() gives each block a top and a
 * height for one width, and draw() and scroll() both rely on those, so whatever changes a height
 * has to reset laidWidth_. Messages go back over the bridge's channel: ready after the load,
 * follow or external when a link is clicked.
 */
#include "Vorn/documents/ViewerPage.h"

#include <algorithm>
#include <cmath>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/RichText.h"
#include "Platform/graphics/SvgImage.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/web/PageText.h"
#include "Platform/web/URLSchemeTask.h"
#include "VornCore/documents/ViewerBridge.h"
#include "VornCore/text/Url.h"

namespace vorn {

namespace {

using json = nlohmann::json;
using PageBlocks::Block;
using PageBlocks::Tone;

constexpr double kMargin = 24;
constexpr double kGap = 10;
// Table rows have this fixed height in both layOut() and draw(), so ten rows always take 220
// points and long cells are cut instead of wrapped.
constexpr double kRowHeight = 22;
constexpr double kPictureMaxHeight = 640;

// Accepts exactly "#rrggbb" in either case. Anything else gives no colour, and the theme entry is
// then skipped.
std::optional<Color> parseHex(const json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    unsigned rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        rgb = rgb * 16 + static_cast<unsigned>(digit);
    }
    // "#ff9900" is gathered as 0xff9900 and split into 255, 153 and 0.
    return Color::rgb255(static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xff), static_cast<int>(rgb & 0xff));
}

double headingSize(int level) {
    static const double sizes[] = {26, 21, 18, 16, 15, 14};
    // Levels outside 1 to 6 are pulled to the nearest end: 0 gives 26 and 9 gives 14.
    return sizes[std::clamp(level, 1, 6) - 1];
}

bool isCodeLike(const Block& b) { return b.kind == Block::Kind::code; }

// An HTML document in the page's blocks: its title on top, then every block in the kind of the
// element that began it, its links inline where they stand (scripts and styles are never read).
PageBlocks::Document fromHTML(std::string_view html) {
    PageBlocks::Document doc;
    PageText::Page page = PageText::read(html);
    if (!page.title.empty()) {
        Block title(Block::Kind::heading);
        title.level = 1;
        title.spans.push_back({page.title});
        // The title gets an anchor like any other heading, so a fragment can lead to it.
        title.anchor = PageBlocks::slug(page.title);
        doc.blocks.push_back(std::move(title));
    }
    // The links keep their order and none is dropped, because the runs below refer to them by
    // index.
    for (const auto& link : page.links) doc.links.push_back(link.href);
    bool inTable = false;
    for (const auto& part : page.parts) {
        using Kind = PageText::Part::Kind;
        if (part.kind == Kind::row) {
            // Consecutive rows make one table, its first row the head; a cell's text is its runs.
            std::vector<std::string> cells;
            for (size_t i = 0; i < part.runs.size(); ++i) {
                // A new cell starts where the cell number changes: runs numbered 0, 0, 1 with the
                // texts "a", "b", "c" become "ab" and "c".
                if (i == 0 || part.runs[i].cell != part.runs[i - 1].cell) cells.emplace_back();
                cells.back() += part.runs[i].text;
            }
            // While inTable holds, the last block is the table being filled, since any other part
            // clears the flag before adding its own block.
            if (!inTable) doc.blocks.emplace_back(Block::Kind::table);
            doc.blocks.back().rows.push_back(std::move(cells));
            inTable = true;
            continue;
        }
        inTable = false;
        Block b(part.kind == Kind::heading        ? Block::Kind::heading
                : part.kind == Kind::item         ? Block::Kind::item
                : part.kind == Kind::quote        ? Block::Kind::quote
                : part.kind == Kind::preformatted ? Block::Kind::code
                                                  : Block::Kind::paragraph);
        if (part.kind == Kind::heading) b.level = part.level;
        if (part.kind == Kind::item) b.marker = "\u2022";
        for (const auto& run : part.runs) {
            // A run without a link has a negative index. An index past the list is treated the
            // same way, so no span points at a link that does not exist.
            const bool linked = run.link >= 0 && static_cast<size_t>(run.link) < doc.links.size();
            b.spans.push_back({run.text, false, false, b.kind == Block::Kind::code, linked ? Tone::accent : Tone::plain,
                               linked ? run.link : -1});
        }
        // The slug is made from the block's text, so this has to wait until the spans are in.
        if (b.kind == Block::Kind::heading) b.anchor = PageBlocks::slug(b.text());
        doc.blocks.push_back(std::move(b));
    }
    return doc;
}

// Whether a link names an address of its own ("https:", "mailto:") rather than a path.
bool hasScheme(const std::string& href) {
    // "mailto:x" has a scheme. "a/b:c" has none, because of the slash before the colon, and "1a:x"
    // has none, because a scheme starts with a letter.
    size_t colon = href.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = href[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return std::isalpha(static_cast<unsigned char>(href[0])) != 0;
}

}  // namespace

void ViewerPage::install() {
    // The program is chosen by address, so the host has to load exactly this one. Each page made
    // here starts without colours or document, which is why the host sends both after ready.
    WebView::registerPageProgram(std::string(ViewerBridge::pageURL), [](const std::string&, const std::string&) {
        return std::make_unique<ViewerPage>();
    });
}

void ViewerPage::started(WebView& view) {
    // Stands for the page's lifetime: once the page is gone the weak pointer has expired and a
    // late callback returns before using anything of it.
    std::weak_ptr<bool> alive = alive_;
    WebView* target = &view;
    // The page's script runs after the load finished, then says it is ready.
    view.loop().post([alive, target] {
        if (alive.expired()) return;
        target->postScriptMessage(std::string(ViewerBridge::channel), json{{"action", "ready"}},
                                  WebView::originOf(std::string(ViewerBridge::pageURL)));
    });
}

void ViewerPage::evaluate(WebView& view, const std::string& script) { (void)evaluateChecked(view, script); }

// Understands a single call of the form name(JSON) and returns the error text, or nothing on
// success. No script is executed.
std::optional<std::string> ViewerPage::evaluateChecked(WebView& view, const std::string& script) {
    const size_t open = script.find('(');
    // With the last character a ")" and a "(" found before it, the length worked out below cannot
    // wrap round.
    if (open == std::string::npos || script.empty() || script.back() != ')')
        return "SyntaxError: Unexpected end of script";
    const std::string name = script.substr(0, open);
    // In "Vorn.theme({})" the bracket is at 10 and the length is 14, so 14 - 10 - 2 = 2 characters
    // from 11 are parsed. Parentheses inside the JSON do no harm, since only the first and the
    // last one count. Parsing without exceptions gives a discarded value on bad input.
    json argument = json::parse(script.substr(open + 1, script.size() - open - 2), nullptr, false);
    if (argument.is_discarded()) return "SyntaxError: Unexpected token";
    if (name == "Vorn.render") {
        render(view, argument);
        return std::nullopt;
    }
    if (name == "Vorn.theme") {
        // Colours are merged into those already held: a name not sent, or one with a malformed
        // value, keeps its earlier colour. Heights do not depend on colour, so a redraw is enough.
        if (argument.is_object())
            for (auto it = argument.begin(); it != argument.end(); ++it)
                if (auto colour = parseHex(it.value())) colours_[it.key()] = *colour;
        view.setNeedsDisplay();
        return std::nullopt;
    }
    // Only the part before the first dot is named, so "Foo.bar(1)" reports Foo.
    return "ReferenceError: Can't find variable: " + name.substr(0, name.find('.'));
}

void ViewerPage::render(WebView& view, const json& payload) {
    if (!payload.is_object()) return;
    // A key that is missing or not a string reads as empty text, so a partial payload still gives
    // a document.
    auto text = [&](const char* key) {
        auto it = payload.find(key);
        return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string kind = text("kind"), body = text("text"), name = text("name");
    const bool reloaded = payload.value("reloaded", false);
    std::optional<std::string> lang;
    if (auto it = payload.find("lang"); it != payload.end() && it->is_string()) lang = it->get<std::string>();

    // A kind not listed here is shown as code, with lang passed on when there is one.
    if (kind == "markdown") doc_ = PageBlocks::markdown(body);
    else if (kind == "html") doc_ = fromHTML(body);
    else if (kind == "diff") doc_ = PageBlocks::diff(body);
    else if (kind == "json") doc_ = PageBlocks::json(body);
    else if (kind == "csv") doc_ = PageBlocks::table(body, ',');
    else if (kind == "tsv") doc_ = PageBlocks::table(body, '\t');
    else if (kind == "image" || kind == "svg") doc_ = PageBlocks::picture(name);
    else doc_ = PageBlocks::code(body, lang);

    payload_ = payload;
    // Pictures are loaded again with every paint: a change on disk may be the picture's own.
    pictures_.clear();
    // A repaint of the same document keeps the reader's place; a new one starts at the top.
    if (!reloaded) scroll_ = 0;
    // A fragment left from the previous document must not move this one. The new one is kept until
    // layOut() knows where the blocks stand.
    pendingFragment_.reset();
    if (auto it = payload.find("fragment"); it != payload.end() && it->is_string()) pendingFragment_ = it->get<std::string>();
    // No view has this width, so the next layOut() measures afresh even when width and block count
    // are unchanged.
    laidWidth_ = -1;
    loadPictures(view);
    view.setNeedsDisplay();
}

// Requests each distinct picture of the document once. A block whose picture is absent draws a
// placeholder line, so painting does not wait for the answers.
void ViewerPage::loadPictures(WebView& view) {
    std::weak_ptr<bool> alive = alive_;
    WebView* target = &view;
    for (const auto& block : doc_.blocks) {
        // A source used by several blocks is requested once, since its entry below is made before
        // the load starts.
        if (block.kind != Block::Kind::image || pictures_.count(block.source)) continue;
        const std::string source = block.source;
        if (hasScheme(source) || source.empty()) {
            pictures_[source] = std::nullopt;  // the page's policy loads pictures of the document's folder only
            continue;
        }
        // An empty entry marks the picture as asked for, and it stays empty if the load or the
        // decoding fails.
        pictures_[source] = std::nullopt;
        // Decoding first keeps an escaped source from being escaped twice: "my%20pic.png" becomes
        // "my pic.png" and then "my%20pic.png" again, not "my%2520pic.png". If decoding fails, the
        // source is used as written.
        auto decoded = Url::percentDecoded(source);
        const std::string address = "vorn://doc/" + Url::percentEncodedPath(decoded.value_or(source));
        view.loadResource(address, [this, alive, target, source](int status, std::string bytes) {
            if (alive.expired()) return;
            if (status == 200) {
                const bool svg = source.size() > 4 && (source.ends_with(".svg") || source.ends_with(".SVG"));
                auto image = svg ? SvgImage::decode(bytes) : Image::decode(bytes);
                if (image) pictures_[source] = std::move(*image);
            }
            // The picture's real size replaces the placeholder's height, so every block below it
            // may move.
            laidWidth_ = -1;
            target->setNeedsDisplay();
        });
    }
}

// The fallback stands in for names the theme has not set, so the page can be drawn before any
// theme has arrived.
Color ViewerPage::colour(const std::string& name, Color fallback) const {
    auto it = colours_.find(name);
    return it == colours_.end() ? fallback : it->second;
}

namespace {

// draw() fills this by position, so a change in the order of the fields has to be made there too.
struct Ink {
    Color text, dim, accent, primary, added, removed, key, string, number;
};

Color toneColour(Tone tone, const Ink& ink) {
    switch (tone) {
    case Tone::plain: return ink.text;
    case Tone::dim: return ink.dim;
    case Tone::accent: return ink.accent;
    case Tone::primary: return ink.primary;
    case Tone::added: return ink.added;
    case Tone::removed: return ink.removed;
    case Tone::key: return ink.key;
    case Tone::string: return ink.string;
    case Tone::number: return ink.number;
    case Tone::note: return ink.dim;
    }
    // Reached only by a value outside the enumerators.
    return ink.text;
}

// One span as drawn: bold and italic as marked, code (or a monospaced block) in the monospaced face.
TextAttributes spanLook(const PageBlocks::Span& span, double size, bool mono, bool strong, Color colour) {
    Font::Weight weight = span.bold || strong ? Font::Weight::bold : Font::Weight::regular;
    // Inline code is set one point smaller than the text around it; in a monospaced block it keeps
    // the block's size.
    Font font = span.code || mono ? Font::monospacedSystem(mono ? size : size - 1, weight) : Font::system(size, weight);
    return TextAttributes{span.italic ? font.italic() : font, colour};
}

// A text block as paragraphs of runs (one paragraph per line of the block): bold, italic and code as
// marked, inline code in the monospaced face and its own colour so that it stands out of the prose,
// struck text with a line through it; a list item begins with its marker.
std::vector<RichParagraph> styled(const Block& b, const Ink& ink) {
    // layOut() measures with this function and draw() paints with it, so sizes and fonts chosen
    // here cannot drift apart between the two.
    const bool mono = isCodeLike(b) || b.kind == Block::Kind::table;
    const bool heading = b.kind == Block::Kind::heading;
    const double size = heading ? headingSize(b.level) : mono ? 12.5 : 14;
    // Starts with one empty paragraph, so add() always has a last one to append to, and a block
    // without spans still gives one.
    std::vector<RichParagraph> out(1);
    // Text continues the current paragraph and each line break opens a new one: "a\n\nb" gives
    // three paragraphs, the middle one without runs.
    auto add = [&out](const std::string& text, const Font& font, bool italic, Color colour, bool strike) {
        size_t start = 0;
        while (true) {
            const size_t end = text.find('\n', start);
            RichRun run;
            run.text = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            run.font = font;
            run.italic = italic;
            run.color = colour;
            run.strikethrough = strike;
            if (!run.text.empty()) out.back().runs.push_back(std::move(run));
            if (end == std::string::npos) break;
            out.emplace_back();
            start = end + 1;
        }
    };
    if (b.kind == Block::Kind::item) add(b.marker + " ", Font::system(size), false, ink.dim, false);
    for (const auto& span : b.spans) {
        const Font::Weight weight = span.bold || heading ? Font::Weight::bold : Font::Weight::regular;
        const Font font = span.code || mono ? Font::monospacedSystem(mono ? size : size - 1, weight) : Font::system(size, weight);
        // Headings are one colour throughout, links included. Inline code takes its own colour
        // only when its tone is plain, so a link in code still looks like a link.
        Color colour = heading ? ink.accent : toneColour(span.tone, ink);
        if (span.code && !mono && !heading && span.tone == Tone::plain) colour = ink.string;
        add(span.text, font, span.italic, colour, span.strike);
    }
    return out;
}

// Draws laid-out paragraphs in a rectangle of the view, their top at the rectangle's top (centred
// when the rectangle is taller).
void drawParagraphs(const View& view, GraphicsContext& ctx, const RichTextLayout& layout, const CGRect& rect) {
    // A layout of 30 points in a rectangle of 40 starts 5 points down; one that is too tall starts
    // at the top and is not shifted up.
    const double top = rect.minY() + std::max(0.0, (rect.height() - layout.height()) / 2);
    ctx.saveGState();
    if (!view.isFlipped()) {
        // The context runs y up here; the paragraphs are laid out top down, so turn it back locally.
        ctx.translateBy(0, rect.minY() + rect.maxY());
        // Together with the shift above, y becomes minY + maxY - y. In a rectangle from 100 to
        // 140, y = 100 lands on 140, its upper edge. The saved state is restored after drawing, so
        // the flip does not reach other blocks.
        ctx.scaleBy(1, -1);
    }
    layout.draw(ctx.cairo(), CGPoint{rect.minX(), top}, 0, layout.height());
    ctx.restoreGState();
}

// A table cell: the head row bold in the accent, the others in the text colour, each keeping its
// own emphasis, code and links where the source marked them.
AttributedString cellText(const Block& b, size_t row, size_t column, const Ink& ink) {
    const bool head = row == 0;
    const Color base = head ? ink.accent : ink.text;
    // Spans may be missing for a row or a column, and the cell's plain text is used then, so a
    // table built from rows alone still draws.
    if (row >= b.cellSpans.size() || column >= b.cellSpans[row].size())
        return AttributedString(b.rows[row][column], TextAttributes{Font::monospacedSystem(12, head ? Font::Weight::bold : Font::Weight::regular), base});
    AttributedString out;
    for (const auto& span : b.cellSpans[row][column])
        out.append(span.text, spanLook(span, 12, true, head, span.tone == Tone::plain ? base : toneColour(span.tone, ink)));
    return out;
}

TextAlignment cellAlignment(const Block& b, size_t column) {
    // Columns without a stated alignment go to the left.
    if (column >= b.align.size()) return TextAlignment::left;
    switch (b.align[column]) {
    case Block::Align::center: return TextAlignment::center;
    case Block::Align::right: return TextAlignment::right;
    case Block::Align::left:
    case Block::Align::none: return TextAlignment::left;
    }
    return TextAlignment::left;
}

// A quote at level 1 starts 18 + 14 = 32 points in; the 14 leave room for the bar drawn at its
// left.
double indentOf(const Block& b) { return b.level * 18.0 + (b.kind == Block::Kind::quote ? 14 : 0); }

}  // namespace

void ViewerPage::layOut(double width) {
    // Cheap when nothing has changed, so draw() and scroll() call it freely. The count is compared
    // too, since both index tops_ and heights_ by block.
    if (laidWidth_ == width && tops_.size() == doc_.blocks.size()) return;
    laidWidth_ = width;
    tops_.clear();
    heights_.clear();
    // Blank colours will do here because only sizes are measured.
    const Ink ink{};
    double y = kMargin;
    for (const auto& b : doc_.blocks) {
        // Has to match the width draw() gives the same block, or lines would wrap differently from
        // what was measured. Code loses 10 points on each side, and very narrow views still get
        // 40.
        const double room = std::max(40.0, width - 2 * kMargin - indentOf(b) - (isCodeLike(b) ? 20 : 0));
        double h = 0;
        switch (b.kind) {
        case Block::Kind::rule: h = 12; break;
        case Block::Kind::table: h = static_cast<double>(b.rows.size()) * kRowHeight; break;
        case Block::Kind::image: {
            auto it = pictures_.find(b.source);
            if (it != pictures_.end() && it->second) {
                CGSize s = it->second->size();
                // Pictures shrink to fit but are never enlarged. One of 1280 by 1280 in 800 points
                // of room takes the smallest of 1, 0.625 and 0.5 and is drawn at 640 by 640.
                double scale = std::min({1.0, room / std::max(1.0, s.width), kPictureMaxHeight / std::max(1.0, s.height)});
                h = s.height * scale;
            } else {
                h = 20;
            }
            break;
        }
        // Code gets 16 points more than its text, which draw() spends as 8 above and 8 below.
        default: h = RichTextLayout(styled(b, ink), room).height() + (isCodeLike(b) ? 16 : 0);
        }
        tops_.push_back(y);
        heights_.push_back(h);
        // A heading is followed by 14 points, other blocks by 10. A heading of 30 points at 24
        // puts the next block at 24 + 30 + 14 = 68.
        y += h + (b.kind == Block::Kind::heading ? kGap * 1.4 : kGap);
    }
    // Runs once per render: the block with the anchor is brought to just below the top margin. An
    // unknown fragment is dropped and the scroll position left alone.
    if (pendingFragment_) {
        for (size_t i = 0; i < doc_.blocks.size(); ++i)
            if (doc_.blocks[i].anchor == *pendingFragment_) {
                scroll_ = std::max(0.0, tops_[i] - kMargin);
                break;
            }
        pendingFragment_.reset();
    }
}

bool ViewerPage::draw(WebView& view, GraphicsContext& ctx, const CGRect& bounds) {
    const Color ground = colour("ground", Color::rgb255(5, 12, 20));
    const Color text = colour("text", Color::white(0.88));
    const Ink ink{text,
                  text.withAlpha(0.55),
                  colour("accent1", Color::rgb255(120, 180, 255)),
                  colour("primary", Color::rgb255(255, 153, 0)),
                  Color::rgb255(110, 200, 120),
                  colour("alert", Color::rgb255(230, 80, 70)),
                  colour("accent0", Color::rgb255(150, 190, 255)),
                  colour("accent2", Color::rgb255(160, 220, 150)),
                  colour("accent3", Color::rgb255(240, 190, 120))};
    ctx.setFillColor(ground);
    ctx.fill(bounds);
    // Before the first render only the ground is painted.
    if (payload_.is_null()) return true;
    // Has to come before tops_ and heights_ are read below, since the width may have changed since
    // the last drawing.
    layOut(bounds.width());
    const double height = bounds.height();
    // The view draws with y up: a block `top` points below the page's top edge sits at height − top.
    auto rectAt = [&](double x, double top, double w, double h) { return CGRect(x, height - (top - scroll_) - h, w, h); };
    // A block of 30 points at top 24 in a view 900 high, not scrolled, gets y = 900 - 24 - 30 =
    // 846; scrolling by 100 raises it to 946.
    for (size_t i = 0; i < doc_.blocks.size(); ++i) {
        const Block& b = doc_.blocks[i];
        const double top = tops_[i], h = heights_[i];
        // Blocks wholly above the view are skipped. The tops only increase, so the first block
        // below the view ends the loop.
        if (top + h - scroll_ < 0) continue;
        if (top - scroll_ > height) break;
        const double x = bounds.minX() + kMargin + indentOf(b);
        const double w = std::max(40.0, bounds.width() - 2 * kMargin - indentOf(b));
        switch (b.kind) {
        case Block::Kind::rule:
            ctx.setFillColor(ink.dim);
            ctx.fill(rectAt(x, top + 5, w, 1));
            break;
        case Block::Kind::table: {
            // The longest row sets the column count, so shorter rows leave blank cells at their
            // end. At least one is assumed, which keeps the division below valid for an empty
            // table.
            const size_t columns = std::max<size_t>(1, [&] {
                size_t n = 0;
                for (const auto& row : b.rows) n = std::max(n, row.size());
                return n;
            }());
            const double cell = w / static_cast<double>(columns);
            for (size_t r = 0; r < b.rows.size(); ++r) {
                const double rowTop = top + static_cast<double>(r) * kRowHeight;
                if (r == 0) {
                    ctx.setFillColor(ink.accent.withAlpha(0.18));
                    ctx.fill(rectAt(x, rowTop, w, kRowHeight));
                }
                for (size_t c = 0; c < b.rows[r].size(); ++c) {
                    TextLayout::Options options;
                    options.truncation = TextTruncation::end;
                    // Each cell keeps 4 points free on both sides, and text that does not fit is
                    // cut at its end.
                    options.width = cell - 8;
                    options.alignment = cellAlignment(b, c);
                    view.drawText(ctx, cellText(b, r, c, ink), rectAt(x + static_cast<double>(c) * cell + 4, rowTop, cell - 8, kRowHeight),
                                  options);
                }
                ctx.setFillColor(ink.dim.withAlpha(0.25));
                ctx.fill(rectAt(x, rowTop + kRowHeight - 1, w, 1));
            }
            break;
        }
        case Block::Kind::image: {
            auto it = pictures_.find(b.source);
            if (it != pictures_.end() && it->second) {
                CGSize s = it->second->size();
                double scale = std::min({1.0, w / std::max(1.0, s.width), kPictureMaxHeight / std::max(1.0, s.height)});
                ctx.draw(*it->second, rectAt(x, top, s.width * scale, s.height * scale));
            } else {
                // Covers a picture still loading as well as one refused or not decodable.
                AttributedString s("\u25a1 " + b.source + " \u2014 no preview", TextAttributes{Font::system(13), ink.dim});
                view.drawText(ctx, s, rectAt(x, top, w, h), TextLayout::Options{});
            }
            break;
        }
        default: {
            if (isCodeLike(b)) {
                ctx.setFillColor(text.withAlpha(0.06));
                ctx.fill(rectAt(x, top, w, h));
            }
            if (b.kind == Block::Kind::quote) {
                ctx.setFillColor(ink.accent);
                // The bar stands in the 14 points of extra indent that indentOf() gives a quote.
                ctx.fill(rectAt(x - 12, top, 3, h));
            }
            const double inset = isCodeLike(b) ? 10 : 0;
            const RichTextLayout layout(styled(b, ink), w - 2 * inset);
            // The factors turn an inset of 10 into 8 points above and 16 in all, the same 16
            // layOut() added for code. Other blocks have no inset and fill their rectangle.
            drawParagraphs(view, ctx, layout, rectAt(x + inset, top + inset * 0.8, w - 2 * inset, h - inset * 1.6));
        }
        }
    }
    return true;
}

std::optional<bool> ViewerPage::clickLink(WebView& view, size_t index) {
    // False means there was nothing to follow: the index is out of range or the link is empty.
    if (index >= doc_.links.size()) return false;
    const std::string& href = doc_.links[index];
    if (href.empty()) return false;
    const auto origin = WebView::originOf(std::string(ViewerBridge::pageURL));
    // Addresses with a scheme are left to the host to open outside; anything else is a path, which
    // the host resolves against the shown file.
    if (hasScheme(href)) view.postScriptMessage(std::string(ViewerBridge::channel), json{{"action", "external"}, {"url", href}}, origin);
    else view.postScriptMessage(std::string(ViewerBridge::channel), json{{"action", "follow"}, {"path", href}}, origin);
    return true;
}

void ViewerPage::scroll(WebView& view, double delta) {
    // The limits come from tops_ and heights_, so these have to fit the present width and document
    // first.
    layOut(view.bounds().width());
    const double end = tops_.empty() ? 0 : tops_.back() + heights_.back() + kMargin;
    // A positive delta moves towards the top. With the content ending at 1500 and a view of 900,
    // the position stays between 0 and 600; a document shorter than the view stays at 0.
    scroll_ = std::clamp(scroll_ - delta, 0.0, std::max(0.0, end - view.bounds().height()));
}

std::vector<std::string> ViewerPage::shown() const {
    std::vector<std::string> out;
    for (const auto& b : doc_.blocks) {
        // The limit is tested between blocks, so a table begun below it is listed with all its
        // rows.
        if (out.size() >= 200) break;
        if (b.kind == Block::Kind::table) {
            for (const auto& row : b.rows) {
                std::string line;
                for (const auto& cell : row) line += (line.empty() ? "" : " | ") + cell;
                out.push_back(line);
            }
        } else if (b.kind == Block::Kind::image) {
            out.push_back("[picture " + b.source + (pictures_.count(b.source) && pictures_.at(b.source) ? "]" : ", not shown]"));
        } else {
            // A heading of level 2 reads "## Title"; other blocks begin with their marker when
            // they have one.
            out.push_back((b.kind == Block::Kind::heading ? std::string(static_cast<size_t>(b.level), '#') + " " : b.marker.empty() ? "" : b.marker + " ") + b.text());
        }
    }
    return out;
}

json ViewerPage::drive(WebView& view, const json& request) {
    const std::string what = request.value("do", "state");
    if (what == "scroll") {
        // The sign is turned so that a positive "by" moves down the document, while scroll() takes
        // a positive delta as up.
        scroll(view, -request.value("by", 0.0));
        view.setNeedsDisplay();
    }
    json links = json::array();
    for (const auto& l : doc_.links) links.push_back(l);
    // The state is reported after any scrolling, so the caller sees the new position. A request
    // other than "scroll" changes nothing.
    return json{{"kind", payload_.value("kind", "")}, {"name", payload_.value("name", "")},
                {"blocks", doc_.blocks.size()}, {"links", links}, {"scroll", scroll_}, {"theme", colours_.size()}};
}

}  // namespace vorn
