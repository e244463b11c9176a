#pragma once
// A console panel under test (the Cloudflare dashboard, the fleet-comms panel, the bridge board): a
// private home and user defaults, the default theme, no motion, and the panel read back as its text
// layers (after upper-casing) with their frames and colours, its click regions run by point, and its
// picture.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/TextLayer.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "support/TestSupport.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {

struct PanelText {
    std::string string;
    CGRect frame;
    Color colour;
};

inline void collectTexts(const Layer& layer, std::vector<PanelText>& out) {
    if (const auto* t = dynamic_cast<const TextLayer*>(&layer)) {
        const AttributedString shown = t->displayedText();
        Color c = Color::black();
        if (!shown.runs().empty() && shown.runs().front().attributes.color) c = *shown.runs().front().attributes.color;
        out.push_back({shown.string(), t->frame(), c});
    }
    for (const auto& sub : layer.sublayers()) collectTexts(*sub, out);
}

template <class Panel>
struct ConsolePanelFixture : UiTest {
    using Text = PanelText;

    TempDir home;
    ScopedEnv homeEnv{"HOME", home.path()};
    std::shared_ptr<Panel> view;

    explicit ConsolePanelFixture(const char* homeName) : home(homeName) {
        UserDefaults::resetStandard();
        Theme::resetForTesting();
        MotionPreference::setReduceMotion(true);
    }
    ~ConsolePanelFixture() override {
        MotionPreference::setReduceMotion(false);
        UserDefaults::resetStandard();
    }

    std::vector<Text> texts() const {
        std::vector<Text> out;
        collectTexts(*view->layer(), out);
        return out;
    }
    std::optional<Text> exact(const std::string& string) const {
        for (const auto& t : texts())
            if (t.string == string) return t;
        return std::nullopt;
    }
    std::optional<Text> find(const std::string& prefix) const {
        for (const auto& t : texts())
            if (t.string.rfind(prefix, 0) == 0) return t;
        return std::nullopt;
    }
    // Runs the first click region that contains the point; false when there is none.
    bool click(double x, double y) {
        for (const auto& [rect, action] : view->hits)
            if (rect.contains({x, y})) {
                auto run = action;
                if (run) run();
                return true;
            }
        return false;
    }
    static Color amber() { return Color::rgb(1.0, 176.0 / 255.0, 0.0, 1.0); }
    static Color c(const SRGBColour& s) { return toColor(s); }
    Bitmap picture() { return renderLayerTree(*view->layer(), 0, view->bounds().size, 1); }
    // Whether some pixel of the rectangle is near the colour.
    static bool anyIn(const Bitmap& b, const CGRect& r, const Color& c) {
        for (int y = int(r.minY()) + 1; y < int(r.maxY()) - 1; y += 2)
            for (int x = int(r.minX()) + 1; x < int(r.maxX()) - 1; x += 2) {
                const Color p = b.pixel(x, y);
                if (std::abs(p.red - c.red) < 0.1 && std::abs(p.green - c.green) < 0.1 && std::abs(p.blue - c.blue) < 0.1)
                    return true;
            }
        return false;
    }
};

}  // namespace vorn::test
