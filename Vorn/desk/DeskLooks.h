#pragma once
// The desk's looks as a part of the desk, made with the window manager: the plain look, the cassette
// look and the palette, each written back to the configuration when asked, then every piece of
// chrome and the layout brought up to date. It is the look host of the status menu, the look verbs
// and the configuration apply (the manager's `themeHost`). It also carries the skin's voice
// level preview to the agent tile. Holds the manager weakly. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "Vorn/theme/ThemeLookSwitch.h"

namespace vorn {

class DeskCore;

class DeskLooks final : public ThemeLookHost {
public:
    explicit DeskLooks(std::weak_ptr<DeskCore> wm) : wm_(std::move(wm)) {}

    void setPlain(bool on, Persistence persistence) override;
    void setCassette(bool on, Persistence persistence) override;
    // A palette by name (plain or qualified); nothing for an unknown name.
    void setTheme(const std::string& name) override;
    void setThemeFamily(ThemeFamily family) override;
    // Runs after a look change that the status item shows (the shell redraws its mark and menu).
    std::function<void()> menuChanged;

    // Shows a voice level (clamped to 0…1) on the agent tile's microphone pill, once the tile sets it.
    void previewVoice(double level);
    std::function<void(double)> voicePreview;

private:
    std::weak_ptr<DeskCore> wm_;
};

}  // namespace vorn
