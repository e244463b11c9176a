/*
 * Gives a run loop its time, either from the machine's steady and system clocks or from a stored
 * number that moves only when set.
 */
#include "Platform/core/Clock.h"

#include <algorithm>

namespace vorn {

double RealClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::chrono::system_clock::time_point RealClock::wallNow() const {
    return std::chrono::system_clock::now();
}

ManualClock::ManualClock(double start, std::chrono::system_clock::time_point wallStart)
    : now_(start), start_(start), wallStart_(wallStart) {}

std::chrono::system_clock::time_point ManualClock::wallNow() const {
    // Started at 1000 and now at 1002.5, the clock answers wallStart_ plus 2.5 seconds.
    auto elapsed = std::chrono::duration<double>(now_.load() - start_);
    return wallStart_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed);
}

void ManualClock::set(double t) {
    // Monotonic: a manual clock never goes back either.
    double cur = now_.load();
    now_.store(std::max(cur, t));
}

std::shared_ptr<Clock> realClock() {
    // Built on the first call and shared by every later caller.
    static std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
    return clock;
}

}  // namespace vorn
