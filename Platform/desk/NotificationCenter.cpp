/*
 * Delivers named notifications through jobs on the main loop. Adding and removing observers
 * changes a locked table at once, while a post only queues a job that matches names when it runs.
 * An observer added after the post but before its delivery therefore still gets the notification.
 */
#include "Platform/desk/NotificationCenter.h"

#include <vector>

namespace vorn {

NotificationCenter::NotificationCenter(RunLoop& main) : main_(main) {}

uint64_t NotificationCenter::addObserver(const std::string& name, Block block) {
    std::lock_guard lock(shared_->mutex);
    uint64_t token = shared_->next++;
    shared_->observers[token] = {name, std::make_shared<Block>(std::move(block))};
    return token;
}

void NotificationCenter::removeObserver(uint64_t token) {
    std::lock_guard lock(shared_->mutex);
    shared_->observers.erase(token);
}

void NotificationCenter::post(Notification note) {
    // Held weakly, so a job still queued when the centre is destroyed finds nothing and returns.
    std::weak_ptr<Shared> weak = shared_;
    main_.post([weak, note = std::move(note)] {
        auto shared = weak.lock();
        if (!shared) return;
        std::vector<std::pair<uint64_t, std::shared_ptr<Block>>> targets;
        {
            std::lock_guard lock(shared->mutex);
            for (auto& [token, entry] : shared->observers)
                if (entry.first == note.name) targets.emplace_back(token, entry.second);
        }
        // Blocks run without the lock, since one that adds or removes an observer would otherwise
        // deadlock on the mutex.
        for (auto& [token, block] : targets) {
            {
                // Removed by an earlier observer of the same notification: skip it.
                std::lock_guard lock(shared->mutex);
                if (!shared->observers.count(token)) continue;
            }
            (*block)(note);
        }
    });
}

}  // namespace vorn
