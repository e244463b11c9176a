#pragma once
// A folder of small files written by path ("proc/stat" → <root>/proc/stat), for readers that take
// a root folder: a fixture machine's /proc and /sys.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/TestSupport.h"

namespace vorn::test {

class FixtureTree {
public:
    FixtureTree() : dir_("vorn-fixture") {}
    const std::string& root() const { return dir_.path(); }

    // Writes the file, making its folders.
    void write(const std::string& relative, const std::string& text) const {
        std::string path = dir_.path();
        size_t start = 0;
        for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
            ::mkdir((path + "/" + relative.substr(0, slash)).c_str(), 0755);
            start = slash + 1;
        }
        (void)start;
        std::ofstream(path + "/" + relative, std::ios::binary) << text;
    }
    void link(const std::string& relative, const std::string& target) const {
        ::unlink((dir_.path() + "/" + relative).c_str());
        ::symlink(target.c_str(), (dir_.path() + "/" + relative).c_str());
    }
    void remove(const std::string& relative) const { ::unlink((dir_.path() + "/" + relative).c_str()); }

private:
    TempDir dir_;
};

}  // namespace vorn::test
