/*
 * Keeps the newest bytes in a fixed circular buffer. The position is where the next byte goes and,
 * once the ring has wrapped, also where the oldest byte lies; contents() relies on this to restore
 * the order.
 */
#include "quon-zire/holder/OutputRing.h"

#include <algorithm>
#include <new>

namespace quon {

OutputRing::OutputRing() : bytes_(static_cast<std::uint8_t*>(std::calloc(kCapacity, 1))) {
    if (!bytes_) throw std::bad_alloc();
}

void OutputRing::write(std::span<const std::uint8_t> bytes) {
    // Only the last kCapacity bytes of a long write can survive it.
    if (bytes.size() >= kCapacity) {
        // The position moves first because both copies split at it. From position 0, kCapacity +
        // 10 bytes give position 10: the last 10 bytes go to the start and the rest from index 10
        // on.
        position_ = (position_ + bytes.size()) % kCapacity;
        bytes = bytes.subspan(bytes.size() - kCapacity);
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(kCapacity - position_), bytes.end(), bytes_.get());
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kCapacity - position_),
                  bytes_.get() + static_cast<std::ptrdiff_t>(position_));
        wrapped_ = true;
        return;
    }
    // Three bytes before the end, a write of 5 puts 3 there and 2 at the start, leaving position
    // 2.
    std::size_t first = std::min(bytes.size(), kCapacity - position_);
    std::copy_n(bytes.begin(), first, bytes_.get() + static_cast<std::ptrdiff_t>(position_));
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end(), bytes_.get());
    // An exact fill returns the position to 0, and only this flag then tells a full ring from an
    // empty one.
    if (position_ + bytes.size() >= kCapacity) wrapped_ = true;
    position_ = (position_ + bytes.size()) % kCapacity;
}

std::vector<std::uint8_t> OutputRing::contents() const {
    if (!wrapped_) return {bytes_.get(), bytes_.get() + static_cast<std::ptrdiff_t>(position_)};
    std::vector<std::uint8_t> out;
    out.reserve(kCapacity);
    out.insert(out.end(), bytes_.get() + static_cast<std::ptrdiff_t>(position_), bytes_.get() + kCapacity);
    out.insert(out.end(), bytes_.get(), bytes_.get() + static_cast<std::ptrdiff_t>(position_));
    return out;
}

}  // namespace quon
