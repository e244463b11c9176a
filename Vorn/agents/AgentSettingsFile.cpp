/*
 * Finds, reads and atomically replaces one settings file under the home folder, passing its text
 * through unparsed.
 */
#include "Vorn/agents/AgentSettingsFile.h"

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"

namespace vorn::AgentSettingsFile {

std::string path() { return Paths::join(Paths::home(), ".claude/settings.json"); }

Result<std::string, std::string> read() { return readWholeFile(path()); }

Result<void, std::string> write(const std::string& text) {
    // When no real path can be had, the plain path is the target.
    std::string target = FileSystem::realPath(path()).value_or(path());
    AtomicWriteOptions options;
    options.mode = 0644;
    options.keepExistingMode = true;
    return writeFileAtomically(target, text, options);
}

}  // namespace vorn::AgentSettingsFile
