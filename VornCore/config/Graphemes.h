#pragma once
// User-perceived characters (extended grapheme clusters) of UTF-8 text, so that a quote or a bracket
// followed by a combining mark is not taken for a plain quote or bracket.
#include <string_view>
#include <vector>

namespace vorn {

// The clusters of `text` in order, each a view into `text`; together they cover every byte.
// Bytes that are not valid UTF-8 stay inside some cluster, never dropped.
std::vector<std::string_view> graphemes(std::string_view text);

}  // namespace vorn
