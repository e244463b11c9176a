#pragma once
// The slash commands offered by the agent tile's input line: the agent CLI's built-in commands read
// from its program text, Markdown command files, and the choice of entries for typed text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

struct SlashCommand {
    std::string name;
    std::string description;
    std::optional<std::string> argumentHint;
    std::vector<std::string> aliases;
    bool picker = false;
    std::string source;
    bool operator==(const SlashCommand&) const = default;
};

namespace SlashCatalog {

std::vector<SlashCommand> builtins(std::string_view strings);
SlashCommand fromMarkdown(std::string_view content, std::string_view fallbackName, std::string_view source);
std::vector<SlashCommand> match(std::string_view typed, const std::vector<SlashCommand>& commands, std::size_t limit);
std::vector<std::string> list(std::string_view body, std::string_view key);
std::optional<std::string> field(std::string_view body, std::string_view key);

}  // namespace SlashCatalog
}  // namespace vorn
