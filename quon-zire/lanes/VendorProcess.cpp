#include "quon-zire/lanes/VendorProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "quon-zire/lanes/VendorCommand.h"

namespace quon {
namespace {

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A sleep that a signal does not cut short.
void sleep_for_ms(long milliseconds) {
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// In the child between fork and exec: only async-signal-safe calls. A failure is reported to the
// parent through `report` as an errno value.
[[noreturn]] void report_and_exit(int report) {
    int code = errno;
    (void)!::write(report, &code, sizeof code);
    ::_exit(127);
}

[[noreturn]] void exec_child(const std::vector<char*>& argv, const char* cwd, int in, int out, int err,
                             int report) {
    auto fail = [report] { report_and_exit(report); };
    ::setpgid(0, 0);
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) fail();
    if (::chdir(cwd) != 0) fail();
    sigset_t empty;
    ::sigemptyset(&empty);
    for (int sig : {SIGHUP, SIGPIPE, SIGINT, SIGTERM, SIGCHLD}) ::signal(sig, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &empty, nullptr);
    ::execv(argv[0], argv.data());
    report_and_exit(report);
}

}  // namespace

int vendor_exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128; }

VendorProcess::~VendorProcess() {
    if (pid_ > 0 && !collected_) stop();
    close_pipes();
}

Result<std::unique_ptr<VendorProcess>, std::string> VendorProcess::spawn(const std::string& shell,
                                                                        const std::vector<std::string>& argv,
                                                                        const std::string& cwd,
                                                                        const std::string& agent_log_path) {
    std::string line = joined(argv);
    auto refuse = [&](const std::string& why) { return unexpected("spawn " + line + ": " + why); };
    for (const auto& word : argv)
        if (word.find('\0') != std::string::npos) return refuse("an argument holds a NUL byte");
    if (cwd.find('\0') != std::string::npos) return refuse("the working directory holds a NUL byte");
    // The login shell's exec of a program that cannot run would only show later as its exit 126 or
    // 127, after the start had been reported as a success: a program given by its path is checked first.
    if (!argv.empty()) {
        if (auto runnable = check_vendor_program(argv[0]); !runnable) return refuse(runnable.error());
    }

    // The agent log holds the vendor's diagnostics: private to the user like every session file.
    int log = ::open(agent_log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (log < 0) return unexpected(std::string(std::strerror(errno)));
    int in[2], out[2], report[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        int code = errno;
        ::close(log);
        return refuse(std::strerror(code));
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        int code = errno;
        for (int fd : {log, in[0], in[1]}) ::close(fd);
        return refuse(std::strerror(code));
    }
    if (::pipe2(report, O_CLOEXEC) != 0) {
        int code = errno;
        for (int fd : {log, in[0], in[1], out[0], out[1]}) ::close(fd);
        return refuse(std::strerror(code));
    }
    std::vector<std::string> words = {shell, "-l", "-c", "exec \"$@\"", "sh"};
    words.insert(words.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (auto& word : words) args.push_back(word.data());
    args.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid == 0) exec_child(args, cwd.c_str(), in[0], out[1], log, report[1]);
    int fork_error = errno;
    for (int fd : {log, in[0], out[1], report[1]}) ::close(fd);
    if (pid < 0) {
        for (int fd : {in[1], out[0], report[0]}) ::close(fd);
        return refuse(std::strerror(fork_error));
    }
    // The report pipe closes on a successful exec; an errno arrives when the child could not start.
    int child_error = 0;
    ssize_t got;
    do got = ::read(report[0], &child_error, sizeof child_error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof child_error)) {
        for (int fd : {in[1], out[0]}) ::close(fd);
        ::waitpid(pid, nullptr, 0);
        return refuse(std::strerror(child_error));
    }
    ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
    ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
    auto process = std::make_unique<VendorProcess>();
    process->pid_ = pid;
    process->stdin_ = in[1];
    process->stdout_ = out[0];
    return process;
}

bool VendorProcess::write_line(const std::string& bytes) {
    if (stdin_ < 0 || queue_.size() + bytes.size() + 1 > kInputQueueCap) return false;
    queue_ += bytes;
    queue_ += '\n';
    return flush_input();
}

bool VendorProcess::flush_input() {
    while (!queue_.empty() && stdin_ >= 0) {
        ssize_t n = ::write(stdin_, queue_.data(), queue_.size());
        if (n > 0) {
            queue_.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;  // the rest goes when the pipe has room again
        } else {
            queue_.clear();
            close_fd(stdin_);
            return false;
        }
    }
    return stdin_ >= 0;
}

std::string VendorProcess::read_output(std::size_t limit) {
    std::string buffer(limit, '\0');
    if (stdout_ < 0) return {};
    ssize_t n;
    do n = ::read(stdout_, buffer.data(), limit);
    while (n < 0 && errno == EINTR);
    // At the end of the output the descriptor is closed, so that it is no longer polled: a vendor that
    // closed its output but still runs would otherwise keep the holder's loop awake.
    if (n == 0) close_fd(stdout_);
    if (n <= 0) return {};
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

std::optional<int> VendorProcess::try_collect() {
    if (collected_) return exit_code_;
    if (pid_ <= 0) return std::nullopt;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    collected_ = true;
    exit_code_ = vendor_exit_code(status);
    close_fd(stdin_);  // its output stays readable: what the vendor wrote last is still in the pipe
    queue_.clear();
    return exit_code_;
}

bool VendorProcess::interrupt() { return pid_ > 0 && !collected_ && ::kill(-pid_, SIGINT) == 0; }

std::optional<int> VendorProcess::stop() {
    close_fd(stdin_);
    queue_.clear();
    if (pid_ > 0 && !collected_) {
        ::kill(-pid_, SIGHUP);
        sleep_for_ms(300);
        // The leader stays unreaped until the group has been killed, so its group id cannot have
        // passed to another process when the SIGKILL is sent.
        ::kill(-pid_, SIGKILL);
        close_pipes();
        int status = 0;
        pid_t got;
        do got = ::waitpid(pid_, &status, 0);
        while (got < 0 && errno == EINTR);
        collected_ = true;
        if (got == pid_) exit_code_ = vendor_exit_code(status);
        return exit_code_;
    }
    close_pipes();
    return std::nullopt;
}

void VendorProcess::close_pipes() {
    close_fd(stdin_);
    close_fd(stdout_);
    queue_.clear();
}

}  // namespace quon
