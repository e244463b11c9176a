/*
 * Sends bytes at once when nothing waits and queues what the descriptor refuses. send() adds to
 * the back, and flush() later writes from the front, so the order holds across both. The size
 * counts unwritten bytes only, and each path that writes, drops or queues a chunk has to adjust
 * it. A partly written front chunk is never removed, since the peer would receive a broken frame.
 */
#include "quon-zire/holder/OutboundQueue.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quon {
namespace {

// How many queued chunks one flush hands to the kernel at once.
constexpr std::size_t kFlushBatch = 64;

}  // namespace

long OutboundQueue::write_parts(int fd, std::span<const std::span<const std::uint8_t>> parts) {
    iovec vectors[kFlushBatch];
    std::size_t count = 0;
    for (auto part : parts) {
        // Parts beyond the batch are left out; the returned count then falls short of the total,
        // so callers treat them as unwritten.
        if (part.empty() || count == kFlushBatch) continue;
        vectors[count++] = {const_cast<std::uint8_t*>(part.data()), part.size()};
    }
    if (count == 0) return 0;
    for (;;) {
        ssize_t n;
        // MSG_DONTWAIT makes this one send non-blocking. writev has no such flag, so a terminal
        // descriptor must itself be non-blocking.
        if (target_ == QueueTarget::socket) {
            msghdr message{};
            message.msg_iov = vectors;
            message.msg_iovlen = count;
            n = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        } else {
            n = ::writev(fd, vectors, static_cast<int>(count));
        }
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        // A full descriptor is no failure: 0 tells the caller to keep the bytes and try later.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

void OutboundQueue::drop_waiting_status() {
    // The front chunk may be partly written; a status there must go out whole.
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        Chunk& chunk = chunks_[i];
        if (!chunk.status || (i == 0 && chunk.begin > 0)) continue;
        size_ -= chunk.bytes->size() - chunk.begin;
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

bool OutboundQueue::send(int fd, std::initializer_list<std::span<const std::uint8_t>> parts,
                         const std::function<SharedBytes()>& keep, bool replaces_status) {
    // Goes before the cap check so that the old status makes room: with a cap of 100, 90 waiting
    // and 40 of them an unsent status, a new one of 50 just fits.
    if (replaces_status) drop_waiting_status();
    std::size_t total = 0;
    for (auto part : parts) total += part.size();
    // Checked before any write, so a total above the cap is refused even when the queue is empty.
    if (size_ + total > cap_) return false;
    std::size_t done = 0;
    // Nothing waiting: write straight from the caller's bytes, header and payload together.
    if (chunks_.empty()) {
        long n = write_parts(fd, std::span(parts.begin(), parts.size()));
        if (n < 0) return false;
        done = static_cast<std::size_t>(n);
        written_ += done;
    }
    if (done == total) return true;
    SharedBytes rest;
    if (keep) {
        rest = keep();
    } else {
        auto copy = std::make_shared<std::vector<std::uint8_t>>();
        copy->reserve(total - done);
        // Passes over what was written: for parts of 3 and 7 bytes with 4 done, the first is
        // skipped whole and the second is copied from its byte 1.
        std::size_t skip = done;
        for (auto part : parts) {
            std::size_t from = std::min(skip, part.size());
            skip -= from;
            copy->insert(copy->end(), part.begin() + static_cast<std::ptrdiff_t>(from), part.end());
        }
        rest = std::move(copy);
        done = 0;
    }
    // Both forms add the same amount. With 4 of 10 bytes written, a shared buffer holds 10 and
    // begins at 4, while a copy holds 6 and begins at 0.
    size_ += rest->size() - done;
    chunks_.push_back({std::move(rest), done, replaces_status});
    return true;
}

bool OutboundQueue::flush(int fd) {
    while (!chunks_.empty()) {
        std::span<const std::uint8_t> parts[kFlushBatch];
        std::size_t count = 0;
        for (const Chunk& chunk : chunks_) {
            if (count == kFlushBatch) break;
            parts[count++] = std::span(*chunk.bytes).subspan(chunk.begin);
        }
        long n = write_parts(fd, std::span(parts, count));
        if (n < 0) return false;
        if (n == 0) return true;
        auto left = static_cast<std::size_t>(n);
        size_ -= left;
        written_ += left;
        // Spreads the count over the chunks: 9 bytes written over chunks of 5 and 8 remove the
        // first and move the second's begin to 4.
        while (left > 0) {
            Chunk& front = chunks_.front();
            std::size_t in_front = front.bytes->size() - front.begin;
            if (left < in_front) {
                front.begin += left;
                break;
            }
            left -= in_front;
            chunks_.pop_front();
        }
    }
    // A drained queue gives its memory back: the deque's blocks go with it.
    std::deque<Chunk>().swap(chunks_);
    return true;
}

void OutboundQueue::keep_only_first() {
    while (chunks_.size() > 1) {
        size_ -= chunks_.back().bytes->size() - chunks_.back().begin;
        chunks_.pop_back();
    }
}

}  // namespace quon
