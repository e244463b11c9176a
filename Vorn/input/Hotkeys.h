#pragma once
// The registry of the system-wide key chords: reads the configuration's [bindings] through the chord
// grammar, registers every chord as a Carbon hot key (signature "VORN", the action's raw value as
// identifier), and hands each fired action to the one handler given at creation. The registry made
// last is `Hotkeys::shared()`, read by labels, the leader key and the bar tap's hyper test. A
// registry that goes unregisters its chords and its event handler and stops being shared, so no
// hot key reaches a registry that is gone. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/desk/CarbonHotKeys.h"
#include "VornCore/hotkeys/BindingPlan.h"
#include "VornCore/hotkeys/Chord.h"
#include "VornCore/hotkeys/HotkeyAction.h"

namespace vorn::Hotkeys {

class Registry {
public:
    using Handler = std::function<void(Action)>;

    // Installs the hot-key handler, becomes shared and registers the chords of `bindings` (the
    // defaults for an empty table), logging once as `apply` does.
    explicit Registry(Handler handler, const std::map<std::string, std::string>& bindings = {});
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Replaces every registration with those of `bindings` (keys as written in the configuration),
    // logging each problem and then the summary.
    void apply(const std::map<std::string, std::string>& bindings);

    const std::map<Action, Chord>& chords() const { return chords_; }
    std::uint32_t hyperMods() const { return hyperMods_; }
    std::vector<LeaderEntry> leaderEntries() const { return Hotkeys::leaderEntries(chords_, hyperMods_); }

private:
    static OSStatus fire(EventHandlerCallRef call, EventRef event, void* userData);
    void registerChord(const Chord& chord, Action action);
    void unregisterAll();

    Handler handler_;
    EventHandlerRef eventHandler_ = nullptr;
    std::vector<EventHotKeyRef> refs_;
    std::map<Action, Chord> chords_;
    std::uint32_t hyperMods_ = defaultHyper;
};

// The registry created last and not yet gone, or nullptr.
Registry* shared();
// An action's label "<chord>  <desc>" by the shared registry's chords and hyper set.
std::string displayLabel(Action action);

}  // namespace vorn::Hotkeys
