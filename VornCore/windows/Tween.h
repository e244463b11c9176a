#pragma once
// One window's slide to a new frame: its position eased with a quintic ease-out over the duration,
// its size written either before the slide (by whoever starts it) or with the last step. Time is
// media time in seconds, passed in by the caller.
#include "VornCore/layout/Geometry.h"

namespace vorn {

struct Tween {
    // How long the layout pass lets a window slide.
    static constexpr double layoutDuration = 0.38;

    WindowID id = 0;
    Point from;        // the origin the move starts from
    Rect to;           // the target frame
    double start = 0;  // when the tween was made
    double duration = layoutDuration;
    bool sizeAtEnd = false;  // whether `to`'s size goes with the last step

    // What one frame tick writes.
    struct Step {
        Point position;
        bool withSize = false;  // write `to`'s size along with the position
        bool settles = false;   // the last step: the tween ends and the window is settled
    };

    // (now - start) / duration within 0…1; a progress that is not a number counts as 1.
    double progress(double now) const;
    // Whether the tween is over at `now`: from `start + duration` on. Compared on the end time rather
    // than on the progress, so that a tick at exactly the end settles even when the division rounds
    // just below 1.
    bool finished(double now) const;
    // Overrun by more than one second: the clock that should have ticked it stopped.
    bool overdue(double now) const;
    // The step for a tick at `now`: eased position while running; `to`'s origin (and its size when
    // `sizeAtEnd`) once finished.
    Step step(double now) const;

    // 1 - (1 - p)^5.
    static double easeOut(double p);
};

}  // namespace vorn
