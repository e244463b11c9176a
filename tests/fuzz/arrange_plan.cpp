// Fuzzes the arrange-plan reader and the selector matcher with arbitrary bytes: every input must end
// in a plan or a refusal, and resolving must place each window at most once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VornCore/layout/ArrangePlan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorn;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const std::vector<ArrangeWindow> windows{
        {1, "Safari", "com.apple.Safari", "GitHub", false},
        {2, "Terminal", std::nullopt, "npm install \u2014 zsh", false},
        {3, "VORN\u00B7TV", std::nullopt, std::nullopt, true},
        {4, "", "", "", false},
    };
    if (const auto plan = ArrangePlan::parse(text)) {
        const auto r = plan->resolve(windows);
        const std::size_t placed = r.centre.size() + r.left.size() + r.right.size() + r.floats.size() + r.park.size();
        if (r.named().size() != placed) std::abort();
    }
    (void)ArrangePlan::match(text, windows, {});
    return 0;
}
