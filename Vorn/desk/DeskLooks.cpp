// The desk's looks (DeskLooks): the cassette look, the plain look and the palette itself, each
// written back to the configuration when asked, then every piece of chrome and the layout brought up
// to date; and the skin's voice level preview handed to the agent tile.
#include <algorithm>

#include "Platform/files/UserDefaults.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/desk/DeskLooks.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

namespace {

// The palette to return to is kept in the user defaults under this key, apart from the
// configuration file.
constexpr char kDeskLooksPrevThemeKey[] = "cassette.prevTheme";

void writeDeskLooksThemeName(AppConfig& config, const std::string& name) {
    // The escaping writer quotes the name; a refused write was logged by the writer itself.
    (void)config.setString("theme", "name", name);
}

}  // namespace

// Settles the flag and the palette first, then saves if asked, and only then redraws, so each
// later step sees the final look.
void DeskLooks::setCassette(bool on, Persistence persistence) {
    auto wm = wm_.lock();
    if (!wm) return;
    // A repeated call stops here, before it can touch the remembered palette or redraw anything.
    if (on == Theme::cassette) return;
    Theme::cassette = on;
    auto& defaults = UserDefaults::standard();
    if (on) {
        if (Theme::palette().name != Palette::amber().name) {
            // The qualified name, so that a DASH palette comes back as itself.
            defaults.setString(kDeskLooksPrevThemeKey, Theme::palette().qualifiedName());
            // The old name has to be stored before this call, because afterwards the current
            // palette is amber.
            Theme::setPalette(Palette::amber());
        }
    } else if (auto previous = defaults.string(kDeskLooksPrevThemeKey)) {
        // A remembered name that no longer matches a palette leaves the current one in place.
        if (auto palette = Palette::find(*previous)) Theme::setPalette(*palette);
    }
    if (persistence == Persistence::saved) {
        // The name is read after the switch, so turning the look on writes amber and turning it
        // off writes whichever palette is then in use.
        writeDeskLooksThemeName(wm->configFile(), Theme::palette().qualifiedName());
        (void)wm->configFile().set("chrome", "cassette", on ? "true" : "false");
    }
    NotificationCenter::defaultCenter().post(Theme::plainDidChange);
    NotificationCenter::defaultCenter().post(Theme::paletteDidChange);
    // Windows and lists get the new colours first, then the layout is applied, and chrome is drawn
    // last, against the new layout.
    wm->consoleWindows->retheme();
    wm->consoleWindows->refreshAllLists();
    wm->applyLayout(true);
    // The display order may hold a key without a display, so each one is looked up and skipped if
    // missing.
    for (const auto& key : wm->displayOrder)
        if (auto d = wm->displays.find(key); d != wm->displays.end()) wm->renderChrome(*d->second, true);
    wm->refreshFocusRings();
    if (menuChanged) menuChanged();
    Log::info(std::string("chrome: CASSETTE ") +
              (on ? "on \u2014 lean amber chrome, desktop through" : "off \u2014 ST back"));
}

// Follows the same pattern as the cassette switch but leaves the palette alone.
void DeskLooks::setPlain(bool on, Persistence persistence) {
    auto wm = wm_.lock();
    if (!wm) return;
    if (on == Theme::plain) return;
    Theme::plain = on;
    if (persistence == Persistence::saved) (void)wm->configFile().set("chrome", "plain", on ? "true" : "false");
    NotificationCenter::defaultCenter().post(Theme::plainDidChange);
    for (const auto& key : wm->displayOrder) {
        auto d = wm->displays.find(key);
        if (d == wm->displays.end()) continue;
        // Both conditions must hold: leaving the plain look does not bring the consoles back while
        // chromeOn is false.
        wm->consoleWindows->setVisible(*d->second, wm->chromeOn && !on);
        wm->consoleWindows->refreshList(*d->second);
    }
    wm->applyLayout(true);
    // A second loop is needed because the layout must be applied between changing the consoles'
    // visibility and drawing the chrome.
    for (const auto& key : wm->displayOrder)
        if (auto d = wm->displays.find(key); d != wm->displays.end()) wm->renderChrome(*d->second, true);
    wm->refreshFocusRings();
    if (menuChanged) menuChanged();
    Log::info(std::string("chrome: PLAIN ") + (on ? "on \u2014 VORN chrome off, tiles take the whole visible frame"
                                                   : "off \u2014 VORN chrome back"));
}

// An unknown name changes and writes nothing. A known one is always written to the configuration,
// with no choice of persistence.
void DeskLooks::setTheme(const std::string& name) {
    auto wm = wm_.lock();
    if (!wm) return;
    auto palette = Palette::find(name);
    if (!palette) return;
    Theme::setPalette(*palette);
    writeDeskLooksThemeName(wm->configFile(), palette->qualifiedName());
    Log::info("theme \u2192 " + palette->qualifiedName());
    wm->consoleWindows->retheme();
}

void DeskLooks::setThemeFamily(ThemeFamily family) {
    auto wm = wm_.lock();
    if (!wm) return;
    Theme::setFamily(family);
    // Read back after setFamily, so the palette now in force is what gets saved and logged.
    const std::string name = Theme::palette().qualifiedName();
    writeDeskLooksThemeName(wm->configFile(), name);
    Log::info("theme family \u2192 " + name);
    wm->consoleWindows->retheme();
}

// Levels are limited to 0 to 1 before they are handed on, so 1.4 arrives as 1.0 and -0.2 as 0.0.
// Without a handler nothing happens.
void DeskLooks::previewVoice(double level) {
    if (voicePreview) voicePreview(std::clamp(level, 0.0, 1.0));
}

}  // namespace vorn
