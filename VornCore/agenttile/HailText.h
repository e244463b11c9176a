#pragma once
// What the agent tile's prompt field sends: the typed text cleaned of control characters and
// terminal escapes, classified as chat, shell ("!") or slash ("/"), with the shell commands it would
// run, the quote or bracket left open and the risky patterns, and the confirmation line and badge
// that the tile shows from them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::HailText {

enum class Kind { chat, shell, slash };

struct Badge {
    std::string text;
    bool warn = false;
    bool operator==(const Badge&) const = default;
};

struct Prepared {
    std::string text;
    Kind kind = Kind::chat;
    std::int64_t removed = 0;
    std::int64_t lines = 0;
    std::vector<std::string> commands;
    std::optional<std::string> unclosed;
    std::vector<std::string> risks;
    bool operator==(const Prepared&) const = default;

    // Shell or slash text that spans lines, leaves an opener open or holds a risk: Return asks again.
    bool needsConfirm() const;
    std::optional<std::string> reason() const;
    std::optional<Badge> badge() const;
};

Prepared prepare(std::string_view typed);
bool isControl(char32_t scalar);
// `text` keeps its leading "!"; the first character is dropped here.
std::vector<std::string> shellCommands(std::string_view text);
std::optional<std::string> firstUnclosed(std::string_view text);
std::vector<std::string> risks(std::string_view text);

}  // namespace vorn::HailText
