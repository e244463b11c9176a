#pragma once
// A window system's typed events, handed to the subscribers of its WindowBackend: at once when they
// are published on the main loop (the subscriber acts in the turn the change happened), posted to it
// from any other thread. A backend whose applications speak in Accessibility notes publishes the notes
// and the events they tell are handed on.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/AXNotifier.h"
#include "Platform/desk/WindowBackend.h"

namespace vorn {

class WindowEventHub {
public:
    explicit WindowEventHub(RunLoop& main) : main_(main) {}

    uint64_t subscribe(std::function<void(const WindowEvent&)> handler);
    void unsubscribe(uint64_t subscription);
    // The events `notes` tell (AccessibilityNotes), and a display change when `displays`.
    void publish(const std::vector<AXNotifier::Note>& notes, bool displays = false);
    // Events no note tells (another program's requests).
    void publish(std::vector<WindowEvent> events);

private:
    using Handler = std::shared_ptr<std::function<void(const WindowEvent&)>>;
    RunLoop& main_;
    std::mutex mutex_;
    std::map<uint64_t, Handler> handlers_;
    uint64_t next_ = 1;
};

}  // namespace vorn
