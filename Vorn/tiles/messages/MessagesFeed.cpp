/*
 * Keeps the tile supplied either by batches from a live subscription or, while none runs, by timed
 * refreshes. When the stream ends, its callback drops the subscription, starts polling and, if the
 * stream had launched, sets a timer that leads back to subscribe(). Polling ends itself at the
 * first tick that finds the stream running. The feed must be owned by a shared_ptr, since the
 * callbacks and timers reach it through weak_from_this().
 */
#include "Vorn/tiles/messages/MessagesFeed.h"

#include "Platform/core/RunLoop.h"
#include "Vorn/tiles/messages/MessagesSubscription.h"

namespace vorn {

MessagesFeed::MessagesFeed(std::string provider) : runner_(std::move(provider)) {}

MessagesFeed::~MessagesFeed() { close(); }

void MessagesFeed::call(const std::vector<std::string>& args, std::optional<std::string> input, double timeout,
                        MessagesRunner::Done done, size_t outputCap) const {
    runner_.call(args, std::move(input), timeout, std::move(done), outputCap);
}

bool MessagesFeed::subscribed() const { return subscriber_ && subscriber_->running(); }

void MessagesFeed::subscribe() {
    if (closed_) return;
    std::weak_ptr<MessagesFeed> me = weak_from_this();
    subscriber_ = MessagesSubscription::start(
        runner_.provider,
        [me](const SubscriptionBatch::Batch& batch) {
            if (auto f = me.lock(); f && !f->closed_ && f->onBatch) f->onBatch(batch);
        },
        [me](bool launched) {
            auto f = me.lock();
            if (!f || f->closed_) return;
            // Dropped before the next call, which does nothing while subscribed() holds.
            f->subscriber_.reset();
            f->pollWhileUnsubscribed();
            // A shell that cannot start at all is not retried; a provider that ended is, every 30 s.
            if (!launched) return;
            f->resubscribeTimer_ = RunLoop::main().after(30, [me] {
                auto again = me.lock();
                if (!again || again->closed_) return;
                again->resubscribeTimer_ = 0;
                again->subscribe();
            });
        });
}

void MessagesFeed::pollWhileUnsubscribed() {
    // A poll timer still set from an earlier gap is kept, so repeated stream ends never stack a
    // second one.
    if (closed_ || subscribed() || pollTimer_) return;
    std::weak_ptr<MessagesFeed> me = weak_from_this();
    pollTimer_ = RunLoop::main().every(10, [me] {
        auto f = me.lock();
        if (!f) return;
        if (f->closed_ || f->subscribed()) {
            RunLoop::main().cancel(f->pollTimer_);
            f->pollTimer_ = 0;
            return;
        }
        if (f->onRefresh) f->onRefresh();
    });
    // The first tick is 10 s away, so one refresh is asked for now.
    if (onRefresh) onRefresh();
}

void MessagesFeed::close() {
    if (closed_) return;
    closed_ = true;
    // Zero stands for no timer, so only set ones are cancelled.
    for (uint64_t* timer : {&pollTimer_, &resubscribeTimer_}) {
        if (*timer) RunLoop::main().cancel(*timer);
        *timer = 0;
    }
    if (subscriber_) subscriber_->close();
    subscriber_.reset();
    onBatch = nullptr;
    onRefresh = nullptr;
}

}  // namespace vorn
