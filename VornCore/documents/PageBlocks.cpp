/*
 * Turns document text into a flat list of blocks made of styled spans. Markdown goes through a
 * cmark-gfm tree that a reader walks recursively, appending blocks in reading order and collecting
 * link targets that spans refer to by index. Diff, JSON and code text is cut into lines or parsed,
 * then coloured by giving each span a tone, and separated values go through a small state machine.
 * Input that does not parse as JSON still yields blocks, with a note above the raw text. Lines,
 * records and the markdown walk stop at the shared block cap, so very long input is cut off there.
 */
#include "VornCore/documents/PageBlocks.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cctype>
#include <cstring>
#include <memory>

#include <nlohmann/json.hpp>

#include "VornCore/text/TextFolding.h"

namespace vorn::PageBlocks {

namespace {

using K = Block::Kind;

// The inline formatting in force at a point of the tree. It is passed by value, so a nested mark
// adds its flag for its own children only and the outer style returns afterwards. A link of -1
// means outside any link.
struct Style {
    bool bold = false, italic = false, code = false, strike = false;
    int link = -1;
};

// Walks the cmark tree and fills doc. The tree is only read and its strings are copied into spans,
// so doc outlives the tree.
class MarkdownReader {
public:
    Document doc;

    // The cap is tested before each block, not inside it: one paragraph split around pictures can
    // carry the count slightly past maxBlocks.
    void blocks(cmark_node* parent, int depth) {
        for (cmark_node* n = cmark_node_first_child(parent); n && doc.blocks.size() < maxBlocks; n = cmark_node_next(n))
            block(n, depth);
    }

private:
    // Appends the blocks for one node and recurses for containers. The depth counts enclosing
    // lists and quotes, and is stored as the level of paragraphs, items and code so that a flat
    // list still carries the nesting.
    void block(cmark_node* n, int depth) {
        const std::string type = cmark_node_get_type_string(n);
        switch (cmark_node_get_type(n)) {
        case CMARK_NODE_HEADING: {
            Block b{K::heading};
            b.level = cmark_node_get_heading_level(n);
            inlines(n, b, {});
            // Must follow inlines, since the slug is made from the spans it has just filled.
            b.anchor = slug(b.text());
            doc.blocks.push_back(std::move(b));
            return;
        }
        case CMARK_NODE_PARAGRAPH: {
            Block b{K::paragraph};
            b.level = depth;
            inlines(n, b, {});
            splitPictures(std::move(b));
            return;
        }
        case CMARK_NODE_LIST: {
            const bool ordered = cmark_node_get_list_type(n) == CMARK_ORDERED_LIST;
            // Only ordered lists use the start number: a list starting at 3 gets the markers "3.",
            // "4." and so on, whatever numbers the later source lines carry.
            int number = cmark_node_get_list_start(n);
            for (cmark_node* item = cmark_node_first_child(n); item; item = cmark_node_next(item)) {
                std::string marker = ordered ? std::to_string(number++) + "." : "\u2022";
                bool first = true;
                for (cmark_node* c = cmark_node_first_child(item); c && doc.blocks.size() < maxBlocks; c = cmark_node_next(c)) {
                    // Only an opening paragraph carries the marker. Later children, such as a
                    // second paragraph or a nested list, go through block one level deeper, so a
                    // list inside a top-level item yields items of level 1.
                    if (first && cmark_node_get_type(c) == CMARK_NODE_PARAGRAPH) {
                        Block b{K::item};
                        b.level = depth;
                        b.marker = marker;
                        inlines(c, b, {});
                        doc.blocks.push_back(std::move(b));
                    } else {
                        block(c, depth + 1);
                    }
                    first = false;
                }
            }
            return;
        }
        case CMARK_NODE_BLOCK_QUOTE: {
            // Quotes have no container block. The index marks where the quote's content begins,
            // and once it has been read the paragraphs added since are retagged as quotes.
            // Headings, items, code and pictures inside a quote keep their own kind, and
            // paragraphs of an inner quote were already retagged by the recursive call.
            const size_t start = doc.blocks.size();
            blocks(n, depth + 1);
            for (size_t i = start; i < doc.blocks.size(); ++i)
                if (doc.blocks[i].kind == K::paragraph) doc.blocks[i].kind = K::quote;
            return;
        }
        case CMARK_NODE_CODE_BLOCK: {
            Block b{K::code};
            b.level = depth;
            std::string text = cmark_node_get_literal(n) ? cmark_node_get_literal(n) : "";
            // cmark ends the literal with a newline, which would show as an empty last line. Just
            // one is removed, so blank lines written at the end of the code survive.
            if (!text.empty() && text.back() == '\n') text.pop_back();
            b.spans.push_back({text, false, false, true});
            const char* info = cmark_node_get_fence_info(n);
            // The language is the first word of the fence info: "rust ignore" gives "rust".
            // Without a space find returns npos and the whole string is taken.
            if (info && *info) b.lang = std::string(info).substr(0, std::string(info).find(' '));
            doc.blocks.push_back(std::move(b));
            return;
        }
        case CMARK_NODE_THEMATIC_BREAK: doc.blocks.push_back(Block{K::rule}); return;
        case CMARK_NODE_HTML_BLOCK: {
            // Raw HTML in a markdown file is shown as it is written, never run.
            Block b{K::code};
            std::string text = cmark_node_get_literal(n) ? cmark_node_get_literal(n) : "";
            while (!text.empty() && text.back() == '\n') text.pop_back();
            b.spans.push_back({text, false, false, true, Tone::dim});
            doc.blocks.push_back(std::move(b));
            return;
        }
        default: break;
        }
        // Node types of extensions are assigned at run time and cannot be case labels, so a table
        // is recognised by its type name after the switch.
        if (type == "table") {
            Block b{K::table};
            // One letter for each column; any other value means that the source asked for no
            // alignment. The loop also tests the pointer, so a null array leaves align empty.
            const uint8_t* aligns = cmark_gfm_extensions_get_table_alignments(n);
            for (uint16_t c = 0; aligns && c < cmark_gfm_extensions_get_table_columns(n); ++c)
                b.align.push_back(aligns[c] == 'l'   ? Block::Align::left
                                  : aligns[c] == 'c' ? Block::Align::center
                                  : aligns[c] == 'r' ? Block::Align::right
                                                     : Block::Align::none);
            for (cmark_node* row = cmark_node_first_child(n); row; row = cmark_node_next(row)) {
                std::vector<std::string> cells;
                std::vector<std::vector<Span>> styled;
                for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell)) {
                    // A cell keeps its emphasis, code and links, as a paragraph does.
                    Block scratch;
                    inlines(cell, scratch, {});
                    // The plain text has to be taken before the spans are moved out of scratch.
                    // Both forms are stored at the same row and cell index, so rows and cellSpans
                    // stay parallel.
                    cells.push_back(scratch.text());
                    styled.push_back(std::move(scratch.spans));
                }
                b.rows.push_back(std::move(cells));
                b.cellSpans.push_back(std::move(styled));
            }
            doc.blocks.push_back(std::move(b));
            return;
        }
        // A node type without a case of its own adds no block; its children are read in its place
        // at the same depth.
        blocks(n, depth);
    }

