#include "quon-zire/holder/OutboundQueue.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace quon {
namespace {

// Writes what the socket takes now: the count written, or -1 when the socket failed.
long write_some(bool socket, int fd, const std::uint8_t* data, std::size_t length) {
    for (;;) {
        ssize_t n = socket ? ::send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT) : ::write(fd, data, length);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

}  // namespace

bool OutboundQueue::send(int fd, std::initializer_list<std::span<const std::uint8_t>> parts) {
    std::size_t total = 0;
    for (auto part : parts) total += part.size();
    if (size_ + total > cap_) return false;
    // Fast path: nothing waiting, so write straight from the caller's bytes and keep only the rest.
    std::vector<std::uint8_t> rest;
    bool draining = chunks_.empty();
    for (auto part : parts) {
        std::size_t done = 0;
        if (draining) {
            while (done < part.size()) {
                long n = write_some(socket_, fd, part.data() + done, part.size() - done);
                if (n < 0) return false;
                if (n == 0) break;
                done += static_cast<std::size_t>(n);
                written_ += static_cast<std::uint64_t>(n);
            }
            if (done < part.size()) draining = false;
        }
        rest.insert(rest.end(), part.begin() + static_cast<std::ptrdiff_t>(done), part.end());
    }
    if (!rest.empty()) {
        size_ += rest.size();
        chunks_.push_back(std::move(rest));
    }
    return true;
}

bool OutboundQueue::flush(int fd) {
    while (!chunks_.empty()) {
        auto& chunk = chunks_.front();
        long n = write_some(socket_, fd, chunk.data() + front_offset_, chunk.size() - front_offset_);
        if (n < 0) return false;
        if (n == 0) return true;
        front_offset_ += static_cast<std::size_t>(n);
        size_ -= static_cast<std::size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
        if (front_offset_ == chunk.size()) {
            chunks_.pop_front();
            front_offset_ = 0;
        }
    }
    return true;
}

}  // namespace quon
