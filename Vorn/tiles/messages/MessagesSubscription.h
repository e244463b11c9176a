#pragma once
// The provider's live event stream: "/bin/sh -c '<line> subscribe'" with its input and error on the
// null device. Each read of its output becomes one batch of typing changes and events on the main
// loop (lines cut by a read are joined first); the end is reported once. close() ends the provider's
// whole process group and silences both callbacks.
#include <functional>
#include <memory>
#include <string>

#include "VornCore/messages/SubscriptionBatch.h"

namespace vorn {

class RunningProcess;

class MessagesSubscription : public std::enable_shared_from_this<MessagesSubscription> {
public:
    using OnBatch = std::function<void(const SubscriptionBatch::Batch&)>;
    // `launched` false: the shell could not be started at all.
    using OnEnd = std::function<void(bool launched)>;

    static std::shared_ptr<MessagesSubscription> start(const std::string& provider, OnBatch onBatch, OnEnd onEnd);
    ~MessagesSubscription();
    void close();
    bool running() const;
    // The provider's process (and group) id.
    int pid() const;

private:
    MessagesSubscription() = default;
    std::shared_ptr<RunningProcess> process_;
    SubscriptionBatch lines_;
    OnBatch onBatch_;
    OnEnd onEnd_;
    bool closed_ = false;
};

}  // namespace vorn
