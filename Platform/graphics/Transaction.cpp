#include "Platform/graphics/Transaction.h"

#include <cmath>
#include <vector>

namespace vorn {

namespace {
struct Settings {
    bool disableActions = false;
    double duration = Transaction::defaultAnimationDuration;
    std::optional<TimingFunction> timing;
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

void Transaction::begin() { stack().push_back(current()); }

void Transaction::commit() {
    if (!stack().empty()) stack().pop_back();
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
    setDisableActions(disable);
}

Transaction::Scope::~Scope() { commit(); }

}  // namespace vorn
