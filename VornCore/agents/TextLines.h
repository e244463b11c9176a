#pragma once
// Splitting text into lines, the way the screen and transcript readers need it.
#include <string>
#include <string_view>
#include <vector>

namespace vorn::TextLines {

// Every piece between separators, empty ones (a final one included) kept.
std::vector<std::string> split(std::string_view text, char separator = '\n');
// The same pieces without the empty ones; views into `text`.
std::vector<std::string_view> nonEmpty(std::string_view text, char separator = '\n');
// The last `count` of `lines` (all of them when there are fewer).
template <class T>
std::vector<T> last(std::vector<T> lines, size_t count) {
    if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
    return lines;
}
std::string join(const std::vector<std::string>& lines, std::string_view separator);

}  // namespace vorn::TextLines
