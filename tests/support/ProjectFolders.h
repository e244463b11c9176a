#pragma once
// Project folders for tests of the session ledger and the recovery list, which skip sessions in
// scratch folders (/tmp and the like): a fresh folder under /var/tmp for each test, removed at its
// end, so tests running side by side never share a project and none is left behind.
#include <string>

#include "support/TestSupport.h"

namespace vorn::test {

class ProjectFolders : public TempDir {
public:
    explicit ProjectFolders(const std::string& prefix = "vorn-projects") : TempDir(prefix, "/var/tmp") {}
};

}  // namespace vorn::test
