#pragma once
// One worker per observed application: a serial queue ("vorn.ax.<pid>") on which that application's
// frame writes and multi-attribute reads run, so that a slow or hung application never holds up the
// main thread or another application's writes. Frame writes are coalesced per window: however many
// requests arrive before the queue gets to them, each window gets at most one size write followed
// by one position write. The duration of every flushed write goes into the latency samples.
//
// Callers (`setFrame`, `write`, `read`) are on the main thread; read completions come back on the
// result loop. The queue's thread ends when the actor goes: queued work still runs (writes to a
// terminated application fail quietly) on a thread of its own, so the main thread never waits for
// a hung application.
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/core/RunLoop.h"
#include "Platform/core/SerialQueue.h"
#include "Platform/desk/AXUIElement.h"
#include "VornCore/layout/Geometry.h"
#include "VornCore/windows/LatencySamples.h"

namespace vorn {

class AXActor {
public:
    // A frame write not yet performed.
    struct PendingWrite {
        AXUIElementRef element;
        std::optional<CGPoint> position;
        std::optional<CGSize> size;
    };

    AXActor(pid_t pid, std::string name, RunLoop& results = RunLoop::main());
    ~AXActor();
    AXActor(const AXActor&) = delete;
    AXActor& operator=(const AXActor&) = delete;

    const pid_t pid;
    const std::string name;  // the application's name, for the latency line only
    const std::string& queueLabel() const { return queue_->label(); }

    // Fire and forget: `work` runs on the queue, untimed.
    void write(std::function<void()> work);
    // Queues a frame write and returns at once; merged with the window's pending write while one is
    // queued (the pending entry keeps its element; a missing position or size keeps the pending one).
    void setFrame(WindowID id, AXUIElementRef element, std::optional<CGPoint> position, std::optional<CGSize> size);
    // `work` runs on the queue; its result goes to `completion` on the result loop. The work must not
    // hold the actor: it may outlive it.
    template <class T>
    void read(std::function<T()> work, std::function<void(T)> completion) {
        queue_->async<T>(std::move(work), std::move(completion));
    }

    // The latency line of the writes since the last one, taking and emptying the samples in one step
    // under the recorder's lock so that no sample recorded meanwhile is lost; none without samples.
    std::optional<std::string> takeLatencyLine();

    // Tests: blocks until everything queued so far has run; the samples held now.
    void waitIdle() { queue_->waitIdle(); }
    size_t latencySampleCount() const;
    // Queues of gone actors still finishing their work.
    static int queuesEnding();
    // Waits (real time, at most `seconds`) until no queue of a gone actor is still ending; true when
    // none is. The program calls it on its way out, so no queue thread outlives main.
    static bool waitForEndingQueues(double seconds);

private:
    // What the queued work shares with the actor; it outlives the actor while work is queued.
    struct State {
        std::shared_ptr<Clock> clock;
        std::mutex lock;  // guards pending and flushScheduled, never held across an Accessibility call
        std::map<WindowID, PendingWrite> pending;
        bool flushScheduled = false;
        mutable std::mutex latencyLock;
        LatencySamples latency;
    };
    static void flush(State& state);

    std::shared_ptr<State> state_;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace vorn
