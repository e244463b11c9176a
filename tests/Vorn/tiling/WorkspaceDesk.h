#pragma once
// A simulated desk for the workspace tests: a manager started on it whose events are recorded, the
// log captured, and the helpers that put a tile on another workspace and read frames as rects.
#include <string>
#include <vector>

#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/EventPublisher.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {

struct WorkspaceEventRecorder : EventPublisher {
    std::vector<EventStream::Event> events;
    bool hasSubscribers() const override { return true; }
    void publish(const EventStream::Event& event) override { events.push_back(event); }
};

struct WorkspaceDesk : ManagerDesk {
    std::shared_ptr<WorkspaceEventRecorder> recorder = std::make_shared<WorkspaceEventRecorder>();
    LogCapture log;

    void startManager() {
        startDesk(1.0, [this](WindowManager& manager) { manager.events = recorder; });
    }
    void settle(double seconds = 1.0) { advance(*wm, seconds); }
    DisplayState& displayOf(WindowID id) { return *wm->displays.at(wm->windows.at(id).display); }
    // Moves a managed tile into another workspace of its display, as a rule or a move would.
    void putOn(WindowID id, int workspace) {
        DisplayState& d = displayOf(id);
        for (auto& space : d.spaces) space->tree.remove(id);
        d.spaces[size_t(workspace)]->tree.insert(id);
        wm->windows.at(id).workspace = workspace;
    }
    Rect rect(const CGRect& r) const { return Rect{r.minX(), r.minY(), r.width(), r.height()}; }
    Rect visible(const DisplayState& d) const { return rect(d.visible); }
    std::vector<EventStream::Event> eventsOf(const std::string& type) const {
        std::vector<EventStream::Event> out;
        for (const auto& e : recorder->events)
            if (e.type == type) out.push_back(e);
        return out;
    }
};

}  // namespace vorn::test
