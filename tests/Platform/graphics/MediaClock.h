#pragma once
// Installs a run loop with a manual clock as the main loop, so that media time only moves when a
// test advances it.
#include <memory>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"

namespace vorn::test {

class MediaClock {
public:
    MediaClock() : clock_(std::make_shared<ManualClock>(1000.0)), loop_(clock_) { RunLoop::setMain(&loop_); }
    ~MediaClock() { RunLoop::setMain(nullptr); }
    double now() const { return clock_->now(); }
    void advance(double seconds) { loop_.advance(seconds); }
    void set(double t) { clock_->set(t); }

private:
    std::shared_ptr<ManualClock> clock_;
    RunLoop loop_;
};

}  // namespace vorn::test
