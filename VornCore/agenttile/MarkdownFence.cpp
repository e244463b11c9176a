/*
 * Recognises fence lines and pairs them into blocks that hold line indexes, not text. The count
 * and body are read back from the lines, so a block must be used with the same list it was found
 * in.
 */
#include "VornCore/agenttile/MarkdownFence.h"

#include "VornCore/text/UnicodeText.h"

#include <algorithm>

namespace vorn::MarkdownFence {

std::optional<Fence> fence(std::string_view line) {
    const std::string_view trimmed = UnicodeText::trimSpaces(line);
    if (trimmed.empty() || (trimmed[0] != '`' && trimmed[0] != '~')) return std::nullopt;
    const char c = trimmed[0];
    // When the line holds nothing but the fence character, the search finds no end and the trimmed
    // size is used.
    const std::size_t run = std::min(trimmed.find_first_not_of(c), trimmed.size());
    if (run < 3) return std::nullopt;
    const std::string_view info = UnicodeText::trimSpaces(trimmed.substr(run));
    // Keeps inline code such as "```a```" from opening a block.
    if (c == '`' && info.find('`') != std::string_view::npos) return std::nullopt;
    const std::string_view word = info.substr(0, info.find(' '));
    return Fence{c, static_cast<std::int64_t>(run), std::string(word)};
}

std::vector<Block> blocks(const std::vector<std::string>& lines) {
    std::vector<Block> out;
    const auto count = static_cast<std::int64_t>(lines.size());
    for (std::int64_t i = 0; i < count; ++i) {
        const std::optional<Fence> opening = fence(lines[static_cast<std::size_t>(i)]);
        if (!opening) continue;
        Block block{i, std::nullopt, opening->info, opening->character, opening->length};
        for (std::int64_t j = i + 1; j < count; ++j) {
            const std::optional<Fence> f = fence(lines[static_cast<std::size_t>(j)]);
            // A shorter run, the other character or a run with info text stays in the body, so
            // "````" can wrap "```".
            if (f && f->character == opening->character && f->length >= opening->length && f->info.empty()) {
                block.close = j;
                break;
            }
        }
        out.push_back(block);
        if (!block.close) break;
        // The loop's own step then moves past the closing line, so it cannot open another block.
        i = *block.close;
    }
    return out;
}

std::int64_t Block::lineCount(const std::vector<std::string>& lines) const {
    const std::int64_t end = std::min<std::int64_t>(close.value_or(static_cast<std::int64_t>(lines.size())),
                                                    static_cast<std::int64_t>(lines.size()));
    return std::max<std::int64_t>(0, end - open - 1);
}

std::string Block::body(const std::vector<std::string>& lines) const {
    std::string out;
    const std::int64_t n = lineCount(lines);
    for (std::int64_t k = 0; k < n; ++k) {
        if (k > 0) out += '\n';
        out += lines[static_cast<std::size_t>(open + 1 + k)];
    }
    return out;
}

}  // namespace vorn::MarkdownFence
