#pragma once
// What has an X display's monitors asleep: the machine's sleep (told by the login manager) and their
// own power saving (DPMS, where the server has it: a real Xorg). DPMS sends no event, so it is asked
// every few seconds, but only while the screen saver runs: the server powers the monitors down only
// with its saver on (a power level other than on starts the saver), so with the saver off they are
// on, and a desk in use asks nothing. The answer is taken on a later turn of the loop, never waited
// for. The displays sleep while either holds them, and wake when neither does.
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

    // Follows the displays' power saving, where the server has it: asked while the screen saver runs;
    // `owner` is what keeps this alive (a question due after it ended is not asked). Main loop only.
    void watchPower(std::weak_ptr<void> owner);
    // The screen saver came on or went off (any thread): the power saving is asked from then while it
    // runs, and until an answer after it ended finds the monitors on.
    void saverChanged(bool on);
    // Whether the power saving is being asked now (main loop).
    bool asking() const { return timer_ != 0; }
    // No more questions.
    void stop();
    // `source` holds the displays asleep, or lets them go.
    void set(Source source, bool asleep);
    bool asleep() const { return sources_ != 0; }

private:
    void poll();
    void saverNow(bool on);

    RunLoop& main_;
    X11Connection& x_;
    std::function<void(bool asleep)> changed_;
    DisplayPower power_;
    unsigned question_ = 0;  // the sequence of the question not answered yet; 0: none
    uint64_t timer_ = 0;
    std::weak_ptr<void> owner_;
    bool capable_ = false;  // the server has DPMS; set before the events are read
    bool saverOn_ = false;
    bool stopped_ = false;
    std::atomic<unsigned> sources_{0};
};

}  // namespace vorn::x11
