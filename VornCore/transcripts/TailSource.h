#pragma once
// What the transcript tail reader needs of a file: its size and reads at a position. The application
// hands in an open file; tests and benchmarks may hand in bytes held in memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorn {

class TailSource {
public:
    virtual ~TailSource() = default;
    // The size of the content; nothing when it cannot be told (not a regular file).
    virtual std::optional<std::uint64_t> size() const = 0;
    // Reads up to `length` bytes at `offset` into `into`; returns the count read (short at the end).
    virtual std::size_t readInto(std::uint64_t offset, std::size_t length, char* into) const = 0;
};

// Bytes held in memory, read as a file would be.
class TailBytes final : public TailSource {
public:
    explicit TailBytes(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::uint64_t> size() const override { return bytes_.size(); }
    std::size_t readInto(std::uint64_t offset, std::size_t length, char* into) const override {
        if (offset >= bytes_.size()) return 0;
        return bytes_.copy(into, length, static_cast<std::size_t>(offset));
    }

private:
    std::string_view bytes_;
};

}  // namespace vorn
