#pragma once
// Fenced code blocks in the lines of a markdown text: where each opens and closes, its fence and the
// language word of its info string.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::MarkdownFence {

struct Fence {
    char character = '`';
    std::int64_t length = 0;
    std::string info;  // the first word of the info string, possibly empty
    bool operator==(const Fence&) const = default;
};

struct Block {
    std::int64_t open = 0;
    std::optional<std::int64_t> close;  // none: the block runs to the end of the text
    std::string lang;
    char character = '`';
    std::int64_t length = 0;
    bool operator==(const Block&) const = default;

    std::string body(const std::vector<std::string>& lines) const;
    std::int64_t lineCount(const std::vector<std::string>& lines) const;
};

std::optional<Fence> fence(std::string_view line);
std::vector<Block> blocks(const std::vector<std::string>& lines);

}  // namespace vorn::MarkdownFence
