#pragma once
// The system's Reduce Motion accessibility setting as the application sees it. The desk sets it
// from the display settings it simulates; breathing rail blocks and other looping motion read it.
#include <functional>

namespace vorn::MotionPreference {

bool reduceMotion();
void setReduceMotion(bool on);
// Where the setting comes from besides setReduceMotion: the desk the application runs on.
void setSource(std::function<bool()> source);

}  // namespace vorn::MotionPreference
