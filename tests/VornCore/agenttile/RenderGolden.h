#pragma once
// Compares a rendered body's attribute-run dump with its golden file under tests/golden/agenttile/
// (VORN_UPDATE_GOLDEN=1 rewrites the files after a deliberate change).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "VornCore/agenttile/StyledText.h"
#include "support/TestPaths.h"

namespace vorn {

inline void expectGolden(const std::string& name, const StyledText& text) {
    const std::string path = std::string(VORN_SOURCE_DIR) + "/tests/golden/agenttile/" + name + ".txt";
    const std::string dump = text.dump();
    if (std::getenv("VORN_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << dump;
    std::ifstream in(path, std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(dump, golden.str()) << name;
}

}  // namespace vorn
