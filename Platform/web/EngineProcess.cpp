#include "Platform/web/EngineProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "Platform/core/ChildProcess.h"
#include "Platform/core/SerialQueue.h"
#include "Platform/log/SystemLog.h"
#include "VornCore/web/EngineMessage.h"

extern char** environ;

namespace vorn {

std::vector<std::string> EngineProcess::commandLine(const Options& options, bool root) {
    std::vector<std::string> argv{options.program,
                                  "--headless",
                                  "--remote-debugging-pipe",
                                  "--user-data-dir=" + options.profileFolder,
                                  // Nothing of its own goes to the network: no updates, sync,
                                  // reporting, safe-browsing lists or field trials.
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--disable-default-apps",
                                  "--disable-extensions",
                                  "--disable-breakpad",
                                  "--disable-domain-reliability",
                                  "--disable-client-side-phishing-detection",
                                  "--disable-field-trial-config",
                                  "--metrics-recording-only",
                                  "--no-first-run",
                                  "--no-default-browser-check",
                                  "--no-pings",
                                  "--password-store=basic",
                                  "--use-mock-keychain",
                                  "--noerrdialogs",
                                  // At rest no process wakes every few seconds to hand freed memory
                                  // back to the system (memory pressure still makes them).
                                  "--disable-features=PartitionAllocMemoryReclaimer"};
    argv.push_back(options.autoplay ? "--autoplay-policy=no-user-gesture-required"
                                    : "--autoplay-policy=user-gesture-required");
    if (root) argv.push_back("--no-sandbox");
    // No page of its own: every page is one a view made, and an empty one would keep a renderer.
    return argv;
}

EngineProcess::EngineProcess(Options options, Received received, Ended ended)
    : options_(std::move(options)), received_(std::move(received)), ended_(std::move(ended)) {}

EngineProcess::~EngineProcess() {
    writer_.reset();  // runs what is queued, then ends
    // Its pipe closing, the engine shuts down as a browser does (its profile written out); one that
    // takes too long is ended.
    if (toEngine_ >= 0) ::close(toEngine_);
    toEngine_ = -1;
    if (reader_) {
        std::unique_lock lock(doneMutex_);
        doneChanged_.wait_for(lock, std::chrono::seconds(3), [this] { return readerDone_; });
    }
    kill();
    if (wake_[1] >= 0) ::close(wake_[1]);
    wake_[1] = -1;
    if (reader_ && reader_->joinable()) reader_->join();
    for (int fd : {toEngine_, fromEngine_, wake_[0]})
        if (fd >= 0) ::close(fd);
}

void EngineProcess::start() {
    if (writer_) return;
    writer_ = std::make_unique<SerialQueue>("vorn.web.engine");
    writer_->async([this] { launch(); });
}

void EngineProcess::launch() {
    auto fail = [this](const std::string& why) {
        if (!endedOnce_.exchange(true) && ended_) ended_(why);
    };
    std::error_code ec;
    std::filesystem::create_directories(options_.profileFolder, ec);
    int commands[2], answers[2];
    if (::pipe2(commands, O_CLOEXEC) != 0) return fail(std::strerror(errno));
    if (::pipe2(answers, O_CLOEXEC) != 0) {
        ::close(commands[0]), ::close(commands[1]);
        return fail(std::strerror(errno));
    }
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        for (int fd : {commands[0], commands[1], answers[0], answers[1]}) ::close(fd);
        return fail(std::strerror(errno));
    }
    // The child reads commands on 3 and writes on 4; its standard output and error go nowhere.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
    posix_spawn_file_actions_adddup2(&actions, answers[1], 4);
    posix_spawnattr_t attr;
    ChildProcess::initChildAttributes(attr, POSIX_SPAWN_SETPGROUP);
    const bool root = ::geteuid() == 0;
    static std::atomic<bool> toldOfSandbox{false};
    if (root && !toldOfSandbox.exchange(true))
        SystemLog::warning("web engine: running as root, where Chromium refuses its sandbox \u2014 started without it");
    std::vector<std::string> args = commandLine(options_, root);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = args[0].find('/') == std::string::npos
                 ? ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                 : ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(commands[0]);
    ::close(answers[1]);
    if (rc != 0) {
        ::close(commands[1]), ::close(answers[0]);
        return fail(args[0] + ": " + std::strerror(rc));
    }
    pid_ = pid;
    toEngine_ = commands[1];
    fromEngine_ = answers[0];
    reader_ = std::make_unique<std::thread>([this] { readLoop(); });
}

void EngineProcess::readLoop() {
    EngineFrameSplitter splitter;
    char buffer[1 << 16];
    std::string why = "the web engine closed its pipe";
    for (;;) {
        pollfd fds[2] = {{fromEngine_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) {
            why = "the web engine was stopped";
            break;
        }
        ssize_t n = ::read(fromEngine_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (auto& message : splitter.feed(std::string_view(buffer, static_cast<size_t>(n))))
            if (received_) received_(std::move(message));
    }
    const pid_t pid = pid_.load();
    if (pid > 0) {
        // A pipe that closed means the engine is going: it gets a moment to finish writing its
        // profile, then it and whatever it started are ended, and it is reaped here.
        int status = 0;
        bool exited = false;
        for (int i = 0; i < 100 && !exited; ++i) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            exited = done == pid || (done < 0 && errno != EINTR);
            if (!exited) ::usleep(20000);
        }
        ::kill(-pid, SIGKILL);
        while (!exited && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) why = "the web engine crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
    }
    if (!endedOnce_.exchange(true) && ended_) ended_(why);
    std::lock_guard lock(doneMutex_);
    readerDone_ = true;
    doneChanged_.notify_all();
}

void EngineProcess::send(std::string message) {
    if (!writer_) start();
    writer_->async([this, message = std::move(message)]() mutable {
        if (toEngine_ < 0) return;
        message.push_back('\0');
        // A pipe whose reader is gone raises SIGPIPE: hold it blocked on this thread and take a pending
        // one away, so the write just fails.
        sigset_t pipeSet, old;
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
        const char* p = message.data();
        size_t left = message.size();
        bool failed = false;
        while (left > 0) {
            ssize_t n = ::write(toEngine_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed = true;
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        if (failed) {
            timespec zero{0, 0};
            while (::sigtimedwait(&pipeSet, nullptr, &zero) == SIGPIPE) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    });
}

void EngineProcess::kill() {
    const pid_t pid = pid_.load();
    if (pid > 1 && !reaped_.load()) ::kill(-pid, SIGKILL);
}

}  // namespace vorn
