#include "Platform/ui/SystemBeep.h"

#include <atomic>

#include "Platform/log/SystemLog.h"

namespace vorn::SystemBeep {

namespace {
std::atomic<std::size_t> beeps{0};
}

void play() {
    beeps++;
    SystemLog::info("system beep");
}

std::size_t count() { return beeps; }

void reset() { beeps = 0; }

}  // namespace vorn::SystemBeep
