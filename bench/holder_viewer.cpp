// The measuring client of holder_vs_peers.sh (its own main; no Google Benchmark cases).
//
//   bench_holder_viewer socket <socket> <go-file> <marker>
//       attaches to a holder's socket as its first viewer (sizing the terminal ends the holder's
//       first-viewer wait), reads frames;
//   bench_holder_viewer pty <go-file> <marker> -- <command…>
//       runs an attach client of a peer tool (dtach -a, tmux attach) on a pseudo-terminal and reads
//       what it draws.
// Both read for half a second to settle, then create <go-file> (the session's program waits for it
// and then prints its output and the marker) and time until the marker has arrived. Prints
// "<seconds> <bytes>" on standard output.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quon-zera/HolderFrame.h"

namespace {

using Clock = std::chrono::steady_clock;

int connect_socket(const std::string& path) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        ::close(fd);
        ::usleep(10000);
    }
    return -1;
}

void send_op(int fd, const std::string& json) {
    auto header = quon::encode_frame_header(quon::frame_kind::json, static_cast<std::uint32_t>(json.size()));
    std::string bytes(header.begin(), header.end());
    bytes += json;
    [[maybe_unused]] ssize_t n = ::write(fd, bytes.data(), bytes.size());
}

// Reads from `fd`; a framed stream counts only the payloads of output frames.
struct Reader {
    Reader(int fd_, bool framed_) : fd(fd_), framed(framed_) {}
    int fd;
    bool framed;
    std::vector<std::uint8_t> pending;
    std::string tail;  // the last bytes of output, for the marker search
    std::uint64_t bytes = 0;
    std::vector<std::uint8_t> chunk = std::vector<std::uint8_t>(1 << 16);

    // Reads once (waiting up to `ms`); false at end of stream.
    bool read_once(int ms) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, ms) <= 0) return true;
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n <= 0) return false;
        auto take = [&](const std::uint8_t* data, std::size_t size) {
            bytes += size;
            tail.append(reinterpret_cast<const char*>(data), size);
            if (tail.size() > 4096) tail.erase(0, tail.size() - 4096);
        };
        if (!framed) {
            take(chunk.data(), static_cast<std::size_t>(n));
            return true;
        }
        auto decoded = quon::decode_frames(pending, std::span(chunk.data(), static_cast<std::size_t>(n)), 1u << 30);
        for (const auto& frame : decoded.frames)
            if (frame.kind == quon::frame_kind::output) take(frame.payload.data(), frame.payload.size());
        return true;
    }
};

int measure(Reader& reader, const std::string& go_file, const std::string& marker) {
    auto settle = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < settle)
        if (!reader.read_once(50)) return 2;
    reader.tail.clear();
    reader.bytes = 0;
    auto start = Clock::now();
    int fd = ::open(go_file.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd >= 0) ::close(fd);
    auto deadline = start + std::chrono::minutes(10);
    while (reader.tail.find(marker) == std::string::npos) {
        if (Clock::now() > deadline || !reader.read_once(1000)) return 3;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.6f %llu\n", seconds, static_cast<unsigned long long>(reader.bytes));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "socket") {
        int fd = connect_socket(args[1]);
        if (fd < 0) return 1;
        send_op(fd, R"({"op":"hello","role":"owner"})");
        send_op(fd, R"({"cols":120,"op":"resize","rows":36})");
        Reader reader{fd, true};
        return measure(reader, args[2], args[3]);
    }
    if (args.size() >= 5 && args[0] == "pty" && args[3] == "--") {
        std::vector<char*> command;
        for (std::size_t i = 4; i < args.size(); ++i) command.push_back(args[i].data());
        command.push_back(nullptr);
        struct winsize size{};
        size.ws_col = 120;
        size.ws_row = 36;
        int master = -1;
        pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
        if (pid < 0) return 1;
        if (pid == 0) {
            ::execvp(command[0], command.data());
            ::_exit(127);
        }
        Reader reader{master, false};
        int code = measure(reader, args[1], args[2]);
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return code;
    }
    std::fprintf(stderr, "usage: bench_holder_viewer socket <socket> <go-file> <marker>\n"
                         "       bench_holder_viewer pty <go-file> <marker> -- <command...>\n");
    return 1;
}
