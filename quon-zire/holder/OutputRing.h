#pragma once
// The last 1 MiB of a session's terminal output, replayed to every new viewer.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace quon {

class OutputRing {
public:
    static constexpr std::size_t kCapacity = 1 << 20;

    OutputRing();

    // Appends bytes, overwriting the oldest once the ring is full.
    void write(std::span<const std::uint8_t> bytes);

    // The kept bytes, oldest first.
    std::vector<std::uint8_t> contents() const;
    bool empty() const { return position_ == 0 && !wrapped_; }

private:
    struct Free {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    // Zero-filled by calloc, whose fresh pages cost no memory until output is written to them.
    std::unique_ptr<std::uint8_t[], Free> bytes_;
    std::size_t position_ = 0;
    bool wrapped_ = false;
};

}  // namespace quon
