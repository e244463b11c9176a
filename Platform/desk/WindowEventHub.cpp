#include "Platform/desk/WindowEventHub.h"

#include <optional>

namespace vorn {

namespace {

std::optional<WindowEvent::Kind> kindOf(const std::string& note) {
    using Kind = WindowEvent::Kind;
    if (note == "AXWindowCreated") return Kind::appeared;
    if (note == "AXUIElementDestroyed") return Kind::gone;
    if (note == "AXWindowMoved") return Kind::moved;
    if (note == "AXWindowResized") return Kind::resized;
    if (note == "AXTitleChanged") return Kind::retitled;
    if (note == "AXFocusedWindowChanged") return Kind::focused;
    if (note == "AXWindowMiniaturized" || note == "AXWindowDeminiaturized") return Kind::stateChanged;
    return std::nullopt;
}

}  // namespace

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
        // A note about an application itself (window 0) is no window's event.
        if (auto kind = kindOf(note.name); kind && note.window != 0) events.push_back({*kind, note.window, note.pid});
    if (displays) events.push_back({WindowEvent::Kind::displayChanged, 0, 0});
    publish(std::move(events));
}

void WindowEventHub::publish(std::vector<WindowEvent> events) {
    if (events.empty()) return;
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
