#include "Platform/ui/DisplayLink.h"

#include <algorithm>
#include <cmath>

#include "Platform/desk/NSScreen.h"

namespace vorn {

namespace {
double usableRate(double fps) {
    if (!std::isfinite(fps) || fps <= 0) return DisplayLink::defaultRefreshRate;
    return std::clamp(fps, 1.0, 1000.0);
}
}  // namespace

std::shared_ptr<DisplayLink> DisplayLink::make(double framesPerSecond, Callback callback, RunLoop& loop) {
    auto link = std::make_shared<DisplayLink>(framesPerSecond, std::move(callback), loop);
    link->arm();
    return link;
}

std::shared_ptr<DisplayLink> DisplayLink::make(const NSScreen& screen, Callback callback, RunLoop& loop) {
    return make(screen.refreshRate, std::move(callback), loop);
}

DisplayLink::DisplayLink(double framesPerSecond, Callback callback, RunLoop& loop)
    : loop_(loop), callback_(std::move(callback)), fps_(usableRate(framesPerSecond)), duration_(1.0 / fps_) {}

DisplayLink::~DisplayLink() {
    if (timer_) loop_.cancel(timer_);
}

void DisplayLink::arm() {
    if (timer_ || paused_ || !valid_) return;
    // The next frame of the grid strictly after now; a frame due exactly now was already shown.
    const double rate = preferred_ > 0 ? std::min(preferred_, fps_) : fps_;
    double now = loop_.now();
    double frame = std::floor(now * rate + 1e-6) + 1;
    double due = nextAt_ > now ? nextAt_ : frame / rate;
    std::weak_ptr<DisplayLink> weak = weak_from_this();
    timer_ = loop_.after(due - now, [weak, due] {
        if (auto self = weak.lock()) self->tick(due);
    });
}

void DisplayLink::tick(double frameTime) {
    timer_ = 0;
    nextAt_ = 0;
    if (paused_ || !valid_) return;
    timestamp_ = frameTime;
    auto keep = shared_from_this();  // the callback may drop the last outside reference
    inTick_ = true;
    if (callback_) callback_(*this);
    inTick_ = false;
    if (!valid_) callback_ = nullptr;  // invalidated by the callback itself
    arm();
}

void DisplayLink::setPreferredFramesPerSecond(double fps) {
    const double wanted = std::isfinite(fps) && fps > 0 ? std::clamp(fps, 1.0, 1000.0) : 0;
    if (wanted == preferred_) return;
    preferred_ = wanted;
    rearm();
}

void DisplayLink::rearm() {
    // A frame already set up moves to the new time (a tick arms its own next frame when it ends).
    if (!timer_ || inTick_) return;
    loop_.cancel(timer_);
    timer_ = 0;
    arm();
}

void DisplayLink::setNextFrameAt(double loopTime) {
    const double wanted = std::isfinite(loopTime) && loopTime > 0 ? loopTime : 0;
    if (wanted == nextAt_) return;
    nextAt_ = wanted;
    rearm();
}

void DisplayLink::setPaused(bool paused) {
    if (!valid_ || paused == paused_) return;
    paused_ = paused;
    if (paused_) {
        if (timer_) loop_.cancel(timer_);
        timer_ = 0;
    } else {
        arm();
    }
}

void DisplayLink::invalidate() {
    if (!valid_) return;
    valid_ = false;
    if (timer_) loop_.cancel(timer_);
    timer_ = 0;
    // A callback that invalidates its own link is released once it has returned.
    if (!inTick_) callback_ = nullptr;
}

}  // namespace vorn
