// The `vorn` helper: sends one request to the running Vorn's control socket and prints the reply.
//   vorn [--socket PATH] VERB [WORD…]       prints the data (text as is, anything else as indented
//                                           JSON) and exits with the reply's code
//   vorn [--socket PATH] subscribe [--events KINDS]   prints event lines until "bye"
//   vorn agents status|repair|install|uninstall --json   agent support (Vorn/helper/AgentsVerb.h)
// A request the desk was too busy to start ("… NOT run, safe to retry") is sent again for up to
// 20 seconds. Exit 1 when the socket cannot be reached or answers nothing readable.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <iostream>
#include <thread>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/net/UnixAddress.h"
#include "Vorn/helper/AgentsVerb.h"

namespace {

std::string defaultSocket() {
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/Library/Application Support/Vorn/vorn.sock";
}

// A connected socket, or -1 with `why` saying what failed (a path of any length is reached).
int connectTo(const std::string& path, std::string& why) {
    vorn::UnixAddress address(path);
    if (!address.ok()) {
        why = address.error();
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, address.get(), address.length()) != 0) {
        why = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        off += size_t(n);
    }
    return true;
}

// Calls `line` for every line read until it answers false or the stream ends.
template <class F>
void readLines(int fd, F line) {
    std::string buffer;
    char chunk[8192];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        buffer.append(chunk, size_t(n));
        size_t nl;
        while ((nl = buffer.find('\n')) != std::string::npos) {
            std::string one = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            if (!line(one)) return;
        }
    }
    if (!buffer.empty()) line(buffer);
}

// The parent of a process from /proc/<pid>/stat (the field after the command's closing parenthesis
// and the state letter); 0 when it cannot be read.
long parentOf(long pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return 0;
    char buffer[4096];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = 0;
    const char* close = std::strrchr(buffer, ')');
    long parent = 0;
    if (!close || std::sscanf(close + 1, " %*c %ld", &parent) != 1) return 0;
    return parent;
}

// The helper's ancestors, nearest first: how the desk finds the agent session the helper runs in.
std::string anchors() {
    std::string out = "--anchors=";
    long pid = static_cast<long>(::getppid());
    for (int i = 0; i < 32 && pid > 1; ++i) {
        out += (i ? "," : "") + std::to_string(pid);
        pid = parentOf(pid);
    }
    return out;
}

int usage() {
    std::cerr << "usage: vorn [--socket PATH] VERB [WORD…]\n"
                 "       vorn [--socket PATH] subscribe [--events focus,workspace,windows,title,display,mode]\n"
                 "A request Vorn was too busy to run is sent again for up to 20 seconds.\n";
    return 1;
}

// How long a request the desk did not run is sent again, and the pause between tries.
constexpr auto kRetryFor = std::chrono::seconds(20);
constexpr auto kRetryPause = std::chrono::milliseconds(200);

// The reply's code; 1 (failed) when it has none or it is no integer.
int codeOf(const nlohmann::json& reply) {
    const auto code = reply.find("code");
    return code != reply.end() && code->is_number_integer() ? code->get<int>() : 1;
}

// The desk's answer for a request its main thread never took up: nothing was done, so asking again
// is safe (code 5 alone also means "not available yet", which asking again does not change).
bool notRunSafeToRetry(const nlohmann::json& reply) {
    if (codeOf(reply) != 5) return false;
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_string()) return false;
    const std::string text = data->get<std::string>();
    const std::string mark = "safe to retry";
    return text.size() >= mark.size() && text.compare(text.size() - mark.size(), mark.size(), mark) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    std::string socketPath = defaultSocket();
    if (words.size() >= 2 && words[0] == "--socket") {
        socketPath = words[1];
        words.erase(words.begin(), words.begin() + 2);
    }
    if (words.empty() || words[0] == "--help" || words[0] == "-h") return usage();
    // Agent support is the helper's own work, not the desk's: no socket is needed.
    if (words[0] == "agents") return vorn::helper::runAgents({words.begin() + 1, words.end()});
    std::vector<std::string> args(words.begin() + 1, words.end());
    // First, so that a trailing option word of the user's stays the user's.
    if (words[0] == "agent") args.insert(args.begin(), anchors());
    nlohmann::json request = {{"cmd", words[0]}, {"args", args}};
    auto send = [&]() -> int {
        std::string why;
        int fd = connectTo(socketPath, why);
        if (fd < 0) {
            std::cerr << "vorn: cannot reach " << socketPath << ": " << why << "\n";
            return -1;
        }
        if (!writeAll(fd, request.dump() + "\n")) {
            std::cerr << "vorn: cannot send the request\n";
            ::close(fd);
            return -1;
        }
        return fd;
    };
    int fd = send();
    if (fd < 0) return 1;
    if (words[0] == "subscribe") {
        int status = 0;
        readLines(fd, [&](const std::string& line) {
            std::cout << line << "\n" << std::flush;
            auto value = nlohmann::json::parse(line, nullptr, false);
            if (value.is_object() && value.contains("code")) status = codeOf(value);  // a refusal
            const auto type = value.is_object() ? value.find("type") : value.end();
            return !(value.is_object() && type != value.end() && *type == "bye");
        });
        ::close(fd);
        return status;
    }
    const auto giveUp = std::chrono::steady_clock::now() + kRetryFor;
    nlohmann::json reply;
    for (;;) {
        reply = nlohmann::json();
        readLines(fd, [&](const std::string& line) {
            reply = nlohmann::json::parse(line, nullptr, false);
            return false;
        });
        ::close(fd);
        if (!reply.is_object() || !notRunSafeToRetry(reply) || std::chrono::steady_clock::now() >= giveUp) break;
        std::this_thread::sleep_for(kRetryPause);
        if ((fd = send()) < 0) return 1;
    }
    if (!reply.is_object()) {
        std::cerr << "vorn: no answer from " << socketPath << "\n";
        return 1;
    }
    const auto& data = reply.contains("data") ? reply["data"] : nlohmann::json();
    if (data.is_string()) std::cout << data.get<std::string>() << "\n";
    else std::cout << data.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return codeOf(reply);
}
