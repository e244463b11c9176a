// Fuzz target: the usage meters' readers of transcripts and Drane records. Any bytes, read as a
// transcript and as a record file, must give a status without crashing or hanging.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "VornCore/usage/ClaudeLocal.h"
#include "VornCore/usage/GrokUsage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double now = 1'750'000'000;
    vorn::ClaudeLocal local(now);
    local.addTranscript(text);
    (void)local.status(std::nullopt, 1000.0, std::string("live unavailable: x"));
    vorn::GrokUsage grok(now);
    grok.addRecord(text);
    (void)grok.status(true);
    return 0;
}
