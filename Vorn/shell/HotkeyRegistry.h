#pragma once
// The global hot-key registry as the shell uses it: created with the handler every chord press
// calls and the configuration's bindings, re-registered when they change, and asked for the menu
// labels of actions.
// Until the registry of desk input is connected, the stand-in (make()) registers nothing, logs what
// it was asked, and labels actions with their default chords.
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "VornCore/hotkeys/HotkeyAction.h"

namespace vorn {

class HotkeyRegistry {
public:
    using Handler = std::function<void(Hotkeys::Action)>;
    virtual ~HotkeyRegistry() = default;

    // The logging stand-in.
    static std::unique_ptr<HotkeyRegistry> make(Handler handler, const std::map<std::string, std::string>& bindings);

    virtual void apply(const std::map<std::string, std::string>& bindings) = 0;
    // The chord registered for the action, as shown to people; none when it has none.
    virtual std::optional<std::string> chordText(Hotkeys::Action action) const = 0;
    // The modifiers "hyper" stands for; none: the default set.
    virtual std::optional<std::uint32_t> hyperMods() const { return std::nullopt; }
    // The menu label: the chord (registered, else the default read with the hyper set, else "—"), two
    // blanks, the description.
    virtual std::string displayLabel(Hotkeys::Action action) const;
    // The label without a registry: the default chord, read with the default hyper set.
    static std::string defaultLabel(Hotkeys::Action action);
};

}  // namespace vorn
