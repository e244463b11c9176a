#pragma once
// A run loop's waits, as Core Foundation's before-waiting observers see them: an observer runs each
// time the loop is about to wait (for descriptors, posts or timers), once that turn's jobs and due
// timers have run, with the number of that wait. What it publishes then holds until the loop wakes,
// as nothing else runs on the loop meanwhile; another thread tells by waiting(), which shows that
// number for as long as the loop waits and 0 from the moment it wakes, before anything of the next
// turn runs. A loop that only drains (drain(), advance()) or has work pending makes no wait.
//
// Apart from RunLoop.h, which nearly everything includes, because only the control socket uses it.
#include <cstdint>
#include <functional>
#include <memory>

namespace vorn {

class RunLoop;
struct RunLoopWaitState;

class RunLoopWaits {
public:
    using Observer = std::function<void(uint64_t wait)>;

    // The waits of `loop`; the handle may outlive the loop (it then never waits again).
    explicit RunLoopWaits(const RunLoop& loop);

    // Loop thread. Observers run in the order added; one may post work, and the loop then runs it
    // instead of waiting.
    uint64_t addBeforeWaiting(Observer observer);
    void removeBeforeWaiting(uint64_t observerId);
    // Any thread: the number of the wait the loop is in now; 0 while it runs, or never ran.
    uint64_t waiting() const;

private:
    std::shared_ptr<RunLoopWaitState> state_;
};

}  // namespace vorn
