// libFuzzer target for the two files of the idea queue that anyone may edit: any bytes as an ideas
// file give a document whose written form reads back to itself, and any bytes as the sidecar give
// records (or none) that survive their own write and read; no crash or undefined behaviour.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VornCore/ideas/IdeaSidecar.h"
#include "VornCore/ideas/IdeaStamps.h"
#include "VornCore/ideas/Ideas.h"
#include "VornCore/text/UnicodeText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    Ideas::Doc doc = Ideas::loaded(bytes);
    const std::string written = Ideas::render(doc);
    // Only UTF-8 files are read by the application; their written form must be a fixed point.
    if (UnicodeText::isValidUtf8(bytes) && Ideas::render(Ideas::loaded(written)) != written) std::abort();
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1767323045));
    for (const Ideas::Idea& idea : doc.ideas) {
        (void)Ideas::age(idea.ts, now);
        (void)Ideas::specPath(idea.id, idea.text);
        (void)Ideas::safeSpecPath(idea.spec.value_or(""));
    }
    doc.add(bytes.substr(0, 64), Ideas::stamp(now, 3600));
    (void)Ideas::render(doc);

    if (auto sidecar = IdeaSidecar::decode(bytes)) {
        (void)sidecar->undelivered();
        const auto again = IdeaSidecar::decode(sidecar->encode());
        if (!again || !(*again == *sidecar)) std::abort();
        for (const auto& [key, entry] : sidecar->entries)
            (void)IdeaSidecar::stale(key, entry, [&](const std::string&) { return std::optional<Ideas::Doc>(doc); });
    }
    return 0;
}
