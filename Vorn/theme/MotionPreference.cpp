#include "Vorn/theme/MotionPreference.h"

namespace vorn::MotionPreference {

namespace {
bool gReduceMotion = false;
}

bool reduceMotion() { return gReduceMotion; }
void setReduceMotion(bool on) { gReduceMotion = on; }

}  // namespace vorn::MotionPreference
