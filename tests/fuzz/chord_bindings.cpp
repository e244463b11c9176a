// libFuzzer target for the [bindings] reader: the input's lines are "key=chord" pairs as a
// configuration gives them. Any text gives a chord or nothing, and any table a plan whose chords
// all carry modifiers and a key of the table, never a crash. (A chord may be planned twice: a
// fallback to the default chord takes no part in the contest, and the system refuses the second.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "VornCore/hotkeys/BindingPlan.h"
#include "VornCore/hotkeys/Chord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> bindings;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        size_t eq = line.find('=');
        if (eq != std::string_view::npos) bindings[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
        if (auto mods = vorn::Hotkeys::parseMods(line)) (void)vorn::Hotkeys::pretty(*mods);
        if (auto chord = vorn::Hotkeys::parse(line, vorn::Hotkeys::defaultHyper))
            if (chord->carbonMods == 0 || !vorn::Hotkeys::keyName(chord->key)) std::abort();
        start = end + 1;
    }
    auto plan = vorn::Hotkeys::planBindings(bindings, vorn::Hotkeys::defaultHyper);
    for (const auto& step : plan.steps) {
        if (!step.action) continue;
        if (step.chord.carbonMods == 0 || !vorn::Hotkeys::keyName(step.chord.key)) std::abort();
    }
    return 0;
}
