#include "Vorn/shell/HotkeyRegistry.h"

#include "Vorn/shell/Log.h"

namespace vorn {

std::string HotkeyRegistry::defaultLabel(Hotkeys::Action action) {
    std::string chord(Hotkeys::defaultChord(action));
    if (chord.empty()) chord = "\u2014";
    return chord + "  " + std::string(Hotkeys::desc(action));
}

std::string HotkeyRegistry::displayLabel(Hotkeys::Action action) const {
    std::string chord = chordText(action).value_or(std::string(Hotkeys::defaultChord(action)));
    if (chord.empty()) chord = "\u2014";
    return chord + "  " + std::string(Hotkeys::desc(action));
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

std::unique_ptr<HotkeyRegistry> HotkeyRegistry::make(Handler handler, const std::map<std::string, std::string>& bindings) {
    return std::make_unique<StandInRegistry>(std::move(handler), bindings);
}

}  // namespace vorn
