/*
 * Fills in the usage readers' standard sources from the user's home, the environment and the tools
 * present on the machine.
 */
#include "Vorn/usage/UsageSources.h"

#include <unistd.h>

#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/system/Environment.h"
#include "Platform/system/ProcessTable.h"
#include "Vorn/VornVersion.h"

namespace vorn {

UsageSources UsageSources::standard() {
    UsageSources s;
    s.home = Paths::home();
    s.claudeConfig = Environment::value("CLAUDE_CONFIG_DIR").value_or("");
    if (FileSystem::attributes("/usr/bin/security")) {
        s.securityTool = "/usr/bin/security";
    } else {
        const std::string self = ProcessTable::executablePath(::getpid());
        const auto slash = self.rfind('/');
        // Without the system tool, a helper beside the running program is used: "/opt/x/vorn"
        // gives "/opt/x/vorn-security".
        s.securityTool = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/vorn-security";
    }
    s.liveEndpoint = std::string(kClaudeAPIHost) + "/api/oauth/usage";
    return s;
}

}  // namespace vorn
