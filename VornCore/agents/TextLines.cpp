/*
 * Cuts text at a separator byte and glues it back: joining what split returns with the same
 * separator restores the text, while nonEmpty drops blanks and copies nothing.
 */
#include "VornCore/agents/TextLines.h"

namespace vorn::TextLines {

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            // The tail goes out even when blank, so empty text gives one empty piece, not an empty
            // vector.
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::vector<std::string_view> nonEmpty(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t at = text.find(separator, start);
        // Treating the end as a separator moves start to size + 1, which ends the loop.
        if (at == std::string_view::npos) at = text.size();
        if (at > start) out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return out;
}

std::string join(const std::vector<std::string>& lines, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += separator;
        out += lines[i];
    }
    return out;
}

}  // namespace vorn::TextLines
