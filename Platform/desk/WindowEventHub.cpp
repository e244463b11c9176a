/*
 * Keeps numbered subscribers and hands them window events on the main loop. Notes are first turned
 * into typed events, then take the same path as events published directly. The mutex guards the
 * handler table and the id counter, and is not held while handlers run.
 */
#include "Platform/desk/WindowEventHub.h"

#include "Platform/desk/AccessibilityNotes.h"

namespace vorn {

uint64_t WindowEventHub::subscribe(std::function<void(const WindowEvent&)> handler) {
    std::lock_guard lock(mutex_);
    uint64_t id = next_++;
    handlers_[id] = std::make_shared<std::function<void(const WindowEvent&)>>(std::move(handler));
    return id;
}

void WindowEventHub::unsubscribe(uint64_t subscription) {
    std::lock_guard lock(mutex_);
    handlers_.erase(subscription);
}

void WindowEventHub::publish(const std::vector<AXNotifier::Note>& notes, bool displays) {
    std::vector<WindowEvent> events;
    for (const auto& note : notes)
        if (auto event = AccessibilityNotes::eventOf(note)) events.push_back(*event);
    if (displays) events.push_back({WindowEvent::Kind::displayChanged, 0, 0});
    publish(std::move(events));
}

void WindowEventHub::publish(std::vector<WindowEvent> events) {
    if (events.empty()) return;
    // Copying the shared handlers lets a handler subscribe or unsubscribe without deadlock; one
    // removed after this copy still gets these events.
    std::vector<Handler> handlers;
    {
        std::lock_guard lock(mutex_);
        if (handlers_.empty()) return;
        for (auto& [id, handler] : handlers_) handlers.push_back(handler);
    }
    auto deliver = [events = std::move(events), handlers = std::move(handlers)] {
        for (const auto& event : events)
            for (const auto& handler : handlers) (*handler)(event);
    };
    if (main_.isLoopThread()) deliver();
    else main_.post(deliver);
}

}  // namespace vorn
