/*
 * Turns the input of a file-editing tool into displayable change lines with counts of added and
 * deleted ones. For edits, each old and new text is split into lines, compared, and cut down to
 * the changed places with a little context around them. Written content has no old text here, so
 * it skips the comparison and becomes added lines only.
 */
#include "VornCore/transcripts/CodeChange.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "VornCore/text/UnicodeText.h"

namespace vorn::CodeChange {
namespace {

// Bounds the product of both line counts, and so the table's memory and time: 600 by 600 lines are
// still compared, 601 by 600 are not.
constexpr std::size_t maxTableCells = 360000;
constexpr std::size_t maxWrittenLines = 400;

Change make(std::string path, const std::vector<std::pair<std::string, std::string>>& pairs) {
    Change change;
    change.path = std::move(path);
    for (const auto& [oldText, newText] : pairs) {
        auto d = diff(lines(oldText), lines(newText));
        for (const auto& l : d) {
            if (l.op == Line::Op::add) ++change.plus;
            else if (l.op == Line::Op::del) ++change.minus;
        }
        // Separates the hunks of one pair from those of the pair before it; no gap opens the list.
        if (!change.lines.empty()) change.lines.push_back({Line::Op::gap, ""});
        auto h = hunks(d, 3);
        change.lines.insert(change.lines.end(), std::make_move_iterator(h.begin()), std::make_move_iterator(h.end()));
    }
    return change;
}

}  // namespace

std::vector<std::string> lines(std::string_view text) {
    auto pieces = UnicodeText::split(text, '\n', true);
    // A final newline ends the last line and starts no new one: "a\nb\n" gives two lines. Only one
    // empty piece goes, so blank lines before it stay.
    if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
    return {pieces.begin(), pieces.end()};
}

std::vector<Line> diff(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<Line> out;
    if (n * m > maxTableCells) {
        for (const auto& l : a) out.push_back({Line::Op::del, l});
        for (const auto& l : b) out.push_back({Line::Op::add, l});
        return out;
    }
    // Lines compare under canonical equivalence: compare their NFC forms.
    std::vector<std::string> na, nb;
    na.reserve(n);
    nb.reserve(m);
    for (const auto& l : a) na.push_back(UnicodeText::nfc(l));
    for (const auto& l : b) nb.push_back(UnicodeText::nfc(l));
    // L(i, j) is the length of the longest common subsequence of a from i and b from j. The extra
    // row and column stay zero as the base, and filling from the end lets the walk below run
    // forwards.
    std::vector<int> table((n + 1) * (m + 1), 0);
    auto L = [&](std::size_t i, std::size_t j) -> int& { return table[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            L(i, j) = na[i] == nb[j] ? L(i + 1, j + 1) + 1 : std::max(L(i + 1, j), L(i, j + 1));
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
        if (na[i] == nb[j]) {
            out.push_back({Line::Op::ctx, a[i]});
            ++i;
            ++j;
        } else if (L(i + 1, j) < L(i, j + 1)) {
            out.push_back({Line::Op::add, b[j++]});
        } else {
            // Ties delete first, so a replaced line shows its old text above the new.
            out.push_back({Line::Op::del, a[i++]});
        }
    }
    for (; i < n; ++i) out.push_back({Line::Op::del, a[i]});
    for (; j < m; ++j) out.push_back({Line::Op::add, b[j]});
    return out;
}

std::vector<Line> hunks(const std::vector<Line>& lines, std::size_t k) {
    std::vector<bool> marked(lines.size(), false);
    bool any = false;
    for (std::size_t p = 0; p < lines.size(); ++p) {
        if (lines[p].op == Line::Op::ctx) continue;
        any = true;
        // Clamped because p - k would wrap around for a change among the first k lines.
        std::size_t from = p >= k ? p - k : 0;
        std::size_t to = std::min(p + k, lines.size() - 1);
        for (std::size_t q = from; q <= to; ++q) marked[q] = true;
    }
    std::vector<Line> out;
    if (!any) return out;
    bool visited = false;
    std::size_t previous = 0;
    for (std::size_t p = 0; p < lines.size(); ++p) {
        if (!marked[p]) continue;
        // With k = 3, changes at 0 and 10 keep 0-3 and 7-10 with a gap between; changes at 0 and 7
        // keep 0-7 unbroken.
        if (visited && p != previous + 1) out.push_back({Line::Op::gap, ""});
        out.push_back(lines[p]);
        visited = true;
        previous = p;
    }
    return out;
}

std::optional<Change> from(std::string_view tool, const Json& input) {
    const std::string* path = JsonPick::string(input, "file_path");
    if (!path) return std::nullopt;
    if (tool == "Edit") {
        const std::string* o = JsonPick::string(input, "old_string");
        const std::string* n = JsonPick::string(input, "new_string");
        if (!o || !n) return std::nullopt;
        return make(*path, {{*o, *n}});
    }
    if (tool == "MultiEdit") {
        std::vector<std::pair<std::string, std::string>> pairs;
        if (const Json* edits = JsonPick::objectList(input, "edits")) {
            for (const auto& e : *edits) {
                const std::string* o = JsonPick::string(e, "old_string");
                const std::string* n = JsonPick::string(e, "new_string");
                // An incomplete edit is skipped while the others still count.
                if (o && n) pairs.emplace_back(*o, *n);
            }
        }
        if (pairs.empty()) return std::nullopt;
        return make(*path, pairs);
    }
    if (tool == "Write") {
        const std::string* content = JsonPick::string(input, "content");
        if (!content) return std::nullopt;
        Change change;
        change.path = *path;
        auto all = lines(*content);
        // Counts the whole content though the lines kept are capped: 1000 written lines give plus
        // 1000 and 400 lines to show.
        change.plus = static_cast<long long>(all.size());
        change.wholeFile = true;
        for (std::size_t i = 0; i < all.size() && i < maxWrittenLines; ++i) change.lines.push_back({Line::Op::add, all[i]});
        return change;
    }
    return std::nullopt;
}

}  // namespace vorn::CodeChange
