#pragma once
// The change made by one file-editing tool call of the agent CLI: path, added and removed line
// counts, and the changed lines with three lines of context and gap markers between runs.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VornCore/transcripts/Json.h"

namespace vorn::CodeChange {

struct Line {
    enum class Op { add, del, ctx, gap };
    Op op = Op::ctx;
    std::string text;
    bool operator==(const Line&) const = default;
};

struct Change {
    std::string path;
    long long plus = 0;
    long long minus = 0;
    std::vector<Line> lines;
    bool wholeFile = false;
    bool operator==(const Change&) const = default;
};

std::optional<Change> from(std::string_view tool, const Json& input);
std::vector<Line> diff(const std::vector<std::string>& oldLines, const std::vector<std::string>& newLines);
std::vector<Line> hunks(const std::vector<Line>& lines, std::size_t context);
std::vector<std::string> lines(std::string_view text);

}  // namespace vorn::CodeChange
