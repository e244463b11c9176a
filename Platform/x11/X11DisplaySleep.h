#pragma once
// What has an X display's monitors asleep: the machine's sleep (told by the login manager) and their
// own power saving (DPMS, where the server has it: a real Xorg). DPMS sends no event, so it is asked
// every few seconds; the answer is taken on a later turn of the loop, never waited for. The displays
// sleep while either holds them, and wake when neither does.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/core/RunLoop.h"
#include "Platform/x11/DisplayPower.h"
#include "Platform/x11/X11Connection.h"

namespace vorn::x11 {

class X11DisplaySleep {
public:
    enum class Source : unsigned { system = 1, power = 2 };
    // `changed` hears the displays falling asleep and waking, on the main loop.
    X11DisplaySleep(RunLoop& main, X11Connection& x, std::function<void(bool asleep)> changed)
        : main_(main), x_(x), changed_(std::move(changed)) {}
    ~X11DisplaySleep() { stop(); }
    X11DisplaySleep(const X11DisplaySleep&) = delete;
    X11DisplaySleep& operator=(const X11DisplaySleep&) = delete;

    // Starts asking the displays' power saving, where the server has it; `owner` is what keeps this
    // alive (a question due after it ended is not asked). Main loop only.
    void watchPower(std::weak_ptr<void> owner);
    // No more questions.
    void stop();
    // `source` holds the displays asleep, or lets them go.
    void set(Source source, bool asleep);
    bool asleep() const { return sources_ != 0; }

private:
    void poll();

    RunLoop& main_;
    X11Connection& x_;
    std::function<void(bool asleep)> changed_;
    DisplayPower power_;
    unsigned question_ = 0;  // the sequence of the question not answered yet; 0: none
    uint64_t timer_ = 0;
    bool stopped_ = false;
    std::atomic<unsigned> sources_{0};
};

}  // namespace vorn::x11
