#include "support/PrivateRun.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vorn::test {
namespace {

void makeFolder(const std::string& path, mode_t mode) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    ::chmod(path.c_str(), mode);
}

}  // namespace

std::string readRest(std::istream& in) {
    // Streaming the buffer catches a failed read and ends the copy there.
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string readProcessFile(int pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    return in ? readRest(in) : std::string();
}

PrivateRun::PrivateRun() {
    // The marker is only ever set by a test program for its children: the folder it names is the run
    // this program belongs to.
    if (const char* inherited = std::getenv(kTestProcessMarker);
        inherited && *inherited && std::filesystem::is_directory(std::string(inherited) + "/home")) {
        root_ = inherited;
        owned_ = false;
        return;
    }
    const char* suite = std::getenv("VORN_TEST_RUN");
    std::string tmpl = (suite && *suite ? std::string(suite) + "/p" : std::string("/tmp/vorn-home")) + "-XXXXXX";
    if (!::mkdtemp(tmpl.data())) {
        tmpl = "/tmp/vorn-home-XXXXXX";
        if (!::mkdtemp(tmpl.data())) std::abort();  // no test may run against the real home
    }
    root_ = tmpl;
    const std::string home = root_ + "/home";
    const std::string sessions = home + "/Library/Application Support/Vorn/sessions";
    makeFolder(home, 0700);
    makeFolder(sessions, 0700);
    makeFolder(root_ + "/run", 0700);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    ::setenv("VORN_SESSIONS_DIR", sessions.c_str(), 1);
    ::setenv(kTestProcessMarker, root_.c_str(), 1);
}

PrivateRun::~PrivateRun() {
    if (!owned_) return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::vector<std::string> PrivateRun::endStragglers(double graceSeconds) {
    // What carries the mark belongs to the program that made the folder, this one among it.
    if (!owned_) return {};
    std::vector<int> found = processesMarked(kTestProcessMarker, root_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(graceSeconds);
    while (!found.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        found = processesMarked(kTestProcessMarker, root_);
    }
    std::vector<std::string> lines;
    for (int pid : found) {
        lines.push_back(describeProcess(pid));
        ::kill(pid, SIGKILL);
    }
    return lines;
}

namespace {

bool environmentHas(int pid, const std::string& wanted) {
    const std::string environ = readProcessFile(pid, "environ");
    for (size_t at = 0; at < environ.size();) {
        const size_t stop = environ.find('\0', at);
        const size_t length = (stop == std::string::npos ? environ.size() : stop) - at;
        if (environ.compare(at, length, wanted) == 0) return true;
        at += length + 1;
    }
    return false;
}

}  // namespace

std::vector<int> processesMarked(const std::string& name, const std::string& value) {
    std::vector<int> pids;
    const std::string wanted = name + "=" + value;
    DIR* proc = ::opendir("/proc");
    if (!proc) return pids;
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end || pid == ::getpid()) continue;
        if (environmentHas(static_cast<int>(pid), wanted)) pids.push_back(static_cast<int>(pid));
    }
    ::closedir(proc);
    return pids;
}

std::vector<int> processesInSession(int sessionId) {
    std::vector<int> pids;
    DIR* proc = ::opendir("/proc");
    if (!proc) return pids;
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end) continue;
        // "pid (command) state ppid pgrp session …": the command may hold spaces and parentheses.
        const std::string stat = readProcessFile(static_cast<int>(pid), "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0, group = 0, session = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d %d %d", &state, &parent, &group, &session) != 4) continue;
        if (session == sessionId && state != 'Z' && state != 'X') pids.push_back(static_cast<int>(pid));
    }
    ::closedir(proc);
    return pids;
}

bool startedByThisProgram(int pid) {
    const char* mark = std::getenv(kTestProcessMarker);
    return mark && *mark && pid > 1 && environmentHas(pid, std::string(kTestProcessMarker) + "=" + mark);
}

std::string describeProcess(int pid) {
    std::string command = readProcessFile(pid, "cmdline");
    for (char& c : command)
        if (c == '\0') c = ' ';
    while (!command.empty() && command.back() == ' ') command.pop_back();
    return std::to_string(pid) + " " + command;
}

}  // namespace vorn::test
