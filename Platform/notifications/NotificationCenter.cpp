#include "Platform/notifications/NotificationCenter.h"

#include <vector>

#include "Platform/core/RunLoop.h"

namespace vorn {

NotificationCenter::Observation& NotificationCenter::Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        cancel();
        centre_ = other.centre_;
        id_ = other.id_;
        other.centre_ = nullptr;
        other.id_ = 0;
    }
    return *this;
}

void NotificationCenter::Observation::cancel() {
    if (centre_) centre_->remove(id_);
    centre_ = nullptr;
    id_ = 0;
}

NotificationCenter::NotificationCenter(RunLoop* loop) : loop_(loop) {}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter centre;
    return centre;
}

RunLoop& NotificationCenter::loop() const { return loop_ ? *loop_ : RunLoop::main(); }

NotificationCenter::Observation NotificationCenter::observe(const std::string& name, Handler handler,
                                                            const void* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t id = nextId_++;
    entries_[id] = Entry{name, object, std::make_shared<Handler>(std::move(handler))};
    return Observation(this, id);
}

void NotificationCenter::remove(uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(id);
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const auto& [id, entry] : entries_) n += entry.name == name ? 1 : 0;
    return n;
}

void NotificationCenter::post(const std::string& name, const void* object) {
    Notification note{name, object};
    RunLoop& target = loop();
    if (target.isLoopThread()) {
        deliver(note);
        return;
    }
    target.post([this, note] { deliver(note); });
}

void NotificationCenter::deliver(const Notification& note) {
    // Observers in registration order; one removed by an earlier handler of the same post is not called.
    std::vector<uint64_t> ids;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [id, entry] : entries_)
            if (entry.name == note.name && (!entry.object || entry.object == note.object)) ids.push_back(id);
    }
    for (uint64_t id : ids) {
        std::shared_ptr<Handler> handler;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = entries_.find(id);
            if (it == entries_.end()) continue;
            handler = it->second.handler;
        }
        (*handler)(note);
    }
}

}  // namespace vorn
