#pragma once
// Running one piece of work on a serial queue (the main thread) for a thread that must answer its
// caller in bounded time. The queue gets a first deadline to start the work; work it has not started
// by then is given up for good and never runs, so a caller told "not run" can safely retry. Work that
// has started gets a grace deadline to finish. The outcome tells the three cases apart.
//
// `ClaimedJob` is the claim itself, shared by the waiting side and the queued side; whichever side
// first sees it pending decides whether the work runs. `ClaimedDispatch::run` is the blocking form
// (one waiting thread per call); the control socket drives a job from its own loop with timers
// instead, so that no thread is held per waiting request.
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

namespace vorn {

enum class ClaimedPhase { pending, running, abandoned, done };

template <class T>
class ClaimedJob {
public:
    // Queue side: pending -> running. False when the waiting side abandoned the job first; the work
    // must then not run.
    bool start() {
        std::lock_guard<std::mutex> hold(lock_);
        if (phase_ != ClaimedPhase::pending) return false;
        phase_ = ClaimedPhase::running;
        return true;
    }
    // Queue side: running -> done with the work's result.
    void finish(T value) {
        std::lock_guard<std::mutex> hold(lock_);
        value_ = std::move(value);
        phase_ = ClaimedPhase::done;
    }
    // Waiting side: pending -> abandoned. True when this call abandoned the job (it will never run).
    bool abandonIfPending() {
        std::lock_guard<std::mutex> hold(lock_);
        if (phase_ != ClaimedPhase::pending) return false;
        phase_ = ClaimedPhase::abandoned;
        return true;
    }
    ClaimedPhase phase() const {
        std::lock_guard<std::mutex> hold(lock_);
        return phase_;
    }
    std::optional<T> value() const {
        std::lock_guard<std::mutex> hold(lock_);
        return value_;
    }

private:
    mutable std::mutex lock_;
    ClaimedPhase phase_ = ClaimedPhase::pending;
    std::optional<T> value_;
};

namespace ClaimedDispatch {

enum class OutcomeKind { done, notRun, stillRunning };

template <class T>
struct Outcome {
    OutcomeKind kind = OutcomeKind::notRun;
    std::optional<T> value;  // only with `done`

    static Outcome done(T v) { return {OutcomeKind::done, std::move(v)}; }
    static Outcome notRun() { return {OutcomeKind::notRun, std::nullopt}; }
    static Outcome stillRunning() { return {OutcomeKind::stillRunning, std::nullopt}; }
};

// The waiting primitive: the queued side signals it once when the work has finished; `wait` blocks
// at most `seconds` and answers whether the signal came (a signal given before the wait counts).
class Signal {
public:
    virtual ~Signal() = default;
    virtual void signal() = 0;
    virtual bool wait(double seconds) = 0;
};

using Submit = std::function<void(std::function<void()>)>;

// Submits `work` through `submit` and waits on `signal`: at most `queueWait` for the queue to start
// it, then (once started) at most `grace` more. `work` runs at most once, on the queue; `onDropped`
// runs there instead when the queue reaches a job that was given up. Never call it from the queue
// itself: the queue could not start the work while its own thread waits.
template <class T>
Outcome<T> run(const Submit& submit, std::shared_ptr<Signal> signal, double queueWait, double grace,
               std::function<void()> onDropped, std::function<T()> work) {
    auto job = std::make_shared<ClaimedJob<T>>();
    submit([job, signal, onDropped = std::move(onDropped), work = std::move(work)] {
        if (!job->start()) {
            if (onDropped) onDropped();
            return;
        }
        job->finish(work());
        signal->signal();
    });
    if (!signal->wait(queueWait)) {
        if (job->abandonIfPending()) return Outcome<T>::notRun();
        // Started (or even finished just now): the grace is counted from here.
        if (!signal->wait(grace)) return Outcome<T>::stillRunning();
    }
    if (auto value = job->value()) return Outcome<T>::done(std::move(*value));
    return Outcome<T>::stillRunning();
}

}  // namespace ClaimedDispatch
}  // namespace vorn
