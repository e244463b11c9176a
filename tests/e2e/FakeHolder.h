#pragma once
// A stand-in holder that answers on a session socket the way a test needs, and timed verb runs.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/HolderHarness.h"
#include "e2e/ProgramRun.h"

namespace vorn::test {

// A verb's run: its output, exit code and how long it took.
struct VerbResult {
    int code = -1;
    std::string out, err;
    double seconds = 0;
    nlohmann::json answer() const { return nlohmann::json::parse(out, nullptr, false); }
};

inline VerbResult timed_finish(RunningProgram& program, std::chrono::steady_clock::time_point start) {
    auto result = program.finish();
    return {result.code, result.out, result.err,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

inline VerbResult run_verb(const std::vector<std::string>& args) {
    auto start = std::chrono::steady_clock::now();
    RunningProgram program(holder_program(), args, {});
    return timed_finish(program, start);
}

// A listening socket at `path` that plays a holder: `serve` runs for each connection in turn (on a
// thread of its own) with the fake and the connected socket. With `accept_connections` false nobody ever accepts,
// like a stalled holder: connecting still succeeds, but nothing is ever said.
class FakeHolder {
public:
    using Serve = std::function<void(FakeHolder& self, int fd)>;
    FakeHolder(const std::string& path, Serve serve, bool accept_connections = true) : serve_(std::move(serve)) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ::unlink(path.c_str());
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        if (accept_connections) thread_ = std::thread([this] { run(); });
    }
    ~FakeHolder() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }

    int connections() const { return connections_; }

    // The 'j' payloads the client sent, as received.
    std::vector<nlohmann::json> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

    // Helpers for `serve`.
    static void send_frame(int fd, char kind, const std::string& payload) {
        auto bytes = frame_bytes(kind, payload);
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Reads one 'j' frame from the client within two seconds and keeps it.
    nlohmann::json read_op(int fd) {
        std::string buffer;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            if (buffer.size() >= 5) {
                auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i])); };
                std::uint32_t length = byte(1) << 24 | byte(2) << 16 | byte(3) << 8 | byte(4);
                if (buffer.size() >= 5 + length) {
                    auto op = nlohmann::json::parse(buffer.substr(5, length), nullptr, false);
                    std::lock_guard lock(mutex_);
                    received_.push_back(op);
                    return op;
                }
            }
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            char chunk[4096];
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
        return nullptr;
    }
    // Keeps the connection open until the client closes it (or the fake is destroyed).
    void hold_open(int fd) {
        char chunk[4096];
        while (!stop_) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            if (::recv(fd, chunk, sizeof chunk, 0) <= 0) return;
        }
    }

private:
    void run() {
        while (!stop_) {
            pollfd entry{listener_, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++connections_;
            if (serve_) serve_(*this, fd);
            ::close(fd);
        }
    }

    Serve serve_;
    int listener_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::vector<nlohmann::json> received_;
};

}  // namespace vorn::test
