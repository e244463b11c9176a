#pragma once
// An event posted to the desk and routed while this thread turns the main loop, as the program's
// loop turns: a tap that answers on the main loop answers in time. (Waiting for the routing with
// the loop standing still makes such a tap miss its time-out: the desk then sends the event on
// without it, and the tap never hears it.)
#include <atomic>
#include <thread>

#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"

namespace vorn::test {

inline void postWhileLooping(Desk& desk, RunLoop& loop, CGEventRef event) {
    std::atomic<bool> routed{false};
    std::thread poster([&] {
        desk.post(event);
        desk.waitEventsRouted();
        routed = true;
    });
    while (!routed) loop.runOnce(0.01);
    poster.join();
    loop.drain();
}

}  // namespace vorn::test