    // A picture gets a block of its own: text before and after it stays in paragraphs.
    void splitPictures(Block b) {
        Block current{b.kind};
        current.level = b.level;
        for (auto& span : b.spans) {
            // inlines marks a picture as a span whose text starts with this prefix. The prefix is
            // five characters long, the control character included, which is what substr(5) strips
            // to get the address.
            if (span.text.starts_with("\x01img:")) {
                // Pushed as a copy because current is used again: its kind and level serve the
                // text after the picture, and only its spans are cleared. The test keeps a
                // paragraph that opens with a picture from leaving an empty block in front.
                if (!current.spans.empty()) doc.blocks.push_back(current);
                current.spans.clear();
                Block picture{K::image};
                picture.source = span.text.substr(5);
                doc.blocks.push_back(std::move(picture));
                continue;
            }
            current.spans.push_back(std::move(span));
        }
        if (!current.spans.empty()) doc.blocks.push_back(std::move(current));
    }

    // Flattens the nested inline nodes below parent into the spans of b. Each mark copies the
    // style, sets its flag and recurses, so bold inside a link carries both.
    void inlines(cmark_node* parent, Block& b, Style style) {
        for (cmark_node* n = cmark_node_first_child(parent); n; n = cmark_node_next(n)) {
            const char* literal = cmark_node_get_literal(n);
            switch (cmark_node_get_type(n)) {
            case CMARK_NODE_TEXT: add(b, literal ? literal : "", style); break;
            // A line end inside a paragraph is only a blank, while a hard break keeps its newline.
            case CMARK_NODE_SOFTBREAK: add(b, " ", style); break;
            case CMARK_NODE_LINEBREAK: add(b, "\n", style); break;
            case CMARK_NODE_CODE: {
                Style s = style;
                s.code = true;
                add(b, literal ? literal : "", s);
                break;
            }
            // Inline HTML is added as ordinary text, so the tags appear as written.
            case CMARK_NODE_HTML_INLINE: add(b, literal ? literal : "", style); break;
            case CMARK_NODE_EMPH: {
                Style s = style;
                s.italic = true;
                inlines(n, b, s);
                break;
            }
            case CMARK_NODE_STRONG: {
                Style s = style;
                s.bold = true;
                inlines(n, b, s);
                break;
            }
            case CMARK_NODE_LINK: {
                Style s = style;
                // The size before the push is the index of the target pushed next. A link without
                // an address still stores an empty string, so that its index has an entry.
                s.link = static_cast<int>(doc.links.size());
                doc.links.push_back(cmark_node_get_url(n) ? cmark_node_get_url(n) : "");
                inlines(n, b, s);
                break;
            }
            case CMARK_NODE_IMAGE: {
                const char* url = cmark_node_get_url(n);
                // Pushed directly rather than through add, which could merge it into the text
                // before it. The picture's children, its alternative text, are not visited.
                b.spans.push_back({std::string("\x01img:") + (url ? url : "")});
                break;
            }
            default: {
                // Extension nodes have no type number of their own: strike-through is known by name.
                Style s = style;
                if (std::strcmp(cmark_node_get_type_string(n), "strikethrough") == 0) s.strike = true;
                inlines(n, b, s);
                break;
            }
            }
        }
    }

