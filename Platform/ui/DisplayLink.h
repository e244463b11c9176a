#pragma once
// A display link in the manner of CADisplayLink: a frame clock on a run loop that calls its target
// once per frame of a display, at the display's refresh rate. Frames fall on a fixed grid of the
// loop's clock (multiples of the frame duration), so a late loop skips frames instead of bursting,
// and a test drives the link by advancing a manual clock.
//
// The link runs from creation until paused or invalidated; invalidating it releases the callback
// for good. Destroying the last reference stops it too. Loop thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/core/RunLoop.h"

namespace vorn {

struct NSScreen;

class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
public:
    using Callback = std::function<void(DisplayLink&)>;

    static constexpr double defaultRefreshRate = 60;

    // A link ticking `framesPerSecond` times a second (60 when not a positive finite rate).
    static std::shared_ptr<DisplayLink> make(double framesPerSecond, Callback callback, RunLoop& loop = RunLoop::main());
    // A link at the refresh rate of `screen` (NSScreen.displayLink(target:selector:)).
    static std::shared_ptr<DisplayLink> make(const NSScreen& screen, Callback callback, RunLoop& loop = RunLoop::main());

    // Use make(): a link made directly does not tick until it is paused and resumed.
    DisplayLink(double framesPerSecond, Callback callback, RunLoop& loop);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Ticks at most `fps` times a second, on that rate's own grid of the loop's clock, while it is
    // below the display's rate (a slow fade needs fewer frames); 0 goes back to every frame.
    void setPreferredFramesPerSecond(double fps);
    double preferredFramesPerSecond() const { return preferred_; }
    // The next frame at `loopTime` exactly, off the grid (an animation whose next step worth showing
    // falls then, sooner or later than the grid's next frame); 0 or a time past goes back to the grid.
    // Holds for that one frame.
    void setNextFrameAt(double loopTime);

    bool isPaused() const { return paused_; }
    void setPaused(bool paused);
    // Stops the link for good and releases its callback (also from inside the callback).
    void invalidate();
    bool isValid() const { return valid_; }

    // The time of the frame being shown (the current tick's frame), the time of the next one, and
    // the time between frames, on the loop's clock. Before the first tick the timestamp is 0.
    double timestamp() const { return timestamp_; }
    double targetTimestamp() const { return timestamp_ + duration_; }
    double duration() const { return duration_; }
    double framesPerSecond() const { return fps_; }

private:
    void arm();
    // Moves a frame already set up to the time the rate or the moment asked for now gives.
    void rearm();
    void tick(double frameTime);

    RunLoop& loop_;
    Callback callback_;
    double fps_;
    double nextAt_ = 0;  // the next frame's time when set off the grid
    double duration_;
    double preferred_ = 0;
    double timestamp_ = 0;
    uint64_t timer_ = 0;
    bool paused_ = false;
    bool valid_ = true;
    bool inTick_ = false;
};

}  // namespace vorn
