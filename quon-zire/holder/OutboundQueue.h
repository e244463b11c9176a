#pragma once
// Bytes on their way to one non-blocking socket, in order, up to a cap. A peer that stops reading
// fills its own queue and nobody else's.
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace quon {

class OutboundQueue {
public:
    // `socket` false: the descriptor is not a socket (a terminal) and is written with write(2).
    explicit OutboundQueue(std::size_t cap, bool socket = true) : cap_(cap), socket_(socket) {}

    // Queues the concatenation of `parts` behind what is already queued, then writes as much as the
    // socket takes without blocking. False when the socket failed, or when the queue would hold more
    // than its cap: the connection should then be dropped (nothing of these parts is queued).
    bool send(int fd, std::initializer_list<std::span<const std::uint8_t>> parts);

    // Writes as much of the queue as the socket takes without blocking. False when the socket failed.
    bool flush(int fd);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // How many bytes this queue has written since it was made.
    std::uint64_t written() const { return written_; }

private:
    std::size_t cap_;
    bool socket_;
    std::deque<std::vector<std::uint8_t>> chunks_;
    std::size_t front_offset_ = 0;  // bytes of the first chunk already written
    std::size_t size_ = 0;
    std::uint64_t written_ = 0;
};

}  // namespace quon