    // Joins text to the previous span when all styles match, because cmark may deliver one run of
    // text as several nodes.
    void add(Block& b, const std::string& text, const Style& s) {
        Span span{text, s.bold, s.italic, s.code, s.link >= 0 ? Tone::accent : Tone::plain, s.link};
        span.strike = s.strike;
        if (!b.spans.empty()) {
            Span& last = b.spans.back();
            // A picture marker has the plain style too, so without the last test the text after a
            // picture would be appended to its address: "b.png" followed by " now" would become
            // "b.png now".
            if (last.bold == span.bold && last.italic == span.italic && last.code == span.code && last.link == span.link &&
                last.tone == span.tone && last.strike == span.strike && !last.text.starts_with("\x01")) {
                last.text += text;
                return;
            }
        }
        b.spans.push_back(std::move(span));
    }
};

// The views point into text, which must outlive them. A CR before the newline is dropped, so
// Windows line ends read the same.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    // The comparison includes text.size(), so a piece after a final newline is read as an empty
    // line and removed below: "a\nb\n" gives two lines, and empty text gives none.
    while (start <= text.size() && out.size() < maxBlocks) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        start = end + 1;
    }
    if (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// Pretty JSON as coloured spans, two blanks an indent.
void pretty(const nlohmann::json& value, int indent, std::vector<Span>& out) {
    auto pad = [&](int n) { out.push_back({std::string(static_cast<size_t>(n) * 2, ' ')}); };
    if (value.is_object()) {
        if (value.empty()) return out.push_back({"{}"});
        out.push_back({"{\n"});
        size_t i = 0;
        for (auto it = value.begin(); it != value.end(); ++it, ++i) {
            pad(indent + 1);
            // Dumping the key as a JSON value restores its quotes and escapes. The replace handler
            // substitutes invalid UTF-8, where the default one would throw.
            out.push_back({nlohmann::json(it.key()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), false,
                           false, true, Tone::key});
            out.push_back({": "});
            pretty(it.value(), indent + 1, out);
            out.push_back({i + 1 < value.size() ? ",\n" : "\n"});
        }
        pad(indent);
        out.push_back({"}"});
    } else if (value.is_array()) {
        if (value.empty()) return out.push_back({"[]"});
        out.push_back({"[\n"});
        for (size_t i = 0; i < value.size(); ++i) {
            pad(indent + 1);
            pretty(value[i], indent + 1, out);
            out.push_back({i + 1 < value.size() ? ",\n" : "\n"});
        }
        pad(indent);
        out.push_back({"]"});
    } else {
        // Booleans and null are the values left for the primary tone, as objects and arrays were
        // handled above.
        const Tone tone = value.is_string() ? Tone::string : value.is_number() ? Tone::number : Tone::primary;
        out.push_back({value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), false, false, true, tone});
    }
}

