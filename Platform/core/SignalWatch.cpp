/*
 * Turns signals into handler calls on a run loop: the constructor blocks them and watches a
 * signalfd, and the destructor undoes both. The mask is per thread, so destruction belongs on the
 * constructing thread.
 */
#include "Platform/core/SignalWatch.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <stdexcept>

namespace vorn {

SignalWatch::SignalWatch(std::vector<int> signals, std::function<void(int)> handler, RunLoop& loop)
    : loop_(loop), signals_(std::move(signals)), handler_(std::move(handler)) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : signals_) sigaddset(&set, s);
    // Blocked in this thread; threads started later inherit the mask. Children get a clean mask
    // from ChildProcess.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("signal watch: signalfd failed");
    watch_ = loop_.watch(fd_, RunLoop::Readable, [this](unsigned) {
        signalfd_siginfo info{};
        // Reads until the non-blocking descriptor is empty, as several signals may be pending;
        // repeats of one standard signal merge while pending.
        while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (handler_) handler_(static_cast<int>(info.ssi_signo));
        }
    });
}

SignalWatch::~SignalWatch() {
    // Unwatched before closing, so the loop never watches a closed or reused descriptor number.
    loop_.unwatch(watch_);
    ::close(fd_);
    sigset_t set;
    sigemptyset(&set);
    for (int s : signals_) sigaddset(&set, s);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace vorn
