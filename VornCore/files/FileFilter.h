#pragma once
// Ranking project paths against a typed query. The index folds each path once (case and diacritics
// ignored); a query then costs one byte-wise substring search per word and path. A word found at the
// start of the file name scores 3, elsewhere in the name 2, only in the folders 1; every word must be
// found. Ties go to the shorter path, then to name order.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::FileFilter {

struct Folded {
    std::string path;   // the folded path's UTF-8 bytes
    size_t nameAt = 0;  // where its last component begins
};

struct Index {
    std::vector<std::string> files;
    std::vector<Folded> folded;

    Index() = default;
    explicit Index(std::vector<std::string> paths);
};

// The best `limit` paths of the index for the query, best first; none for a query without words.
std::vector<std::string> filter(const Index& index, std::string_view query, size_t limit);
std::vector<std::string> filter(const std::vector<std::string>& paths, std::string_view query, size_t limit);

}  // namespace vorn::FileFilter
