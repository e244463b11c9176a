// Feeds arbitrary bytes to the frame decoder in arbitrary chunks. The first input byte picks the
// chunk sizes. Whatever the chunking, the frames taken out followed by the bytes still pending must
// be exactly the bytes fed in, and chunked decoding must agree with decoding everything at once.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "quon-zera/FrameDecoder.h"

namespace {

constexpr std::uint32_t kMaxPayload = 1 << 16;

void append_frame(std::vector<std::uint8_t>& out, const quon::HolderFrame& frame) {
    const auto header = quon::encode_frame_header(frame.kind, static_cast<std::uint32_t>(frame.payload.size()));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), frame.payload.begin(), frame.payload.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t step = 1 + data[0] % 64;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    quon::FrameDecoder decoder(kMaxPayload);
    std::vector<std::uint8_t> rebuilt;
    std::vector<quon::HolderFrame> chunked;
    std::size_t fed = 0;
    bool stopped = false;
    while (fed < stream.size() && !stopped) {
        const auto chunk = stream.subspan(fed, std::min(step, stream.size() - fed));
        fed += chunk.size();
        auto got = decoder.feed(chunk);
        for (const auto& view : got.frames) {
            if (view.payload.size() > kMaxPayload) std::abort();
            chunked.push_back(view.owned());
            append_frame(rebuilt, chunked.back());
        }
        stopped = got.too_long.has_value();
    }
    // Nothing fed is lost or invented: frames taken out, then what is pending, are the bytes fed.
    const auto pending = decoder.pending();
    rebuilt.insert(rebuilt.end(), pending.begin(), pending.end());
    if (rebuilt != std::vector<std::uint8_t>(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(fed)))
        std::abort();
    if (stopped) {
        // After a refusal nothing more is kept, and the refusal is reported again.
        const std::size_t kept = decoder.held();
        const auto again = decoder.feed(stream.subspan(fed));
        if (!again.frames.empty() || !again.too_long || decoder.held() != kept) std::abort();
    }

    quon::FrameDecoder whole_decoder(kMaxPayload);
    const auto whole = whole_decoder.feed(stream);
    if (!std::ranges::equal(whole.frames, chunked, {}, &quon::FrameView::owned)) std::abort();
    if (whole.too_long.has_value() != stopped) std::abort();
    return 0;
}
