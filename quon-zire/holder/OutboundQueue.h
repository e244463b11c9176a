#pragma once
// Bytes on their way to one non-blocking socket, in order, up to a cap. A peer that stops reading
// fills its own queue and nobody else's.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace quon {

// What a queue writes to: a socket (sent without SIGPIPE) or a terminal (written with writev(2)).
enum class QueueTarget : std::uint8_t { socket, terminal };

// Bytes that several queues may hold at once without a copy each: a broadcast frame, the replay of
// the output ring, a status.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

class OutboundQueue {
public:
    explicit OutboundQueue(std::size_t cap, QueueTarget target = QueueTarget::socket) : cap_(cap), target_(target) {}

    // Queues the concatenation of `parts` behind what is already queued, writing at once (in one
    // system call) what the descriptor takes without blocking and keeping a copy of the rest only.
    // False when the descriptor failed, or when the queue would hold more than its cap: the
    // connection should then be dropped (nothing of these parts is queued).
    //
    // `keep`, when given, returns the same bytes as one buffer shared with other queues; it is called
    // only when some bytes must wait, and the queue then keeps them by reference instead of copying.
    // A status (`replaces_status`) takes the place of an earlier status this queue has not begun to
    // write, so that a peer that does not read keeps at most one.
    bool send(int fd, std::initializer_list<std::span<const std::uint8_t>> parts,
              const std::function<SharedBytes()>& keep = {}, bool replaces_status = false);

    // Writes as much of the queue as the descriptor takes without blocking. False when it failed.
    bool flush(int fd);

    // Forgets all that waits but the first piece, which may have begun to go out: the peer still
    // receives whole frames, and what is queued next follows at once.
    void keep_only_first();

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // How many bytes this queue has written since it was made.
    std::uint64_t written() const { return written_; }

private:
    struct Chunk {
        SharedBytes bytes;
        std::size_t begin = 0;  // the first byte not yet written
        bool status = false;
    };

    // Writes what the descriptor takes of `parts` now: the count written, or -1 when it failed.
    long write_parts(int fd, std::span<const std::span<const std::uint8_t>> parts);
    void drop_waiting_status();

    std::size_t cap_;
    QueueTarget target_;
    std::deque<Chunk> chunks_;
    std::size_t size_ = 0;
    std::uint64_t written_ = 0;
};

}  // namespace quon
