#include "support/PrivateRun.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// The watcher, in the child forked at the program's start: waits on its end of the pipe until the
// program is gone, however it went. A byte first means the program ended in order and cleared up
// itself (what it reported as left behind must stay for the suite's last step to name); the bare end
// of the pipe means it died: every process carrying its mark is ended (again, for those that start
// others while they go), then the folders it noted and its private folder are removed.
[[noreturn]] void watchUntilAbandoned(int line, const std::string& root) {
    // A terminal's ^C or a hang-up reaches the whole group; the watcher has to outlive the program.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(sig, SIG_IGN);
    // Nobody waits on its output: a pipe a runner reads must close when the program goes.
    if (const int quiet = ::open("/dev/null", O_RDWR); quiet >= 0) {
        for (int fd : {0, 1, 2}) ::dup2(quiet, fd);
        if (quiet > 2) ::close(quiet);
    }
    char word = 0;
    ssize_t got;
    while ((got = ::read(line, &word, 1)) < 0 && errno == EINTR) {
    }
    if (got == 1) ::_exit(0);
    for (int round = 0; round < 100; ++round) {
        const std::vector<int> left = processesMarked(kTestProcessMarker, root);
        if (left.empty()) break;
        for (int pid : left) ::kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::error_code ec;
    std::ifstream list(root + "/" + kFoldersMadeList);
    for (std::string folder; std::getline(list, folder);)
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    std::filesystem::remove_all(root, ec);
    ::_exit(0);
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
    // No test reaches the user's session bus (their keyring, notifications, file manager): a test
    // that needs one starts a bus of its own. This address leads nowhere.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root_ + "/run/no-session-bus").c_str(), 1);
    ::setenv(kTestProcessMarker, root_.c_str(), 1);
    startWatcher();
}

void PrivateRun::startWatcher() {
    // Forked before any test runs, while the program is still one thread doing nothing else. The
    // program's end of the pipe closes on exec, so only the program (and forks of it that never
    // exec, which end soon) holds it open.
    int line[2];
    if (::pipe2(line, O_CLOEXEC) != 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(line[1]);
        watchUntilAbandoned(line[0], root_);
    }
    ::close(line[0]);
    if (pid < 0) {
        ::close(line[1]);
        return;
    }
    watcher_ = pid;
    watcherLine_ = line[1];
}

PrivateRun::~PrivateRun() {
    if (!owned_) return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    if (watcher_ > 0) {
        (void)!::write(watcherLine_, "e", 1);
        ::close(watcherLine_);
        while (::waitpid(watcher_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

std::vector<std::string> PrivateRun::endStragglers(double graceSeconds) {
    // What carries the mark belongs to the program that made the folder, this one among it.
    if (!owned_) return {};
    auto marked = [&] {
        std::vector<int> pids = processesMarked(kTestProcessMarker, root_);
        std::erase(pids, int(watcher_));
        return pids;
    };
    std::vector<int> found = marked();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(graceSeconds);
    while (!found.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        found = marked();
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

bool processRuns(int pid) {
    const std::string stat = readProcessFile(pid, "stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

std::vector<std::string> endProcessesOfHome(const std::string& home, double seconds) {
    auto running = [&] {
        std::vector<int> pids = processesMarked("HOME", home);
        std::erase_if(pids, [](int pid) { return !startedByThisProgram(pid) || !processRuns(pid); });
        return pids;
    };
    // Looked for again after each round: a process may have started another just before it ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<int> pids = running();
    while (!pids.empty() && std::chrono::steady_clock::now() < deadline) {
        for (int pid : pids) ::kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pids = running();
    }
    std::vector<std::string> lines;
    for (int pid : pids) lines.push_back(describeProcess(pid));
    return lines;
}

std::string describeProcess(int pid) {
    std::string command = readProcessFile(pid, "cmdline");
    for (char& c : command)
        if (c == '\0') c = ' ';
    while (!command.empty() && command.back() == ' ') command.pop_back();
    return std::to_string(pid) + " " + command;
}

}  // namespace vorn::test
