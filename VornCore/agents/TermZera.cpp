/*
 * Builds outgoing frames and cuts incoming bytes back into frames. Both frame overloads and json
 * end in frameRaw, which writes the five-byte header. Decoder keeps the unfinished remainder
 * between push calls and looks at a frame's length before waiting for its payload. Once a length
 * is over the limit the fault stays set, and later calls return nothing.
 */
#include "VornCore/agents/TermZera.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace vorn::TermZera {

namespace {

Bytes frameRaw(uint8_t type, const uint8_t* data, size_t n) {
    // A larger size would lose its high bits in the four length bytes. A size of 300 is written as
    // 0, 0, 1, 44.
    if (n > UINT32_MAX) return {};
    Bytes out;
    out.reserve(5 + n);
    out.push_back(type);
    out.push_back(static_cast<uint8_t>((n >> 24) & 0xFF));
    out.push_back(static_cast<uint8_t>((n >> 16) & 0xFF));
    out.push_back(static_cast<uint8_t>((n >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(n & 0xFF));
    out.insert(out.end(), data, data + n);
    return out;
}

// A discarded value (what a failed parse leaves) has no JSON text; an object holding one cannot be sent.
bool writable(const nlohmann::json& value) {
    // The library would print such a value as <discarded>, which no JSON parser accepts.
    if (value.is_discarded()) return false;
    if (value.is_structured())
        for (const auto& item : value)
            if (!writable(item)) return false;
    return true;
}

}  // namespace

Bytes frame(uint8_t type, const Bytes& payload) { return frameRaw(type, payload.data(), payload.size()); }

Bytes frame(uint8_t type, std::string_view payload) {
    return frameRaw(type, reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}

Bytes json(const nlohmann::json& object) {
    std::string text = "{}";
    if (object.is_object() && writable(object)) {
        try {
            // Objects keep their keys in a sorted map, so the text comes out key-sorted and compact.
            text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        } catch (const std::exception&) {
            text = "{}";
        }
    }
    return frame(kJson, text);
}

std::vector<Frame> Decoder::push(const uint8_t* data, size_t size) {
    std::vector<Frame> out;
    if (fault_) return out;
    buf_.insert(buf_.end(), data, data + size);
    size_t p = 0;
    // Five bytes are the header. p never passes the end of the buffer, so the unsigned subtraction
    // cannot wrap.
    while (buf_.size() - p >= 5) {
        uint32_t len = (uint32_t(buf_[p + 1]) << 24) | (uint32_t(buf_[p + 2]) << 16) |
                       (uint32_t(buf_[p + 3]) << 8) | uint32_t(buf_[p + 4]);
        // Tested before the payload is awaited; otherwise a corrupt length could make the buffer
        // grow towards 4 GiB. Frames completed earlier in this call are still returned.
        if (len > kMaxPayload) {
            fault_ = fmt::format("holder stream corrupt: a frame announces {} bytes (the limit is {})", len,
                                 kMaxPayload);
            // Swapping with an empty vector releases the memory, which clear() would keep
            // allocated.
            Bytes().swap(buf_);
            return out;
        }
        // The payload is incomplete, so header and partial payload stay buffered for the next
        // push.
        if (buf_.size() - p - 5 < len) break;
        Frame f;
        f.type = buf_[p];
        f.payload.assign(buf_.begin() + static_cast<ptrdiff_t>(p + 5),
                         buf_.begin() + static_cast<ptrdiff_t>(p + 5 + len));
        out.push_back(std::move(f));
        p += 5 + size_t(len);
    }
    // Consumed bytes are removed once after the loop, so the remainder is not shifted for each
    // frame.
    if (p > 0) buf_.erase(buf_.begin(), buf_.begin() + static_cast<ptrdiff_t>(p));
    return out;
}

}  // namespace vorn::TermZera
