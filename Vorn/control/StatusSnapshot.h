#pragma once
// The `status` reply as the main loop last published it just before it waited, so that the control
// socket's own thread answers `status` without waking the main loop. A published reply is given only
// while the loop is still in the wait it was published for: once the loop wakes, anything may have
// changed, and a request goes to the main thread as every other does (and is told busy as before
// when the main thread does not come to it). So an answer is never older than the main thread's
// last change.
//
// It is kept only while someone asks: the main loop publishes while a `status` came in within the
// last `interest` seconds, and a desk that nobody asks pays nothing.
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/core/RunLoopWaits.h"

namespace vorn {

class StatusSnapshot {
public:
    static constexpr double interest = 10.0;

    explicit StatusSnapshot(RunLoopWaits mainWaits) : main_(std::move(mainWaits)) {}

    // Server thread: a `status` came in. The reply line when the main loop still waits in the wait
    // it was published for; empty otherwise.
    std::shared_ptr<const std::string> asked();

    // Main thread, before the loop waits (`wait` is the number of that wait; `now` its clock's time):
    // whether a reply is wanted for it.
    bool wanted(double now);
    // Main thread: `line` is the reply for the wait `wait`. A wait it is not published for has no
    // reply (waits are numbered upwards, so an earlier one never matches).
    void publish(uint64_t wait, std::string line);

private:
    RunLoopWaits main_;
    std::atomic<bool> asked_{false};
    double lastAsked_ = -std::numeric_limits<double>::infinity();  // main clock; main thread only
    mutable std::mutex mutex_;
    uint64_t wait_ = 0;  // the wait `line_` holds for; 0: none
    std::shared_ptr<const std::string> line_;
};

}  // namespace vorn
