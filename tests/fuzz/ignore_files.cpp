// libFuzzer target for ignore files: any text read as a project's ".gitignore" gives rules that
// answer every path without a crash, and the classified patterns answer as fnmatch does.
#include <fnmatch.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VornCore/files/FileFilter.h"
#include "VornCore/files/IgnoreRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto lines = IgnoreRules::lines(text);
    IgnoreRules rules(lines);
    for (const auto& line : lines) {
        (void)rules.ignored(line, true);
        (void)rules.ignored("src/" + line, false);
    }
    for (const auto& p : rules.patterns) {
        if (p.glob.find('\0') != std::string::npos) continue;
        for (const auto& line : lines) {
            if (line.find('\0') != std::string::npos) continue;
            if (p.matches(line) != (fnmatch(p.glob.c_str(), line.c_str(), 0) == 0)) std::abort();
        }
    }
    auto hits = FileFilter::filter(lines, text.substr(0, 16), 10);
    if (hits.size() > 10) std::abort();
    return 0;
}
