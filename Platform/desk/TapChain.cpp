#include "Platform/desk/TapChain.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vorn::TapChain {

namespace {

void tell(const std::shared_ptr<EventTap>& tap, CGEventType notice) {
    auto event = CGEventCreate(notice);
    tap->source->deliver([tap, event] {
        if (tap->valid) tap->callback(tap.get(), event->type, event, tap->userInfo);
    });
}

}  // namespace

bool run(const std::vector<std::shared_ptr<EventTap>>& taps, CGEventRef& event, double timeout) {
    for (auto& tap : taps) {
        if (!tap->enabled || !(tap->mask & CGEventMaskBit(event->type)) || !tap->source->loop()) continue;
        if (tap->listenOnly) {
            auto copy = CGEventCreateCopy(event);
            tap->source->deliver([tap, copy] {
                if (tap->valid) tap->callback(tap.get(), copy->type, copy, tap->userInfo);
            });
            continue;
        }
        struct Answer {
            std::mutex m;
            std::condition_variable cv;
            bool done = false;
            bool withdrawn = false;  // the server gave up before the tap got to the event
            CGEventRef result;
        };
        auto answer = std::make_shared<Answer>();
        auto given = event;
        bool queued = tap->source->deliver([tap, given, answer] {
            {
                // Sent on without the tap, which was disabled before it heard it: heard now, the
                // event would be acted on twice, by the late tap and by whatever took it after.
                std::lock_guard lock(answer->m);
                if (answer->withdrawn) return;
            }
            // An invalidated tap hears nothing more, even of an event queued before it went.
            CGEventRef r = tap->valid ? tap->callback(tap.get(), given->type, given, tap->userInfo) : given;
            std::lock_guard lock(answer->m);
            answer->result = r;
            answer->done = true;
            answer->cv.notify_all();
        });
        if (!queued) continue;
        std::unique_lock lock(answer->m);
        bool inTime = answer->cv.wait_for(lock, std::chrono::duration<double>(timeout), [&] { return answer->done; });
        if (!inTime) {
            // Too slow: the tap is disabled, the event goes on without it, and the tap is told.
            answer->withdrawn = true;
            tap->enabled = false;
            tell(tap, kCGEventTapDisabledByTimeout);
            continue;
        }
        if (!answer->result) return false;
        event = answer->result;
    }
    return true;
}

}  // namespace vorn::TapChain
