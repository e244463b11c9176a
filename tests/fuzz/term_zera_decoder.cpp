// Feeds arbitrary bytes, cut into arbitrary chunks, to the application's holder frame decoder: it must
// never crash, never hold more than the length cap plus one header, and give the same frames however the
// stream is cut. The lane client's reading of those frames keeps its promises too: event texts are valid
// UTF-8, and no more events and refusals come out than frames went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "VornCore/agents/LaneReplies.h"
#include "VornCore/agents/TermZera.h"
#include "VornCore/text/UnicodeText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vorn::TermZera::Decoder;
    Decoder whole;
    auto expected = whole.push(data, size);
    Decoder pieces;
    std::vector<vorn::TermZera::Frame> got;
    size_t at = 0, step = size ? (data[0] % 7) + 1 : 1;
    while (at < size) {
        size_t n = std::min(step, size - at);
        auto part = pieces.push(data + at, n);
        got.insert(got.end(), part.begin(), part.end());
        at += n;
        step = step * 3 % 11 + 1;
    }
    if (got != expected || whole.fault().has_value() != pieces.fault().has_value()) std::abort();
    if (whole.buffered().size() > vorn::TermZera::kMaxPayload + 5) std::abort();

    const auto read = vorn::LaneReplies::read(expected);
    if (read.events.size() + read.refusals.size() > expected.size()) std::abort();
    for (const auto& event : read.events)
        if (!vorn::UnicodeText::isValidUtf8(event)) std::abort();
    (void)vorn::LaneReplies::remoteError(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
