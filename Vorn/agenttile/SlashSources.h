#pragma once
// The slash commands one agent session offers: the agent tool's built-ins (scraped once per tool
// version from its program with `strings` and cached), the user's and the project's command files
// and skills, and the commands and skills of installed plugins. Reads files and may run a process:
// call it off the main thread.
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/transcripts/SlashCatalog.h"

namespace vorn::SlashSources {

inline constexpr std::string_view stringsTool = "/usr/bin/strings";
// A scrape that has not finished by then is killed and not cached (it is tried again next time).
inline constexpr double scrapeTimeoutSeconds = 120;

// The user's home folder.
std::string home();
// `tool` is the strings program (tests pass a stand-in).
std::vector<SlashCommand> builtins(std::string_view version, std::string_view tool = stringsTool);
std::vector<SlashCommand> load(std::string_view version, std::string_view cwd, std::string_view tool = stringsTool);

// The ".md" files of a folder, and the SKILL.md files of its sub-folders, as commands appended to `out`.
void mdCommands(std::vector<SlashCommand>& out, const std::string& folder, std::string_view source, std::string_view prefix);
void skills(std::vector<SlashCommand>& out, const std::string& folder, std::string_view source, std::string_view prefix);

}  // namespace vorn::SlashSources
