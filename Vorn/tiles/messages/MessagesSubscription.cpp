/*
 * Runs the provider's subscribe command and turns its output into batches for the owner. The
 * process callbacks hold the subscription weakly, so letting go of the last reference ends the
 * process through the destructor. Once closed_ is set, by close() or by the process ending, later
 * callbacks return at once.
 */
#include "Vorn/tiles/messages/MessagesSubscription.h"

#include "Platform/core/RunningProcess.h"

namespace vorn {

std::shared_ptr<MessagesSubscription> MessagesSubscription::start(const std::string& provider, OnBatch onBatch,
                                                                  OnEnd onEnd) {
    // The constructor is private, which rules out std::make_shared here.
    auto self = std::shared_ptr<MessagesSubscription>(new MessagesSubscription());
    self->onBatch_ = std::move(onBatch);
    self->onEnd_ = std::move(onEnd);
    RunningProcessSpec spec;
    spec.argv = {"/bin/sh", "-c", provider + " subscribe"};
    spec.output = RunningProcessSpec::Output::chunks;
    std::weak_ptr<MessagesSubscription> weak = self;
    self->process_ = RunningProcess::start(
        std::move(spec),
        [weak](std::string chunk) {
            auto me = weak.lock();
            if (!me || me->closed_) return;
            auto batch = me->lines_.take(chunk);
            if (!batch.empty() && me->onBatch_) me->onBatch_(batch);
        },
        [weak](RunningProcessEnd end) {
            auto me = weak.lock();
            if (!me || me->closed_) return;
            // What the line reader still holds is delivered first, so the last batch comes before
            // the end is reported.
            auto batch = me->lines_.finish();
            if (!batch.empty() && me->onBatch_) me->onBatch_(batch);
            me->closed_ = true;
            // Moved out before the call, so a close() from inside the callback clears an already
            // emptied member and not the function that is running.
            if (auto onEnd = std::move(me->onEnd_)) onEnd(end.launched);
        });
    return self;
}

MessagesSubscription::~MessagesSubscription() {
    if (process_) process_->terminate();
}

void MessagesSubscription::close() {
    closed_ = true;
    onBatch_ = nullptr;
    onEnd_ = nullptr;
    if (process_) process_->terminate();
}

int MessagesSubscription::pid() const { return process_ ? process_->pid() : -1; }

bool MessagesSubscription::running() const { return !closed_ && process_ && process_->running(); }

}  // namespace vorn
