// The measuring client of holder_vs_peers.sh (its own main; no Google Benchmark cases).
//
//   bench_holder_viewer pty <go-file> <marker> -- <command…>
//       runs a tool's own attach client (quon-hold attach, dtach -a, tmux attach) on a
//       pseudo-terminal and reads what it draws, as the user's terminal would.
// It reads for half a second to settle, then creates <go-file> (the session's program waits for it
// and then prints its output and the marker) and times until the marker has arrived. Prints
// "<seconds> <bytes>" on standard output.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Reads what the client draws on its terminal.
struct Reader {
    explicit Reader(int fd_) : fd(fd_) {}
    int fd;
    std::string tail;  // the last bytes of output, for the marker search
    std::uint64_t bytes = 0;
    std::vector<std::uint8_t> chunk = std::vector<std::uint8_t>(1 << 16);

    // Reads once (waiting up to `ms`); false at end of stream.
    bool read_once(int ms) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, ms) <= 0) return true;
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n <= 0) return false;
        bytes += static_cast<std::uint64_t>(n);
        tail.append(reinterpret_cast<const char*>(chunk.data()), static_cast<std::size_t>(n));
        if (tail.size() > 4096) tail.erase(0, tail.size() - 4096);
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
        Reader reader{master};
        int code = measure(reader, args[1], args[2]);
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return code;
    }
    std::fprintf(stderr, "usage: bench_holder_viewer pty <go-file> <marker> -- <command...>\n");
    return 1;
}
