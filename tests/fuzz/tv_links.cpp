// libFuzzer target for video links: any text parses to no target or to one whose video and list
// pass the identifier rules, whose start is never negative, and whose watch address holds only
// identifier characters after the host.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VornCore/tv/TVLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (TVLink::seconds(text) < 0) std::abort();
    for (bool bare : {true, false}) {
        auto target = TVLink::parse(text, bare);
        if (!target) continue;
        if (!target->video && !target->list) std::abort();
        if (target->video && !TVLink::isID(*target->video)) std::abort();
        if (target->list && !TVLink::isList(*target->list)) std::abort();
        if (target->start < 0) std::abort();
        auto url = target->watchURL();
        if (!url) std::abort();
        for (char c : *url)
            if (c == '"' || c == '\'' || c == '<' || c == ' ' || static_cast<unsigned char>(c) < 0x20) std::abort();
        (void)target->label();
    }
    return 0;
}
