#pragma once
// Project folders for tests of the session ledger and the recovery list, which skip sessions in
// scratch folders: beside the build, unless the checkout itself lies under a scratch prefix (a clone
// in /tmp), then under /var/tmp.
#include <unistd.h>

#include <string>

#include "Platform/files/Paths.h"

namespace vorn::test {

inline std::string ledgerProjects(const std::string& name = "ledger-projects") {
    const std::string beside = Paths::parent(VORN_BIN_DIR) + "/" + name;
    for (const char* scratch : {"/private/tmp/", "/tmp/", "/private/var/folders/", "/var/folders/"})
        if (beside.rfind(scratch, 0) == 0) return "/var/tmp/vorn-" + name + "-" + std::to_string(::geteuid());
    return beside;
}

}  // namespace vorn::test
