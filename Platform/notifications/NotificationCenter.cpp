/*
 * Keeps observers in a mutex-guarded map owned through a shared_ptr, and hands each post to the
 * matching ones, at once or as a job on a run loop. Observations and queued jobs hold weak
 * references to that map, so either may outlive the centre. Ids only grow, and the map is sorted
 * by id, so delivery follows the order of registration. Handlers run with the mutex released, so
 * they may add, remove or post themselves.
 */
#include "Platform/notifications/NotificationCenter.h"

#include <vector>

#include "Platform/core/RunLoop.h"

namespace vorn {

NotificationCenter::Observation& NotificationCenter::Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        // The observer held until now is removed first; otherwise it would stay registered with
        // nothing left to cancel it.
        cancel();
        shared_ = std::move(other.shared_);
        id_ = other.id_;
        other.shared_.reset();
        // Copying the id leaves it in the source, so it is zeroed to make active() false there.
        other.id_ = 0;
    }
    return *this;
}

void NotificationCenter::Observation::cancel() {
    if (auto shared = shared_.lock()) shared->remove(id_);
    shared_.reset();
    id_ = 0;
}

NotificationCenter::NotificationCenter(RunLoop* loop, Delivery delivery) : loop_(loop), delivery_(delivery) {}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter centre;
    return centre;
}

RunLoop& NotificationCenter::loop() const { return loop_ ? *loop_ : RunLoop::main(); }

uint64_t NotificationCenter::Shared::add(Entry entry) {
    std::lock_guard lock(mutex);
    uint64_t id = nextId++;
    entries[id] = std::move(entry);
    return id;
}

void NotificationCenter::Shared::remove(uint64_t id) {
    std::lock_guard lock(mutex);
    entries.erase(id);
}

NotificationCenter::Observation NotificationCenter::observe(const std::string& name, Handler handler, const void* object) {
    return Observation(shared_, shared_->add(Entry{name, object, std::make_shared<Handler>(std::move(handler))}));
}

uint64_t NotificationCenter::addObserver(const std::string& name, Handler handler) {
    return shared_->add(Entry{name, nullptr, std::make_shared<Handler>(std::move(handler))});
}

void NotificationCenter::removeObserver(uint64_t token) { shared_->remove(token); }

size_t NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard lock(shared_->mutex);
    size_t n = 0;
    for (const auto& [id, entry] : shared_->entries) n += entry.name == name ? 1 : 0;
    return n;
}

void NotificationCenter::post(const std::string& name, const void* object) { post(Notification(name, object)); }

void NotificationCenter::post(Notification note) {
    RunLoop& target = loop();
    if (delivery_ == Delivery::immediateOnLoopThread && target.isLoopThread()) {
        shared_->deliver(note);
        return;
    }
    // A centre destroyed before the job runs delivers nothing.
    std::weak_ptr<Shared> weak = shared_;
    target.post([weak, note = std::move(note)] {
        if (auto shared = weak.lock()) shared->deliver(note);
    });
}

void NotificationCenter::Shared::deliver(const Notification& note) {
    std::vector<uint64_t> ids;
    {
        std::lock_guard lock(mutex);
        for (const auto& [id, entry] : entries)
            if (entry.name == note.name && (!entry.object || entry.object == note.object)) ids.push_back(id);
    }
    // Each id is looked up again just before its call, so a removal made by an earlier handler
    // counts, while observers added during delivery wait for the next post.
    for (uint64_t id : ids) {
        std::shared_ptr<Handler> handler;
        {
            std::lock_guard lock(mutex);
            auto it = entries.find(id);
            if (it == entries.end()) continue;
            // The copied pointer keeps the handler alive even if it removes itself while running.
            handler = it->second.handler;
        }
        (*handler)(note);
    }
}

}  // namespace vorn
