#include "quon-zire/cli/TerminalModes.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace quon {
namespace {

// Leave the alternate screen, show the cursor, stop mouse button, drag and motion reporting and the
// SGR mouse encoding, stop bracketed paste, reset the attributes, and give the scrolling back the
// whole window (a program's scroll region would otherwise stay, and the shell would scroll only part
// of it); the cursor is saved around that, since setting the region moves it home.
constexpr char kResetSequences[] =
    "\x1b[?1049l\x1b[?25h\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?2004l\x1b[0m\x1b" "7\x1b[r\x1b" "8";
static_assert(sizeof kResetSequences - 1 == 65);

// Signals whose default action ends the process; each would otherwise leave the terminal raw.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                                  SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ};

termios saved_modes{};
int saved_fd = -1;
volatile sig_atomic_t modes_saved = 0;

void restore_and_end(int signal_number) {
    int saved_errno = errno;
    restore_terminal_modes();
    restore_terminal();
    errno = saved_errno;
    // The handler was reset to the default on entry and the signal is not blocked, so this ends the
    // process as the signal would have.
    ::raise(signal_number);
}

void install_restoring_handlers() {
    struct sigaction action{};
    action.sa_handler = restore_and_end;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signal_number : kEndingSignals) {
        struct sigaction old{};
        // A signal the caller chose to ignore stays ignored.
        if (::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace

bool enter_raw_mode(int fd) {
    termios modes{};
    if (::tcgetattr(fd, &modes) != 0) return false;
    saved_modes = modes;
    saved_fd = fd;
    modes_saved = 1;
    install_restoring_handlers();
    ::cfmakeraw(&modes);
    return ::tcsetattr(fd, TCSANOW, &modes) == 0;
}

void restore_terminal_modes() {
    if (!modes_saved) return;
    while (::tcsetattr(saved_fd, TCSANOW, &saved_modes) != 0 && errno == EINTR) {
    }
}

void restore_terminal() {
    const char* next = kResetSequences;
    std::size_t left = sizeof kResetSequences - 1;
    while (left > 0) {
        ssize_t n = ::write(STDOUT_FILENO, next, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        next += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace quon
