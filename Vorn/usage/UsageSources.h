#pragma once
// Where the usage readers look: the home folder whose vendor files they read, the keychain tool that
// hands out the Claude credential, and the Claude usage endpoint with its waits. The program uses
// `standard()`; tests point each at their own fixtures.
#include <string>

namespace vorn {

struct UsageSources {
    std::string home;
    // The claude command line's own folder: `CLAUDE_CONFIG_DIR` when the user set it (as the tool
    // reads it), else "" for `~/.claude`.
    std::string claudeConfig;
    // "/usr/bin/security" where it exists, else the `vorn-security` stand-in beside the program.
    std::string securityTool;
    std::string liveEndpoint;
    std::string applicationsFolder = "/Applications";
    double keychainTimeout = 5;
    double requestTimeout = 8;

    static UsageSources standard();
    // Where the claude command line keeps its transcripts, sessions and credential.
    std::string claudeFolder() const { return claudeConfig.empty() ? home + "/.claude" : claudeConfig; }
};

}  // namespace vorn