Block codeBlock(std::vector<Span> spans) {
    Block b{K::code};
    b.spans = std::move(spans);
    return b;
}

}  // namespace

std::string Block::text() const {
    std::string out;
    for (const auto& s : spans) out += s.text;
    return out;
}

Document markdown(std::string_view text) {
    // The static initializer runs the registration once for the process, before the first lookup
    // of an extension by name.
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    (void)registered;
    // Both cmark objects are released by their own free functions. The parser is declared first,
    // so the tree is freed before it. Invalid UTF-8 is replaced while parsing, so the spans hold
    // valid text.
    std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser(cmark_parser_new(CMARK_OPT_VALIDATE_UTF8),
                                                                        cmark_parser_free);
    // Extensions have to be attached before the text is fed. One that is not found is skipped, and
    // its syntax then remains ordinary text.
    for (const char* name : {"table", "strikethrough", "autolink"})
        if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), ext);
    cmark_parser_feed(parser.get(), text.data(), text.size());
    std::unique_ptr<cmark_node, decltype(&cmark_node_free)> root(cmark_parser_finish(parser.get()), cmark_node_free);
    MarkdownReader reader;
    if (root) reader.blocks(root.get(), 0);
    // The move is needed: doc is a member, not a local variable, so a plain return would copy all
    // the blocks.
    return std::move(reader.doc);
}

Document diff(std::string_view text) {
    Document doc;
    std::vector<Span> spans;
    for (auto line : lines(text)) {
        Tone tone = Tone::plain;
        // The header lines are tested first because "+++" and "---" also begin with the signs of
        // added and removed lines.
        if (line.starts_with("+++") || line.starts_with("---") || line.starts_with("diff ") || line.starts_with("index "))
            tone = Tone::dim;
        else if (line.starts_with("@@")) tone = Tone::primary;
        else if (line.starts_with("+")) tone = Tone::added;
        else if (line.starts_with("-")) tone = Tone::removed;
        spans.push_back({std::string(line) + "\n", false, false, true, tone});
    }
    // Each line got a newline, and the last one would show as an empty line. The guard covers
    // empty text, which has no spans.
    if (!spans.empty()) spans.back().text.pop_back();
    doc.blocks.push_back(codeBlock(std::move(spans)));
    return doc;
}

Document json(std::string_view text) {
    Document doc;
    // With exceptions turned off, a failure comes back as a discarded value. A second value after
    // the first also fails here, which is how JSON lines reach the loop below.
    auto whole = nlohmann::json::parse(text, nullptr, false);
    if (!whole.is_discarded()) {
        std::vector<Span> spans;
        pretty(whole, 0, spans);
        doc.blocks.push_back(codeBlock(std::move(spans)));
        return doc;
    }
    std::vector<Span> spans;
    bool allRead = true;
    size_t count = 0;
    for (auto line : lines(text)) {
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        auto value = nlohmann::json::parse(line, nullptr, false);
        if (value.is_discarded()) {
            // One unreadable line rejects the whole line-by-line reading, and the partly filled
            // spans are left unused.
            allRead = false;
            break;
        }
        // The newline goes before each value but the first, so none trails. Each value stays
        // compact on a single line.
        if (count++) spans.push_back({"\n"});
        spans.push_back({value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), false, false, true,
                         value.is_object() || value.is_array() ? Tone::plain : Tone::string});
    }
    // The count matters for empty or blank text: no line fails there, yet nothing was read, so it
    // gets the note as well.
    if (allRead && count > 0) {
        doc.blocks.push_back(codeBlock(std::move(spans)));
        return doc;
    }
    Block note{K::note};
    note.spans.push_back({"Not valid JSON \u2014 shown as text.", false, true, false, Tone::note});
    doc.blocks.push_back(std::move(note));
    doc.blocks.push_back(codeBlock({{std::string(text), false, false, true}}));
    return doc;
}

