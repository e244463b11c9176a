/*
 * Pins down how classify_tool sorts tool names into tiers: the listed spellings get shell,
 * project_write or net, while near misses, other names and the empty name are expected as safe.
 */
#include <gtest/gtest.h>

#include "quon-zire/translators/ToolClassification.h"

namespace quon {
namespace {

TEST(ClassifyTool, NamesAreComparedWholeAndCaseSensitively) {
    // The last case needs its explicit length of 5: a view made from the plain literal would stop
    // at the NUL and read as "Bash", which is shell.
    const std::pair<std::string_view, ToolTier> cases[] = {
        {"Bash", ToolTier::shell},
        {"REPL", ToolTier::shell},
        {"PowerShell", ToolTier::shell},
        {"commandExecution", ToolTier::shell},
        {"run_terminal_command", ToolTier::shell},
        {"Edit", ToolTier::project_write},
        {"MultiEdit", ToolTier::project_write},
        {"Write", ToolTier::project_write},
        {"write", ToolTier::project_write},
        {"NotebookEdit", ToolTier::project_write},
        {"fileChange", ToolTier::project_write},
        {"search_replace", ToolTier::project_write},
        {"WebFetch", ToolTier::net},
        {"WebSearch", ToolTier::net},
        {"web_fetch", ToolTier::net},
        {"web_search", ToolTier::net},
        {"bash", ToolTier::safe},
        {"edit", ToolTier::safe},
        {"Read", ToolTier::safe},
        {"Bash ", ToolTier::safe},
        {" Bash", ToolTier::safe},
        {"mcpToolCall", ToolTier::safe},
        {"mcp__github__delete_repo", ToolTier::safe},
        {"webSearch", ToolTier::safe},
        {"", ToolTier::safe},
        {std::string_view("Bash\0", 5), ToolTier::safe},
    };
    // The backquotes make a leading or trailing blank visible in the failure message.
    for (const auto& [name, tier] : cases) EXPECT_EQ(classify_tool(name), tier) << "`" << name << "`";
}

}  // namespace
}  // namespace quon
