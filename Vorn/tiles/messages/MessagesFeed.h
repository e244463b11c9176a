#pragma once
// The tile's line to its provider: one-shot requests through the runner, the live subscription whose
// batches it hands on, a new subscription 30 s after a provider's stream ended, and while none runs a
// refresh every 10 s (one at once) so the tile still follows the provider. Main thread only; its
// timers hold it weakly, and close() silences everything.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vorn/tiles/messages/MessagesRunner.h"
#include "VornCore/messages/SubscriptionBatch.h"

namespace vorn {

class MessagesSubscription;

class MessagesFeed : public std::enable_shared_from_this<MessagesFeed> {
public:
    explicit MessagesFeed(std::string provider);
    ~MessagesFeed();
    MessagesFeed(const MessagesFeed&) = delete;
    MessagesFeed& operator=(const MessagesFeed&) = delete;

    void call(const std::vector<std::string>& args, std::optional<std::string> input, double timeout,
              MessagesRunner::Done done, size_t outputCap = 0) const;
    // Starts the live stream; nothing after close().
    void subscribe();
    bool subscribed() const;
    // Whether the refresh that stands in for the stream is running.
    bool polling() const { return pollTimer_ != 0; }
    void close();

    // A batch of the live stream.
    std::function<void(const SubscriptionBatch::Batch&)> onBatch;
    // Ask the provider again for everything: the stream is not there to tell.
    std::function<void()> onRefresh;

private:
    void pollWhileUnsubscribed();

    MessagesRunner runner_;
    std::shared_ptr<MessagesSubscription> subscriber_;
    uint64_t pollTimer_ = 0, resubscribeTimer_ = 0;
    bool closed_ = false;
};

}  // namespace vorn
