// A reloaded configuration taken into the running desk: the palette, gaps, exempt applications,
// rules, centre columns, the look switches, the desk shape and the console widgets, then one
// animated layout pass and the "config reloaded" line.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/theme/ThemeLookSwitch.h"
#include "Vorn/windows/DeskCommands.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/AgentSideHooks.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskOwnTiles.h"
#include "Vorn/windows/BuiltinExempt.h"
#include "Vorn/windows/WindowManager.h"
#include "Vorn/windows/DeskServiceHooks.h"

namespace vorn {
namespace {

constexpr int kColumnFloor = 500;

std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Whether the configuration's theme names another palette than the one in force. Palettes are
// stored by qualified name ("DASH/Scanner Red") and resolved by lookup, so a name that resolves to
// the palette in force, or differs from its name only in case, is no change.
std::optional<Palette> changedPalette(const std::string& themeName) {
    const Palette& current = Theme::palette();
    if (lower(themeName) == lower(current.qualifiedName()) || lower(themeName) == lower(current.name)) return std::nullopt;
    auto found = Palette::find(themeName);
    if (!found) {
        // Names are matched without regard to case.
        for (const auto& family : {Palette::all(), Palette::dash()})
            for (const auto& p : family)
                if (lower(p.qualifiedName()) == lower(themeName) || lower(p.name) == lower(themeName)) found = p;
    }
    if (!found || found->qualifiedName() == current.qualifiedName()) return std::nullopt;
    return found;
}

}  // namespace

void WindowManager::apply(const VornConfig& config) {
    std::weak_ptr<WindowManager> weak = weak_from_this();
    loop_.post([weak] {
        if (auto self = weak.lock(); self && self->armRing) self->armRing();
    });
    const auto palette = changedPalette(config.themeName);
    if (palette) Theme::setPalette(*palette);
    const bool chromeSizesChanged = Theme::sideRailWidth != config.sideRailWidth || Theme::barHeight != config.barHeight;
    Theme::gapsInner = config.gapsInner;
    Theme::gapsOuter = config.gapsOuter;

    std::set<std::string> exempt(config.exempt.begin(), config.exempt.end());
    if (exempt != exemptApps) {
        std::set<std::string> added;
        for (const auto& bundle : exempt)
            if (!exemptApps.count(bundle)) added.insert(bundle);
        setExemptApps(exempt);
        std::vector<WindowID> leaving;
        // A newly exempt app's floats leave too (one floated for a refused size would otherwise be
        // tiled again once room appears); those of apps exempt already stay as they are.
        for (const auto& [id, w] : windows)
            if (w.bundleID && ((!w.floating && (builtinExempt().count(*w.bundleID) || exemptApps.count(*w.bundleID))) ||
                               added.count(*w.bundleID)))
                leaving.push_back(id);
        // Taken off the desk wholly (every tree, every per-window map), parked ones brought on screen
        // first; discovery takes them up again as floats.
        for (WindowID id : leaving) release(id);
    }
    if (config.minColumnWidthClamped && !warnedColumnFloor) {
        warnedColumnFloor = true;
        Log::warn(fmt::format("layout.min_column_width raised to the {} px floor — narrower than that and an app's own chrome "
                              "pushes its content out of view",
                              kColumnFloor));
    }
    placement->rules = config.rules;
    placement->regexCache.clear();
    agentHooks->applyTermFont(config);
    for (auto& [key, display] : displays)
        for (auto& space : display->spaces) {
            space->master.maxCentreColumns =
                config.maxCentreColumns ? std::optional<int>(int(*config.maxCentreColumns)) : std::nullopt;
            space->master.sideBySideMinWidth = config.minColumnWidth;
        }
    if (config.plain != Theme::plain) {
        if (themeHost) themeHost->setPlain(config.plain, ThemeLookHost::Persistence::thisRunOnly);
        else Theme::plain = config.plain;
    }
    if (config.cassette != Theme::cassette) {
        if (themeHost) themeHost->setCassette(config.cassette, ThemeLookHost::Persistence::thisRunOnly);
        else Theme::cassette = config.cassette;
    }
    if (chromeSizesChanged) Log::info("config: chrome sizes changed — they take effect at the next launch");
    if (config.layoutShape && config.layoutShape != persistence->lastConfigShape) {
        persistence->lastConfigShape = config.layoutShape;
        if (DisplayState* display = activeDisplay()) commands->applyShape(*config.layoutShape, *display, false);
    }
    const bool widgetsChanged = consoleWindows->widgetsOff() != config.widgetsOff;
    consoleWindows->setWidgetsOff(config.widgetsOff);
    if (palette || widgetsChanged) consoleWindows->retheme();
    services->configApplied(config);
    applyLayout(true);
    // A provider line set, changed or removed makes, replaces or closes the Messages tile.
    if (ownTiles) ownTiles->configChanged();
    Log::info(fmt::format("config reloaded (gaps {}/{}, theme {}, {} rule(s), {} panel(s))", int64_t(config.gapsInner),
                          int64_t(config.gapsOuter), Theme::palette().name, config.rules.size(), config.panels.size()));
}

}  // namespace vorn
