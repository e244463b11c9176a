// The tile's talk with its provider: requests through the runner, the failure report, the live
// subscription with its batches, and the refresh cycle that stands in while no subscription runs.
#include <set>

#include "Platform/core/RunLoop.h"
#include "Vorn/base/Log.h"
#include "Vorn/tiles/messages/MessagesSubscription.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "VornCore/messages/MessagesVerbs.h"

namespace vorn {

void MessagesTile::call(const std::vector<std::string>& args, std::optional<std::string> input, double timeout,
                        MessagesRunner::Done done, size_t outputCap) {
    runner_.call(args, std::move(input), timeout, std::move(done), outputCap);
}

void MessagesTile::fail(std::int32_t status, const std::string& output, const std::string& doing) {
    lastError = MessagesVerbs::failureText(doing, status, output);
    Log::warn("messages: " + *lastError);
    refreshInfo();
}

bool MessagesTile::subscribed() const { return subscriber_ && subscriber_->running(); }

void MessagesTile::subscribe() {
    if (closed) return;
    auto me = weak();
    subscriber_ = MessagesSubscription::start(
        provider,
        [me](const SubscriptionBatch::Batch& batch) {
            if (auto t = me.lock(); t && !t->closed) t->takeBatch(batch.typing, batch.events);
        },
        [me](bool launched) {
            auto t = me.lock();
            if (!t || t->closed) return;
            t->subscriber_.reset();
            t->pollWhileUnsubscribed();
            // A shell that cannot start at all is not retried; a provider that ended is, every 30 s.
            if (!launched) return;
            t->resubscribeTimer_ = RunLoop::main().after(30, [me] {
                auto again = me.lock();
                if (!again || again->closed) return;
                again->resubscribeTimer_ = 0;
                again->subscribe();
            });
        });
}

void MessagesTile::takeBatch(const std::vector<MessagesProvider::Typing>& typing,
                             const std::vector<MessagesProvider::Event>& events) {
    if (!typing.empty()) {
        const double now = RunLoop::main().now();
        for (const auto& t : typing) {
            if (t.on) typingUntil[t.thread] = now + 6;
            else typingUntil.erase(t.thread);
        }
        refreshTyping();
        if (!typingTimer_ && !typingUntil.empty()) {
            auto me = weak();
            typingTimer_ = RunLoop::main().every(1, [me] {
                if (auto t = me.lock(); t && !t->closed) t->refreshTyping();
            });
        }
    }
    if (events.empty()) return;
    bool statusOfOpen = false, other = false;
    std::set<std::string> ids;
    for (const auto& e : events) {
        ids.insert(e.thread);
        if (e.name == "message_status") statusOfOpen = statusOfOpen || (current && e.thread == *current);
        else other = true;
    }
    if (current && !aroundPinned && statusOfOpen) loadThread(*current);
    if (other) changed(ids);
}

void MessagesTile::changed(const std::set<std::string>& ids) {
    for (const auto& id : ids) typingUntil.erase(id);
    if (!typingUntil.empty() || !typingText.empty()) refreshTyping();
    reloadThreads(MessagesVerbs::reloadSources(ids));
    if (current && !aroundPinned && (ids.empty() || ids.count(*current) || ids.count(""))) loadThread(*current);
}

void MessagesTile::pollWhileUnsubscribed() {
    if (closed || subscribed() || polling_) return;
    polling_ = true;
    changed({});
    auto me = weak();
    pollTimer_ = RunLoop::main().every(10, [me] {
        auto t = me.lock();
        if (!t) return;
        if (t->closed || t->subscribed()) {
            RunLoop::main().cancel(t->pollTimer_);
            t->pollTimer_ = 0;
            t->polling_ = false;
            return;
        }
        t->changed({});
    });
}

}  // namespace vorn
