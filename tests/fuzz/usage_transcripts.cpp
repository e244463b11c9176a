// Fuzz target: the usage meters' readers of transcripts and Drane records. Any bytes, read as a
// transcript and as a record file, must give a status without crashing or hanging; the line pass under
// them hands its reader only objects, at most one per line holding the marker.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VornCore/usage/ClaudeLocal.h"
#include "VornCore/usage/GrokUsage.h"
#include "VornCore/usage/UsageLines.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double now = 1'750'000'000;
    vorn::ClaudeLocal local(now);
    local.addTranscript(text);
    (void)local.status(std::nullopt, 1000.0, std::string("live unavailable: x"));
    vorn::GrokUsage grok(now);
    grok.addRecord(text);
    (void)grok.status(true);

    // The marker is the text's first few bytes, so the fuzzer reaches lines that hold it.
    const std::string_view marker = text.substr(0, size ? data[0] % 4 : 0);
    size_t marked = 0, start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.find(marker) != std::string_view::npos) ++marked;
        start = end + 1;
    }
    size_t objects = 0;
    vorn::UsageLines::eachObject(text, marker, [&](const nlohmann::json& object) {
        if (!object.is_object()) std::abort();
        (void)vorn::UsageLines::number(object, "input_tokens");
        ++objects;
    });
    if (objects > marked) std::abort();
    return 0;
}
