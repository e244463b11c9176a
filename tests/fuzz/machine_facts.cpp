// Arbitrary text through the readers of the machine facts the deck plan shows (/proc/cpuinfo,
// /etc/os-release, /proc/stat, a GECOS field). None may crash or hang; every text they give back is
// trimmed and never empty where a fallback is promised, and a boot time is a positive count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/system/MachineFacts.h"

namespace {

bool trimmed(const std::string& s) {
    const std::string ws = " \t\r\n";
    return s.empty() || (ws.find(s.front()) == std::string::npos && ws.find(s.back()) == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string chip = MachineFacts::cpuModelIn(text);
    if (chip.empty() || !trimmed(chip) || chip.find('\n') != std::string::npos) std::abort();
    const std::string os = MachineFacts::osTextIn(text);
    if (os.empty() || os.find('\n') != std::string::npos) std::abort();
    if (auto boot = MachineFacts::bootTimeIn(text); boot && *boot <= 0) std::abort();
    const std::string full = MachineFacts::gecosFullName(text);
    if (full.find(',') != std::string::npos || !trimmed(full)) std::abort();
    return 0;
}
