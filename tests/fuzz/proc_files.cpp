// Arbitrary text through the readers of the kernel's machine files (processor ticks, memory and
// vmstat figures, pressure stalls, interface counters) and the rules fed from them. None may crash
// or hang, and loads stay within 0 … 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VornCore/instruments/MetricsRules.h"
#include "VornCore/instruments/ProcText.h"
#include "VornCore/instruments/TopMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto ticks = ProcText::cpuTicks(text);
    auto half = ProcText::cpuTicks(text.substr(size / 2));
    if (auto loads = MetricsRules::cpuLoads(half, ticks))
        for (double l : *loads)
            if (!(l >= 0 && l <= 1)) std::abort();
    auto keyed = ProcText::keyedValues(text);
    auto spaced = ProcText::spacedValues(text);
    MetricsRules::memory(keyed, spaced);
    MetricsRules::availablePercent(keyed);
    auto stall = ProcText::pressure(text);
    MetricsRules::pressureLevel(stall, keyed);
    ProcText::netCounters(text, "wlan0");
    ProcText::firstLine(text);
    std::string s(text);
    TopMemory::versionedName(s, s);
    return 0;
}
