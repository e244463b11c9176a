#pragma once
// Where the usage readers look: the home folder whose vendor files they read, the keychain tool that
// hands out the Claude credential, and the Claude usage endpoint with its waits. The program uses
// `standard()`; tests point each at their own fixtures.
#include <string>

namespace vorn {

struct UsageSources {
    std::string home;
    // "/usr/bin/security" where it exists, else the `vorn-security` stand-in beside the program.
    std::string securityTool;
    std::string liveEndpoint;
    std::string applicationsFolder = "/Applications";
    double keychainTimeout = 5;
    double requestTimeout = 8;

    static UsageSources standard();
};

}  // namespace vorn
