#pragma once
// A long paste into the prompt field becomes a file the agent reads instead of a wall of text: when a
// paste is long enough, what kind of file it is, its name part, label and line count, and the
// placeholder that names the saved file.
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

struct PasteDocument {
    std::string text;
    std::string ext;
    std::string slug;
    std::string title;
    std::int64_t lines = 0;
    bool operator==(const PasteDocument&) const = default;

    static constexpr std::int64_t minLines = 5;
    static constexpr std::int64_t minChars = 1000;

    static bool isDocument(std::string_view text);
    static PasteDocument make(std::string_view text);
    static std::string slugOf(std::string_view line);
    static std::string token(std::string_view path, std::int64_t lines);
};

}  // namespace vorn
