/*
 * Composes the menu labels for hot-key actions and supplies a registry that registers nothing. A
 * label starts from the chord the registry reports for the action; this registry reports none, so
 * its labels come from the same default-label helper that works without a registry.
 */
#include "Vorn/shell/HotkeyRegistry.h"

#include "Vorn/base/Log.h"
#include "VornCore/hotkeys/BindingPlan.h"

namespace vorn {

std::string HotkeyRegistry::defaultLabel(Hotkeys::Action action) { return Hotkeys::displayLabel(action, std::nullopt, std::nullopt); }

std::string HotkeyRegistry::displayLabel(Hotkeys::Action action) const {
    // chordText() is virtual, so the registry in use picks the branch; only a label built here
    // needs the two blanks added by hand.
    if (auto chord = chordText(action)) return *chord + "  " + std::string(Hotkeys::desc(action));
    // Not registered (no Accessibility grant yet, or the registration failed): the default chord as
    // people read it ("⌃⌥⌘Q"), never its configuration text ("hyper q").
    return Hotkeys::displayLabel(action, std::nullopt, hyperMods());
}

namespace {

class StandInRegistry final : public HotkeyRegistry {
public:
    StandInRegistry(Handler handler, const std::map<std::string, std::string>& bindings) : handler_(std::move(handler)) {
        Log::info("interim: Hotkeys(handler:) with " + std::to_string(bindings.size()) +
                  " binding(s) — no global hot keys registered until desk input is connected");
    }
    void apply(const std::map<std::string, std::string>& bindings) override {
        Log::info("interim: hotkeys.apply(bindings:) with " + std::to_string(bindings.size()) + " binding(s)");
    }
    std::optional<std::string> chordText(Hotkeys::Action) const override { return std::nullopt; }

private:
    Handler handler_;
};

}  // namespace

// The handler is moved into the registry, while the bindings are only counted for the log, so the
// caller's map need not outlive the call.
std::unique_ptr<HotkeyRegistry> HotkeyRegistry::make(Handler handler, const std::map<std::string, std::string>& bindings) {
    return std::make_unique<StandInRegistry>(std::move(handler), bindings);
}

}  // namespace vorn
