/*
 * Looks a tool name up by length and then by exact spelling, and gives `ToolTier::safe` when
 * nothing matches. A new name must go under the case of its own length, or it is never compared:
 * "WebFetch" belongs to 8, "web_fetch" to 9.
 */
#include "quon-zire/translators/ToolClassification.h"

namespace quon {

ToolTier classify_tool(std::string_view name) {
    // Switch on the length first so that a name is compared with the few names of its length only.
    switch (name.size()) {
    case 4:
        if (name == "Bash") return ToolTier::shell;
        if (name == "REPL") return ToolTier::shell;
        if (name == "Edit") return ToolTier::project_write;
        break;
    case 5:
        if (name == "Write" || name == "write") return ToolTier::project_write;
        break;
    case 8:
        if (name == "WebFetch") return ToolTier::net;
        break;
    case 9:
        if (name == "MultiEdit") return ToolTier::project_write;
        if (name == "WebSearch") return ToolTier::net;
        if (name == "web_fetch") return ToolTier::net;
        break;
    case 10:
        if (name == "PowerShell") return ToolTier::shell;
        if (name == "fileChange") return ToolTier::project_write;
        if (name == "web_search") return ToolTier::net;
        break;
    case 12:
        if (name == "NotebookEdit") return ToolTier::project_write;
        break;
    case 14:
        if (name == "search_replace") return ToolTier::project_write;
        break;
    case 16:
        if (name == "commandExecution") return ToolTier::shell;
        break;
    case 20:
        if (name == "run_terminal_command") return ToolTier::shell;
        break;
    default:
        break;
    }
    // Reached by unlisted lengths and, through the breaks, by unlisted names of a listed length:
    // "bash" has four letters but differs from "Bash" in case.
    return ToolTier::safe;
}

}  // namespace quon
