#pragma once
// A console on a 1512 × 982 display (menu bar 25, Dock 52) in a private home, on the theme
// effects' manual clock, with TZ set to UTC; helpers to find its layers and read its texts.
#include <memory>
#include <string>

#include "Platform/files/Paths.h"
#include "Platform/graphics/TextLayer.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/console/ConsoleWindow.h"
#include "support/TestSupport.h"
#include "tests/Vorn/theme/EffectsFixture.h"

namespace vorn::test {

struct ConsoleHome : EffectsHome {
    ScopedEnv tz{"TZ", "UTC"};
    NSScreen screen{CGRect(0, 0, 1512, 982), CGRect(0, 52, 1512, 905), {}, "Built-in", 1};
    ConsoleWindow::Geometry geometry{0, 25, 1512, 930};

    ConsoleHome() {
        ConsoleWindow::widgetsOff.clear();
        ConsoleWindow::spectrumOn = true;
    }
    ~ConsoleHome() override {
        ConsoleWindow::widgetsOff.clear();
        Theme::alertActive = false;
        Theme::cassette = false;
    }

    std::unique_ptr<ConsoleWindow> make(ConsoleWindow::Geometry g) {
        auto c = std::make_unique<ConsoleWindow>(screen, CGPoint{0, 0}, g);
        c->railPath = home / "rail.json";
        return c;
    }
    std::unique_ptr<ConsoleWindow> make() { return make(geometry); }

    static std::string shown(const std::shared_ptr<TextLayer>& layer) {
        if (!layer) return "<none>";
        return layer->displayedText().string();
    }
    static ConsoleWindow::WindowItem item(uint32_t id, std::string name, bool focused = false, bool floating = false) {
        ConsoleWindow::WindowItem i;
        i.id = id;
        i.name = std::move(name);
        i.accent = Color::rgb(0.2, 0.6, 0.9);
        i.focused = focused;
        i.floating = floating;
        return i;
    }
};

}  // namespace vorn::test
