#pragma once
// The timing rules of display changes around sleep and wake: while the desk is dormant, and for a
// while after it woke, the system reports displays missing or new that are not (flaps). Times are
// media-time seconds.
namespace vorn::DisplayFlaps {

// After a wake, display changes are flaps for this long.
inline constexpr double settle = 10;
// A display that vanished outside a flap is removed only after this grace.
inline constexpr double removalGrace = 6;

// Whether a display change now is taken for a flap.
bool inFlapWindow(bool dormant, double now, double wokeAt);
// How long after `now` the flap reaper re-synchronises: one second after the settle time, at least
// a second from now.
double reapDelay(double now, double wokeAt);

}  // namespace vorn::DisplayFlaps
