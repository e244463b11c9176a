// Fuzz target: the live Claude reading's outside input, the usage endpoint's reply body and the
// keychain credential. Any bytes give windows or a failure text, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "VornCore/usage/ClaudeLive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto reading = vorn::ClaudeLive::windows(text);
    for (const auto& w : reading.windows) (void)w.resetsIn(1'750'000'000);
    (void)vorn::ClaudeLive::token(text);
    return 0;
}
