#pragma once
// The keyboard aids on top of the global hot keys. The leader key shows "LEADER · PRESS A KEY" with
// every action that has a plain hyper chord and, for five seconds, takes the next key press anywhere
// (held modifiers ignored) to run the action listed for that key; the press never reaches an
// application. The cheat sheet shows or hides "VORN · KEY REFERENCE"; a click or key press in
// another application closes it. Both are centred, non-activating panels on the pointer's screen.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/EventTap.h"
#include "VornCore/hotkeys/HotkeyAction.h"
#include "VornCore/hotkeys/KeyCard.h"

namespace vorn {

class Panel;

class KeyUX {
public:
    explicit KeyUX(RunLoop& loop = RunLoop::main());
    ~KeyUX();
    KeyUX(const KeyUX&) = delete;
    KeyUX& operator=(const KeyUX&) = delete;

    // Carries out a chosen action; absent until the application sets it.
    std::function<void(Hotkeys::Action)> perform;

    // Opens the leader overlay and arms the keyboard tap; nothing while the leader is active or
    // without a hot-key registry.
    void leader();
    // Closes the key reference card when shown, else builds and shows it.
    void toggleCheatSheet();
    // The platform's own name of the key shown as ⌘ ("Super" on X); the cheat sheet says it once.
    std::string commandKeyName;

    bool leaderActive() const { return whichPanel_ != nullptr; }
    Panel* whichPanel() const { return whichPanel_.get(); }
    Panel* cheatPanel() const { return cheatPanel_.get(); }

    // A card panel, centred on the pointer's screen, not shown.
    static std::shared_ptr<Panel> card(const std::string& title, std::vector<Hotkeys::CardEntry> entries,
                                       std::size_t columns);

private:
    static CGEventRef tapCallback(CGEventTapProxy proxy, CGEventType type, const CGEventRef& event, void* userInfo);
    void closeCheat();
    void startTap();
    void stopTap();
    void cancelLeader();
    void handleLeaderKey(const CGEventRef& event);
    // Runs `job` later on the main loop unless this object is gone by then.
    void later(std::function<void(KeyUX&)> job, double delay = 0);

    RunLoop& loop_;
    std::shared_ptr<KeyUX*> self_;
    std::shared_ptr<Panel> cheatPanel_;
    std::shared_ptr<Panel> whichPanel_;
    CFMachPortRef tap_;
    CFRunLoopSourceRef tapSource_;
    std::optional<std::uint64_t> leaderTimeout_;
    std::optional<std::uint64_t> clickMonitor_;
};

}  // namespace vorn
