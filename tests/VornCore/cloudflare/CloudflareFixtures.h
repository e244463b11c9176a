#pragma once
// The recorded answer shapes under tests/fixtures/cloudflare.
#include <fstream>
#include <sstream>
#include <string>

#include "support/TestPaths.h"

namespace vorn::test {

inline std::string cloudflareFixture(const std::string& name) {
    std::ifstream in(std::string(VORN_FIXTURES_DIR) + "/cloudflare/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace vorn::test
