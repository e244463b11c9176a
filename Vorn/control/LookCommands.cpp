// The look verbs: `theme` (palette and family), `plain`, `cassette` and `skin` (voice preview, output
// meter, golden samples).
#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Vorn/control/DeskVerbs.h"
#include "Vorn/base/RenderPath.h"
#include "Vorn/desk/DeskLooks.h"
#include "Vorn/desk/TileProfileStore.h"
#include "Vorn/desk/TileProfiles.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/OutputMeter.h"
#include "Vorn/control/SkinGolden.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/theme/VoiceLevel.h"
#include "Vorn/windows/DeskCommands.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/control/VerbWords.h"
#include "VornCore/desk/TileProfileName.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::DeskVerbs {

namespace {

using json = nlohmann::json;
using VerbWords::at;

// With no active tiling area the result is an empty object, so the replies that embed it keep
// their tiling_area key and the key holds an object either way.
json tilingArea(DeskCore& wm) {
    auto area = wm.activeTilingArea();
    if (!area) return json::object();
    return {{"x", area->x}, {"y", area->y}, {"w", area->w}, {"h", area->h}};
}

// The on/off/toggle/status family of `plain` and `cassette`.
CommandResult lookSwitch(const Words& w, DeskCore& wm, const char* verb, bool current,
                         const std::function<void(bool)>& set, const std::function<json()>& report) {
    // No word means status, which sets nothing. The caller reads `current` before this call, so
    // toggle simply sets its negation: with plain on, `plain toggle` calls set(false).
    const std::string sub = w.empty() ? "status" : w[0];
    if (sub == "on") set(true);
    else if (sub == "off") set(false);
    else if (sub == "toggle") set(!current);
    else if (sub != "status")
        return CommandResult::refusal(ReplyCode::usage, std::string("usage: ") + verb + " on|off|toggle|status");
    (void)wm;
    // The report comes in as a callback because it has to be built after the set. A value prepared
    // by the caller would describe the look as it was before the switch.
    return CommandResult::success(report());
}

// Gathers the names for the "no theme" refusal. The comma goes in front of each name except the
// first, which is told by the output still being empty.
std::string paletteNames() {
    std::string out;
    // The braced list holds pointers so that neither palette collection is copied just to be read.
    for (const auto* family : {&Palette::all(), &Palette::dash()})
        for (const auto& p : *family) out += (out.empty() ? "" : ", ") + p.qualifiedName();
    return out;
}

}  // namespace

// The first word is tested against next, list, family and palette, and anything else is taken as a
// palette name. A palette that happened to be called `list` could therefore be reached only as
// `theme palette list`.
CommandResult theme(const Words& w, DeskCore& wm) {
    if (w.empty()) return CommandResult::refusal(ReplyCode::usage, "usage: theme NAME|next | family VORN|DASH | palette NAME | list");
    const std::string& sub = w[0];
    if (sub == "next") {
        wm.commands->nextTheme();
        // The reply is read from Theme after the change, since the request itself names no
        // palette.
        return CommandResult::success(Theme::palette().qualifiedName());
    }
    if (sub == "list") {
        json families = json::array();
        // One row is built per family. A family without palettes still gets its row, with an empty
        // array, because the names start as an array and not as null.
        for (const auto& [family, name] : kThemeFamilyCases) {
            json names = json::array();
            for (const auto& p : Palette::inFamily(family)) names.push_back(p.name);
            families.push_back({{"family", std::string(name)}, {"palettes", names}});
        }
        // The current family and theme stand beside the catalogue, so a caller can mark the active
        // entry without a second command.
        return CommandResult::success({{"family", std::string(rawValue(Theme::palette().family))},
                                       {"theme", Theme::palette().qualifiedName()},
                                       {"families", families}});
    }
    if (sub == "family") {
        auto family = ThemeFamilies::named(at(w, 1));
        if (!family) return CommandResult::refusal(ReplyCode::usage, "usage: theme family VORN|DASH");
        wm.looks->setThemeFamily(*family);
        // Only a family was asked for, so the answer tells which palette is in force after the
        // move.
        return CommandResult::success(Theme::palette().qualifiedName());
    }
    // `theme NAME` and `theme palette NAME` meet here and share the lookup and the refusal.
    const std::string name = sub == "palette" ? at(w, 1) : sub;
    auto palette = Palette::find(name);
    if (!palette) return CommandResult::refusal(ReplyCode::notFound, "no theme '" + name + "'; have: " + paletteNames());
    // The name handed on is the found palette's qualified one, not the word as typed, so the
    // setter gets a full name whichever form the user wrote.
    wm.looks->setTheme(palette->qualifiedName());
    return CommandResult::success(Theme::palette().qualifiedName());
}

