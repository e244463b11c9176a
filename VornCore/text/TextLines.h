#pragma once
// Lines of screens, transcripts and settings texts as owned strings, on top of the shared Unicode
// helpers.
#include <string>
#include <string_view>
#include <vector>

namespace vorn::TextLines {

// Every piece between separators, empty ones (a final one included) kept.
std::vector<std::string> split(std::string_view text, char separator = '\n');
// The last `count` of `lines` (all of them when there are fewer).
template <class T>
std::vector<T> last(std::vector<T> lines, size_t count) {
    if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
    return lines;
}
std::string join(const std::vector<std::string>& lines, std::string_view separator);
// Without tabs and Unicode space separators (category Zs) at either end; line breaks stay.
std::string trimmed(std::string_view text);

}  // namespace vorn::TextLines
