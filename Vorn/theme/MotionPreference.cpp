/*
 * Reports reduced motion when either a stored flag or an optional source function, asked on each
 * call, says so.
 */
#include "Vorn/theme/MotionPreference.h"

namespace vorn::MotionPreference {

namespace {
bool gReduceMotion = false;
std::function<bool()> gSource;
}

bool reduceMotion() { return gReduceMotion || (gSource && gSource()); }
void setSource(std::function<bool()> source) { gSource = std::move(source); }
void setReduceMotion(bool on) { gReduceMotion = on; }

}  // namespace vorn::MotionPreference
