#pragma once
// The system's Reduce Motion accessibility setting as the application sees it. The desk sets it
// from the display settings it simulates; breathing rail blocks and other looping motion read it.
namespace vorn::MotionPreference {

bool reduceMotion();
void setReduceMotion(bool on);

}  // namespace vorn::MotionPreference
