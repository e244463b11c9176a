// The desk's three looks besides the palette: the cassette look, the plain look and the palette
// itself, each written back to the configuration when asked, then every piece of chrome and the
// layout brought up to date.
#include <algorithm>

#include "Platform/files/UserDefaults.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/theme/ThemeLookSwitch.h"
#include "Vorn/desk/LookSwitches.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

namespace {

// Kept in the user defaults, so the palette to go back to survives a restart with the cassette
// look on.
constexpr char kPrevThemeKey[] = "cassette.prevTheme";

// The window manager as the look switches' host, held weakly.
class WindowManagerLooks final : public ThemeLookHost {
public:
    // Only a weak pointer is held, so the host does not keep the manager alive; once the manager
    // is gone, each call does nothing.
    explicit WindowManagerLooks(std::weak_ptr<WindowManager> wm) : wm_(std::move(wm)) {}
    void setPlain(bool on, Persistence p) override {
        // The manager takes a plain bool: `saved` becomes true and any other persistence false.
        if (auto wm = wm_.lock()) wm->setPlain(on, p == Persistence::saved);
    }
    void setCassette(bool on, Persistence p) override {
        if (auto wm = wm_.lock()) wm->setCassette(on, p == Persistence::saved);
    }
    void setTheme(const std::string& name) override {
        if (auto wm = wm_.lock()) wm->setTheme(name);
    }
    void setThemeFamily(ThemeFamily family) override {
        if (auto wm = wm_.lock()) wm->setThemeFamily(family);
    }

private:
    std::weak_ptr<WindowManager> wm_;
};

void writeThemeName(AppConfig& config, const std::string& name) {
    // The escaping writer quotes the name; a refused write was logged by the writer itself.
    (void)config.setString("theme", "name", name);
}

}  // namespace

std::shared_ptr<ThemeLookHost> makeLookSwitch(const std::shared_ptr<WindowManager>& wm) {
    return std::make_shared<WindowManagerLooks>(wm);
}

// Chrome shows only when it is switched on and the plain look is off; either one alone can hide
// it.
bool WindowManager::chromeShown() const { return chromeOn && !Theme::plain; }

// Turning the look on swaps the palette for amber and remembers the old one; turning it off brings
// the remembered one back. A call for the state already in force returns at once, without writing
// the configuration even when `persist` is true.
void WindowManager::setCassette(bool on, bool persist) {
    if (on == Theme::cassette) return;
    Theme::cassette = on;
    auto& defaults = UserDefaults::standard();
    if (on) {
        // With amber already in use there is nothing to swap, and the remembered name is left as
        // it was.
        if (Theme::palette().name != Palette::amber().name) {
            // The qualified name, so that a DASH palette comes back as itself.
            defaults.setString(kPrevThemeKey, Theme::palette().qualifiedName());
            Theme::setPalette(Palette::amber());
        }
    } else if (auto previous = defaults.string(kPrevThemeKey)) {
        // A remembered name that no longer matches a palette leaves the current palette in place.
        if (auto palette = Palette::find(*previous)) Theme::setPalette(*palette);
    }
    // Written after the swap, so the saved theme name is the palette now in force: amber when
    // turning on, the restored one when turning off.
    if (persist) {
        writeThemeName(configFile(), Theme::palette().qualifiedName());
        (void)configFile().set("chrome", "cassette", on ? "true" : "false");
    }
    // Posted once the look, palette and configuration are set, so observers read the new state.
    NotificationCenter::defaultCenter().post(Theme::plainDidChange);
    NotificationCenter::defaultCenter().post(Theme::paletteDidChange);
    retheme();
    refreshAllLists();
    // The layout is applied before the chrome is drawn, so the chrome follows the new arrangement.
    applyLayout(true);
    for (const auto& key : displayOrder)
        if (auto d = displays.find(key); d != displays.end()) renderChrome(*d->second, true);
    refreshFocusRings();
    if (lookMenuChanged) lookMenuChanged();
    Log::info(std::string("chrome: CASSETTE ") +
              (on ? "on \u2014 lean amber chrome, desktop through" : "off \u2014 ST back"));
}

// The palette is not touched here, so there is no retheme. As with the cassette look, asking for
// the current state does nothing, the configuration write included.
void WindowManager::setPlain(bool on, bool persist) {
    if (on == Theme::plain) return;
    Theme::plain = on;
    if (persist) (void)configFile().set("chrome", "plain", on ? "true" : "false");
    NotificationCenter::defaultCenter().post(Theme::plainDidChange);
    for (const auto& key : displayOrder) {
        auto d = displays.find(key);
        if (d == displays.end()) continue;
        // Leaving the plain look does not force the console back: with `chromeOn` false it stays
        // hidden whichever way `on` goes. This is the value `chromeShown` gives, since
        // `Theme::plain` is already set.
        setConsoleVisible(*d->second, chromeOn && !on);
        refreshList(*d->second);
    }
    applyLayout(true);
    for (const auto& key : displayOrder)
        if (auto d = displays.find(key); d != displays.end()) renderChrome(*d->second, true);
    refreshFocusRings();
    if (lookMenuChanged) lookMenuChanged();
    Log::info(std::string("chrome: PLAIN ") + (on ? "on \u2014 VORN chrome off, tiles take the whole visible frame"
                                                   : "off \u2014 VORN chrome back"));
}

// An unknown name returns before anything changes. A known one is always written to the
// configuration, in its qualified form even when the plain name was given; there is no unsaved
// variant.
void WindowManager::setTheme(const std::string& name) {
    auto palette = Palette::find(name);
    if (!palette) return;
    Theme::setPalette(*palette);
    writeThemeName(configFile(), palette->qualifiedName());
    Log::info("theme \u2192 " + palette->qualifiedName());
    retheme();
}

void WindowManager::setThemeFamily(ThemeFamily family) {
    Theme::setFamily(family);
    // Read after the family is set, so the name saved is that of the palette the new family gives.
    const std::string name = Theme::palette().qualifiedName();
    writeThemeName(configFile(), name);
    Log::info("theme family \u2192 " + name);
    retheme();
}

// A level of 1.4 is passed on as 1 and -0.2 as 0; without a `voicePreview` callback the level is
// dropped.
void WindowManager::previewVoice(double level) {
    if (voicePreview) voicePreview(std::clamp(level, 0.0, 1.0));
}

}  // namespace vorn
