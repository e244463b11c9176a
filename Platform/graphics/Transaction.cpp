/*
 * Keeps a stack of animation settings, with fixed defaults standing in when it is empty. begin()
 * pushes a copy of the current settings, the setters change the top entry, and commit() pops it
 * and hands its completion to the main run loop. Outside any transaction the setters do nothing,
 * so the defaults cannot change.
 */
#include "Platform/graphics/Transaction.h"

#include "Platform/core/RunLoop.h"

#include <cmath>
#include <utility>
#include <vector>

namespace vorn {

namespace {
struct Settings {
    bool disableActions = false;
    double duration = Transaction::defaultAnimationDuration;
    std::optional<TimingFunction> timing;
    std::function<void()> completion;
};

// Main thread only, like every layer operation.
std::vector<Settings>& stack() {
    static std::vector<Settings> s;
    return s;
}

// The innermost transaction, or the implicit one around everything.
const Settings& current() {
    static const Settings implicit;
    return stack().empty() ? implicit : stack().back();
}
}  // namespace

void Transaction::begin() {
    // A copy, since push_back() may move the entries current() refers to.
    Settings inner = current();
    inner.completion = nullptr;  // a completion belongs to the transaction that set it
    stack().push_back(std::move(inner));
}

void Transaction::commit() {
    if (stack().empty()) return;
    Settings done = std::move(stack().back());
    stack().pop_back();
    if (!done.completion) return;
    // Uses the settings as they stand at commit: 0.25 s waits that long, while disabled actions or
    // 0 s post at once.
    const double wait = done.disableActions ? 0 : done.duration;
    if (wait > 0) RunLoop::main().after(wait, std::move(done.completion));
    else RunLoop::main().post(std::move(done.completion));
}

void Transaction::setCompletionBlock(std::function<void()> block) {
    // A second block replaces the first; with no transaction open the block is dropped without
    // running.
    if (!stack().empty()) stack().back().completion = std::move(block);
}

int Transaction::depth() { return static_cast<int>(stack().size()); }

void Transaction::setDisableActions(bool disable) {
    if (!stack().empty()) stack().back().disableActions = disable;
}

bool Transaction::disableActions() { return current().disableActions; }

void Transaction::setAnimationDuration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    if (!stack().empty()) stack().back().duration = seconds;
}

double Transaction::animationDuration() { return current().duration; }

void Transaction::setAnimationTimingFunction(std::optional<TimingFunction> function) {
    if (!stack().empty()) stack().back().timing = function;
}

std::optional<TimingFunction> Transaction::animationTimingFunction() { return current().timing; }

Transaction::Scope::Scope(bool disable) {
    begin();
    // Overrides the inherited flag alone, so Scope(false) inside a disabled scope enables actions
    // again.
    setDisableActions(disable);
}

Transaction::Scope::~Scope() { commit(); }

}  // namespace vorn
