/*
 * Searches a list of paths for the words of a query and returns the best matches in their original
 * spelling. Building an Index does the costly folding once; filter() then scores the folded rows,
 * sorts the hits and copies out the top ones. The `files` and `folded` lists run in parallel, so
 * entry i of both must describe the same path.
 */
#include "VornCore/files/FileFilter.h"

#include <algorithm>

#include "VornCore/files/NameOrder.h"
#include "VornCore/text/TextFolding.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::FileFilter {

namespace {

bool contains(std::string_view hay, std::string_view word) {
    return hay.size() >= word.size() && hay.find(word) != std::string_view::npos;
}

}  // namespace

Index::Index(std::vector<std::string> paths) : files(std::move(paths)) {
    folded.reserve(files.size());
    for (const auto& path : files) {
        Folded row;
        row.path = UnicodeText::folded(path);
        // The offset is taken from the folded text because folding can change byte lengths, so a
        // position in the original path might not fit.
        size_t slash = row.path.rfind('/');
        row.nameAt = slash == std::string::npos ? 0 : slash + 1;
        folded.push_back(std::move(row));
    }
}

std::vector<std::string> filter(const Index& index, std::string_view query, size_t limit) {
    std::vector<std::string> words;
    // The query is folded like the paths, which is what lets a byte-wise search ignore case and
    // accents.
    for (auto& word : UnicodeText::whitespaceWords(UnicodeText::folded(query)))
        if (!word.empty()) words.push_back(std::move(word));
    if (words.empty()) return {};

    struct Hit {
        size_t at;
        int score;
    };
    std::vector<Hit> hits;
    for (size_t i = 0; i < index.folded.size(); ++i) {
        const std::string_view path = index.folded[i].path;
        const std::string_view name = path.substr(index.folded[i].nameAt);
        int score = 0;
        for (const auto& word : words) {
            if (contains(name, word)) {
                // Scores add up over the words: "read doc" on "docs/readme.md" gets 3 for "read"
                // and 1 for "doc", 4 in all.
                score += name.find(word) == 0 ? 3 : 2;
            } else if (contains(path, word)) {
                score += 1;
            } else {
                // Clears what earlier words earned. Each found word adds at least 1, so a score of
                // 0 always means a miss.
                score = 0;
                break;
            }
        }
        if (score > 0) hits.push_back({i, score});
    }
    // Lengths are counted once per hit, ahead of the sort, so that the comparator doesn't recount
    // them at each comparison.
    std::vector<size_t> lengths(index.files.size(), 0);
    for (const auto& hit : hits) lengths[hit.at] = UnicodeText::characterCount(index.files[hit.at]);
    std::stable_sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
        if (a.score != b.score) return a.score > b.score;
        if (lengths[a.at] != lengths[b.at]) return lengths[a.at] < lengths[b.at];
        return NameOrder::less(index.files[a.at], index.files[b.at]);
    });
    std::vector<std::string> out;
    for (size_t i = 0; i < hits.size() && i < limit; ++i) out.push_back(index.files[hits[i].at]);
    return out;
}

std::vector<std::string> filter(const std::vector<std::string>& paths, std::string_view query, size_t limit) {
    // Folds every path again on each call; for repeated queries over the same paths, keep an
    // Index.
    return filter(Index(paths), query, limit);
}

}  // namespace vorn::FileFilter