// Theme::plain is passed by value as the state before the switch, and the report lambda reads it
// again afterwards. Capturing wm by reference holds because lookSwitch calls both lambdas before
// it returns.
CommandResult plain(const Words& w, DeskCore& wm) {
    return lookSwitch(
        w, wm, "plain", Theme::plain, [&wm](bool on) { wm.looks->setPlain(on, ThemeLookHost::Persistence::saved); },
        [&wm] {
            return json{{"plain", Theme::plain}, {"chrome_shown", wm.chromeShown()}, {"tiling_area", tilingArea(wm)}};
        });
}

// Runs through the same switch as plain and is saved in the same way; its report adds the palette
// name.
CommandResult cassette(const Words& w, DeskCore& wm) {
    return lookSwitch(
        w, wm, "cassette", Theme::cassette, [&wm](bool on) { wm.looks->setCassette(on, ThemeLookHost::Persistence::saved); },
        [&wm] {
            return json{{"cassette", Theme::cassette},
                        {"palette", Theme::palette().name},
                        {"chrome_shown", wm.chromeShown()},
                        {"tiling_area", tilingArea(wm)}};
        });
}

// A branch that cannot finish falls out of the chain to the usage line at the end. `skin golden`
// without a folder fails its own condition, and `skin voice` without a number enters its branch
// but does not return from it.
CommandResult skin(const Words& w, DeskCore& wm) {
    const std::string& sub = at(w, 0);
    if (sub == "voice") {
        if (auto level = VerbWords::decimal(at(w, 1))) {
            // The reply echoes the number that was parsed; it is not a level read back after the
            // preview.
            wm.looks->previewVoice(*level);
            return CommandResult::success({{"voice_level", *level}});
        }
    } else if (sub == "meter") {
        OutputMeter& meter = OutputMeter::shared();
        // A second word other than on or off changes nothing, so a bare `skin meter` is the way to
        // ask for the state.
        if (at(w, 1) == "on") meter.setEnabled(true);
        else if (at(w, 1) == "off") meter.setEnabled(false);
        // The enabled flag is the stored setting, false if never written, while running is asked
        // of the meter itself. Reporting both, with the last error, shows a meter that is switched
        // on but not running.
        return CommandResult::success({{"enabled", UserDefaults::standard().boolFor("dash.outputMeter", false)},
                                       {"running", meter.running()},
                                       {"error", meter.lastError()},
                                       {"level", VoiceLevel::level()}});
    } else if (sub == "golden" && w.size() > 1) {
        auto folder = RenderPath::folder(w[1]);
        // The folder is settled before any rendering starts, and its own error text becomes the
        // refusal.
        if (!folder) return CommandResult::refusal(ReplyCode::failed, folder.error());
        return CommandResult::success(SkinGolden::render(*folder));
    }
    return CommandResult::refusal(ReplyCode::usage, "usage: vorn skin golden <dir> | voice <0-1>");
}

CommandResult profile(const Words& w, DeskCore& wm) {
    const std::string& sub = at(w, 0);
    if (sub == "list") {
        json names = json::array();
        for (const auto& name : TileProfileStore::list(wm.tileProfiles->profileFolder())) names.push_back(name);
        return CommandResult::success(names);
    }
    if (sub == "save" || sub == "load") {
        // The name is checked before the word count, so a bare `profile save` also passes through
        // here, and `at` has to cope with a word that is not there.
        auto checked = TileProfileName::checked(at(w, 1));
        if (!checked) return CommandResult::refusal(ReplyCode::usage, checked.error());
        const std::string& name = *checked;
        if (w.size() < 2 || name.empty()) return CommandResult::refusal(ReplyCode::usage, "usage: profile " + sub + " NAME");
        if (sub == "save") {
            // Saving can fail for several reasons and passes on its error text, whereas recalling
            // answers only yes or no, and a no is reported as an unknown profile.
            if (auto saved = wm.tileProfiles->saveTileProfile(name); !saved) return CommandResult::refusal(ReplyCode::failed, saved.error());
            return CommandResult::success(name);
        }
        // The refusal quotes the word as typed; a success returns the checked name.
        if (!wm.tileProfiles->recallTileProfile(name)) return CommandResult::refusal(ReplyCode::notFound, "no profile '" + w[1] + "'");
        return CommandResult::success(name);
    }
    return CommandResult::refusal(ReplyCode::usage, "usage: profile list|save NAME|load NAME");
}

}  // namespace vorn::DeskVerbs
