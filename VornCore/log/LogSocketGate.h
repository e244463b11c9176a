#pragma once
// When the system log's socket is worth trying: a machine without one (a container, a minimal
// system) would otherwise pay a socket, a failed connect and a close on every line. The socket is
// tried at the first line; once it answered, every line goes to it; while it is missing it is tried
// again only after a minute, so a log daemon that starts later is still found. Times are seconds of
// any steady clock. Not thread-safe: its owner locks.
#include <optional>

namespace vorn {

class LogSocketGate {
public:
    static constexpr double kRetryAfter = 60.0;

    // Whether the socket should be tried (or is known to answer) at `now`.
    bool shouldTry(double now) const { return reachable_ || !triedAt_ || now - *triedAt_ >= kRetryAfter; }
    bool reachable() const { return reachable_; }
    // The outcome of a try at `now`.
    void tried(bool reached, double now) {
        reachable_ = reached;
        triedAt_ = now;
    }

private:
    bool reachable_ = false;
    std::optional<double> triedAt_;
};

}  // namespace vorn
