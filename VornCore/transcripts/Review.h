#pragma once
// Review notes: a user's comments on single lines of an agent's changes, located in the file as it
// is now, and the prompt that hands them back to the agent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::Review {

enum class Op { add, del, ctx };

struct Where {
    enum class Kind { line, ambiguous, notFound, deleted };
    Kind kind = Kind::notFound;
    long long number = 0;  // the line for `line`, the count of lines for `ambiguous`
    static Where line(long long n) { return {Kind::line, n}; }
    static Where ambiguous(long long k) { return {Kind::ambiguous, k}; }
    static Where notFound() { return {Kind::notFound, 0}; }
    static Where deleted() { return {Kind::deleted, 0}; }
    bool operator==(const Where&) const = default;
};

struct Note {
    std::string path;
    Op op = Op::add;
    std::string text;
    Where where;
    std::string note;
    bool operator==(const Note&) const = default;
};

// Files larger than this are not read to locate a line.
inline constexpr std::uint64_t maxFileBytes = 32ull << 20;

Where locateIn(std::string_view text, Op op, std::string_view content);
// `content` is the file as read by the caller: only a regular file of at most maxFileBytes, nothing for
// anything else (missing, a FIFO, a device, too large). Nothing, or content that is not valid UTF-8,
// gives notFound.
Where locateInFile(std::string_view text, Op op, const std::optional<std::string>& content);
std::string message(const std::vector<Note>& notes, std::string_view from);

}  // namespace vorn::Review
