/*
 * Copies the views returned by the UnicodeText helpers into owned strings, so results outlive the
 * source text. Joining the pieces of a split with its separator restores the text.
 */
#include "VornCore/text/TextLines.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn::TextLines {

std::vector<std::string> split(std::string_view text, char separator) {
    auto pieces = UnicodeText::split(text, separator, true);
    return std::vector<std::string>(pieces.begin(), pieces.end());
}

std::string join(const std::vector<std::string>& lines, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += separator;
        out += lines[i];
    }
    return out;
}

std::string trimmed(std::string_view text) { return std::string(UnicodeText::trimSpaces(text)); }

}  // namespace vorn::TextLines
