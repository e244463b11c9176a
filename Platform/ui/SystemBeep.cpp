/*
 * Counts each beep, calls the sounder if one is set, then logs; reset clears only the count.
 */
#include "Platform/ui/SystemBeep.h"

#include <atomic>

#include "Platform/log/SystemLog.h"

namespace vorn::SystemBeep {

namespace {
std::atomic<std::size_t> beeps{0};
std::atomic<void (*)()> sounder{nullptr};
}  // namespace

void setSounder(void (*s)()) { sounder = s; }

void play() {
    beeps++;
    // Loaded once, so the pointer tested is the one called.
    if (auto s = sounder.load()) s();
    SystemLog::info("system beep");
}

std::size_t count() { return beeps; }

void reset() { beeps = 0; }

}  // namespace vorn::SystemBeep