// One pass with two flags: quoted means inside a quoted field, and any means that something was
// read since the last row ended. Rows may differ in length, and a blank line gives a row with one
// empty field.
std::vector<std::vector<std::string>> records(std::string_view text, char separator) {
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size() && out.size() < maxBlocks; ++i) {
        const char c = text[i];
        any = true;
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one quote and the second is skipped; a single one
                // closes the field. So "x ""y""",2 gives the fields x "y" and 2.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"' && field.empty()) {
            // A quote opens quoting only while the field is empty; in 5" wide it is kept as a
            // character.
            quoted = true;
        } else if (c == separator) {
            row.push_back(std::move(field));
            // A moved-from string has an unspecified value, so it is cleared before it is used
            // again.
            field.clear();
        } else if (c == '\n' || c == '\r') {
            // CR LF counts as one line end, and a lone CR ends a row too.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(std::move(field));
            field.clear();
            out.push_back(std::move(row));
            row.clear();
            any = false;
        } else {
            field += c;
        }
    }
    // Adds a last row that has no line end, including one whose quote was never closed. After a
    // final newline any is false, so no empty row follows; the same holds when the cap stops the
    // loop, as that happens right after a row was stored.
    if (any) {
        row.push_back(std::move(field));
        out.push_back(std::move(row));
    }
    return out;
}

Document table(std::string_view text, char separator) {
    Document doc;
    Block b{K::table};
    b.rows = records(text, separator);
    doc.blocks.push_back(std::move(b));
    return doc;
}

Document code(std::string_view text, const std::optional<std::string>& lang) {
    Document doc;
    Block head{K::note};
    // Without a language the note says "text", while the lang of the code block below stays empty.
    head.spans.push_back({lang ? *lang : "text", false, false, false, Tone::dim});
    doc.blocks.push_back(std::move(head));
    std::vector<Span> spans;
    auto all = lines(text);
    const size_t width = std::to_string(all.size()).size();
    for (size_t i = 0; i < all.size(); ++i) {
        std::string number = std::to_string(i + 1);
        // Number and code are separate spans, so the number can be dimmed while the line keeps the
        // plain tone.
        spans.push_back({std::string(width - number.size(), ' ') + number + "  ", false, false, true, Tone::dim});
        spans.push_back({std::string(all[i]) + (i + 1 < all.size() ? "\n" : ""), false, false, true});
    }
    Block body = codeBlock(std::move(spans));
    body.lang = lang;
    doc.blocks.push_back(std::move(body));
    return doc;
}

Document picture(std::string_view name) {
    Document doc;
    Block b{K::image};
    b.source = std::string(name);
    doc.blocks.push_back(std::move(b));
    return doc;
}

// A dash is only remembered when other characters are met, and written before the next kept one.
// Runs therefore collapse, and none is left at either end: "C++ & Go!" gives "c-go" once folded to
// lower case.
std::string slug(std::string_view heading) {
    std::string folded = UnicodeText::folded(heading), out;
    bool dash = false;
    for (unsigned char c : folded) {
        // The unsigned char matters, because isalnum is undefined for negative values. Bytes of
        // 0x80 and above are kept as they are, so multi-byte characters stay whole, whether or not
        // they are letters.
        if (std::isalnum(c) || c >= 0x80) {
            if (dash && !out.empty()) out += '-';
            dash = false;
            out += static_cast<char>(c);
        } else {
            dash = true;
        }
    }
    return out;
}

}  // namespace vorn::PageBlocks
