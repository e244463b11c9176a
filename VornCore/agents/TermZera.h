#pragma once
// The application's codec for a holder's session socket. A frame is one kind byte, the payload length
// as a 4-byte big-endian unsigned integer, then the payload. The codec owns no socket: callers read
// and write and hand the bytes in and out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vorn {

using Bytes = std::vector<uint8_t>;

namespace TermZera {

inline constexpr uint8_t kJson = 'j';
inline constexpr uint8_t kInput = 'i';
inline constexpr uint8_t kOutput = 'o';
inline constexpr uint8_t kEvent = 'e';

// A payload longer than this cannot come from a sane holder (ops, status objects, event records and
// terminal output chunks are all far smaller); a length above it means the stream is corrupt.
inline constexpr uint32_t kMaxPayload = 64u << 20;

// The whole frame. A payload that does not fit the 32-bit length field cannot be framed: the result
// is then empty, and nothing should be sent.
Bytes frame(uint8_t type, const Bytes& payload);
Bytes frame(uint8_t type, std::string_view payload);

// A "j" frame whose payload is the object as compact JSON with sorted keys. Text that is not valid
// UTF-8 is sent with U+FFFD in place of the bad bytes; anything that is not a JSON object goes out
// as "{}".
Bytes json(const nlohmann::json& object);

struct Frame {
    uint8_t type = 0;
    Bytes payload;
    bool operator==(const Frame&) const = default;
};

// Splits a connection's byte stream into frames. One decoder per connection, fed every chunk read.
class Decoder {
public:
    // The frames completed by these bytes, in arrival order. Once the stream is corrupt nothing more
    // is returned and the buffered bytes are dropped; the caller should close the connection.
    std::vector<Frame> push(const uint8_t* data, size_t size);
    std::vector<Frame> push(const Bytes& bytes) { return push(bytes.data(), bytes.size()); }
    std::vector<Frame> push(std::string_view bytes) {
        return push(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    // Why the stream can no longer be read ("holder stream corrupt: …"), or nothing while it is fine.
    const std::optional<std::string>& fault() const { return fault_; }
    // Bytes received that do not yet form a whole frame.
    const Bytes& buffered() const { return buf_; }

private:
    Bytes buf_;
    std::optional<std::string> fault_;
};

}  // namespace TermZera
}  // namespace vorn
