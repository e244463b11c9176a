#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "quon-zire/common/FileText.h"
#include "support/TestSupport.h"

namespace quon {
namespace {

using vorn::test::TempDir;

// The whole file, over several reads and with any bytes in it; nothing for what is not a readable file.
TEST(FileText, ReadsTheWholeFileOrNothing) {
    TempDir dir("vorn-filetext");
    std::string content;
    for (int i = 0; content.size() < 40000; ++i) content += "line " + std::to_string(i) + '\n';
    content += std::string("\0\xff tail without a line feed", 26);
    const std::string path = dir / "log";
    std::ofstream(path, std::ios::binary) << content;
    EXPECT_EQ(read_file_text(path), content);
    EXPECT_EQ(read_file_text(dir / "missing"), "");
    EXPECT_EQ(read_file_text(dir.path()), "");
}

}  // namespace
}  // namespace quon
