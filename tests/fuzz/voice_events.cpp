// libFuzzer target for the voice tool's event lines and the desk tool's answers: any bytes give an
// event or none, a level within 0…1, a plan within its bounds and a one-line summary, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "VornCore/ask/KespPlan.h"
#include "VornCore/voice/VoiceStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    const std::string text(reinterpret_cast<const char*>(data), size);
    VoiceStream stream;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (auto event = VoiceStream::parse(std::string_view(text).substr(start, end - start))) {
            if (event->level < 0 || event->level > 1) std::abort();
            stream.feed(*event);
        }
        start = end + 1;
    }
    for (const auto& part : stream.parts)
        if (part.empty()) std::abort();
    auto plan = KespPlan::plan(text, [&](const std::string&) -> std::optional<nlohmann::json> {
        auto parsed = nlohmann::json::parse(text, nullptr, false);
        if (parsed.is_discarded()) return std::nullopt;
        return parsed;
    });
    if (plan.rows.size() > 3) std::abort();
    if (plan.kind == KespPlan::Case::choose && (plan.values.size() < 2 || plan.values.size() > 4)) std::abort();
    if (KespPlan::summary(text).empty()) std::abort();
    (void)KespPlan::also(text);
    (void)KespPlan::fixCommand(text);
    return 0;
}
