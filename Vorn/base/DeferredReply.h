#pragma once
// A command that needs an answer from elsewhere (a check off the main thread) before it can say what
// it did answers later instead of at once: inside the command, `take()` hands it the function that
// sends its one reply; what the command itself returns is then dropped. The socket's own deadlines
// still hold: a reply that comes too late finds its caller already told "still running". Main thread.
#include <functional>
#include <optional>
#include <utility>

#include "Vorn/base/CommandResult.h"

namespace vorn::DeferredReply {

using Send = std::function<void(CommandResult)>;

// Offers `send` to the command run in the scope's life; `taken()` tells whether it took it.
class Scope {
public:
    explicit Scope(Send send) : send_(std::move(send)), previous_(open()) { open() = this; }
    ~Scope() { open() = previous_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    bool taken() const { return taken_; }

    // Inside a socket command: the sender of its reply, and the command answers through it (once).
    // None where no later answer can be given (outside a socket command, or taken already).
    static std::optional<Send> take() {
        Scope* scope = open();
        if (!scope || scope->taken_ || !scope->send_) return std::nullopt;
        scope->taken_ = true;
        return std::move(scope->send_);
    }

private:
    static Scope*& open() {
        static Scope* scope = nullptr;
        return scope;
    }
    Send send_;
    bool taken_ = false;
    Scope* previous_ = nullptr;
};

inline std::optional<Send> take() { return Scope::take(); }

}  // namespace vorn::DeferredReply
