#include "Vorn/agents/AgentSettingsFile.h"

#include <climits>
#include <cstdlib>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"

namespace vorn::AgentSettingsFile {

std::string path() { return Paths::join(Paths::home(), ".claude/settings.json"); }

Result<std::string, std::string> read() { return readWholeFile(path()); }

Result<void, std::string> write(const std::string& text) {
    std::string target = path();
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved)) target = resolved;
    AtomicWriteOptions options;
    options.mode = 0644;
    options.keepExistingMode = true;
    return writeFileAtomically(target, text, options);
}

}  // namespace vorn::AgentSettingsFile
