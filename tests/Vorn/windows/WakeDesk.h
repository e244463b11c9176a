#pragma once
// A started window manager on a desk built in code, with a recording desk-state stand-in (what was
// captured, and what was recovered when) and a recording event publisher: the fixture of the
// dormancy, display-change and wake tests.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Vorn/windows/DeskProfiles.h"
#include "Vorn/windows/EventPublisher.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {

struct RecordingProfiles : DeskProfiles {
    RunLoop* loop = nullptr;
    std::vector<std::string> captured;
    std::vector<std::pair<double, std::string>> recovered;  // (when, "<profile> <context>")
    TileProfile captureProfile(const std::string& name) override {
        captured.push_back(name);
        TileProfile p;
        p.name = name;
        return p;
    }
    void recoverDesk(const TileProfile& profile, const std::string& context) override {
        recovered.emplace_back(loop ? loop->now() : 0, profile.name + " " + context);
    }
};

struct RecordingPublisher : EventPublisher {
    bool listening = true;
    std::vector<EventStream::Event> events;
    bool hasSubscribers() const override { return listening; }
    void publish(const EventStream::Event& event) override { events.push_back(event); }
    size_t count(const std::string& type) const {
        return size_t(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.type == type; }));
    }
    std::vector<std::string> modes() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.type == "mode") out.push_back(std::get<std::string>(e.data.at("state")));
        return out;
    }
};

struct WakeDesk : ManagerDesk {
    std::shared_ptr<RecordingProfiles> profiles = std::make_shared<RecordingProfiles>();
    std::shared_ptr<RecordingPublisher> recorder = std::make_shared<RecordingPublisher>();
    LogCapture log;

    WakeDesk() { profiles->loop = &loop; }
    void startManager() {
        startDesk(0.1, [this](WindowManager& manager) {
            manager.profiles = profiles;
            manager.events = recorder;
        });
    }
    // Quarter-second steps: the wake timeline's delays are whole seconds.
    void run(double seconds) { advance(*wm, seconds, 0.25); }
};

}  // namespace vorn::test
