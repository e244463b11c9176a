#pragma once
// A test client of a holder's session socket: connects, sends frames, and reads frames with a
// deadline. It decodes frames itself, so that the tests do not lean on the holder's own codec.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorn::test {

struct Frame {
    char kind = 0;
    std::string payload;
};

inline std::string frame_bytes(char kind, const std::string& payload) {
    std::string out(1, kind);
    auto n = static_cast<std::uint32_t>(payload.size());
    out.push_back(static_cast<char>(n >> 24));
    out.push_back(static_cast<char>(n >> 16));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(n));
    return out + payload;
}

inline std::string read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The JSON document in a file, or null when it is missing or not JSON.
inline nlohmann::json read_json_file(const std::string& path) {
    auto value = nlohmann::json::parse(read_text_file(path), nullptr, false);
    return value.is_discarded() ? nlohmann::json() : value;
}

class HolderClient {
public:
    HolderClient() = default;
    explicit HolderClient(int fd) : fd_(fd) {}
    HolderClient(const HolderClient&) = delete;
    HolderClient& operator=(const HolderClient&) = delete;
    HolderClient(HolderClient&& other) noexcept { *this = std::move(other); }
    HolderClient& operator=(HolderClient&& other) noexcept {
        std::swap(fd_, other.fd_);
        std::swap(buffer_, other.buffer_);
        std::swap(frames_, other.frames_);
        std::swap(closed_, other.closed_);
        std::swap(output_, other.output_);
        return *this;
    }
    ~HolderClient() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Connects to the socket at `path`, retrying until it answers or `seconds` pass.
    static std::optional<HolderClient> connect(const std::string& path, double seconds = 10) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return HolderClient(fd);
            ::close(fd);
            ::poll(nullptr, 0, 10);
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

    int fd() const { return fd_; }
    bool closed() const { return closed_; }

    bool send_raw(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool send_json(const nlohmann::json& op) { return send_raw(frame_bytes('j', op.dump())); }
    bool send_input(const std::string& bytes) { return send_raw(frame_bytes('i', bytes)); }

    // Reads what has arrived within `timeout_ms` (0: only what is there now); false once the holder
    // closed the connection.
    bool pump(int timeout_ms) {
        if (closed_) return false;
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, timeout_ms) <= 0) return true;
        char chunk[65536];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        while (buffer_.size() >= 5) {
            auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[i])); };
            std::uint32_t length = byte(1) << 24 | byte(2) << 16 | byte(3) << 8 | byte(4);
            if (buffer_.size() < 5 + static_cast<std::size_t>(length)) break;
            frames_.push_back({buffer_[0], buffer_.substr(5, length)});
            if (buffer_[0] == 'o') output_ += frames_.back().payload;
            buffer_.erase(0, 5 + static_cast<std::size_t>(length));
        }
        return true;
    }

    // Reads until `done` holds for the frames received so far or `seconds` pass.
    bool read_until(const std::function<bool(const std::deque<Frame>&)>& done, double seconds = 10) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done(frames_)) {
            if (std::chrono::steady_clock::now() >= deadline || !pump(20)) return done(frames_);
        }
        return true;
    }

    // Reads everything that is there right now.
    void drain() {
        while (!closed_) {
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, 0) <= 0) return;
            pump(0);
        }
    }

    // Waits until the holder closes the connection.
    bool wait_closed(double seconds = 10) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!closed_ && std::chrono::steady_clock::now() < deadline) pump(20);
        return closed_;
    }

    std::deque<Frame>& frames() { return frames_; }

    // All 'o' payloads received so far, joined.
    const std::string& output() const { return output_; }

    // Reads until the output holds `text` or `seconds` pass; each search starts near where the last
    // one stopped, so that long outputs are not searched again and again.
    bool read_until_output(const std::string& text, double seconds = 10) {
        std::size_t from = 0;
        return read_until(
            [&](const auto&) {
                if (output_.find(text, from) != std::string::npos) return true;
                from = output_.size() > text.size() ? output_.size() - text.size() : 0;
                return false;
            },
            seconds);
    }

    // The 'j' frames received so far that are refusals.
    std::vector<nlohmann::json> refusals() const {
        std::vector<nlohmann::json> out;
        for (const auto& frame : frames_) {
            if (frame.kind != 'j') continue;
            auto value = nlohmann::json::parse(frame.payload, nullptr, false);
            if (value.is_object() && value.value("op", "") == "refused") out.push_back(value);
        }
        return out;
    }

    // The last status object received, or null.
    nlohmann::json last_status() const {
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
            if (it->kind != 'j') continue;
            auto value = nlohmann::json::parse(it->payload, nullptr, false);
            if (value.is_object() && value.contains("schema")) return value;
        }
        return nullptr;
    }

private:
    int fd_ = -1;
    std::string buffer_;
    std::deque<Frame> frames_;
    std::string output_;
    bool closed_ = false;
};

}  // namespace vorn::test
