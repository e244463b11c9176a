#pragma once
// What the running vorn shows, read through its desk driver: the texts of its windows with their desk
// frames, the alert waiting for an answer, and a display's screenshot as pixels.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Image.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn::test {

// Every text reading of the application's windows ({"text", "frame", …}), window after window.
inline std::vector<nlohmann::json> driverTexts(const RunningVorn& vorn) {
    std::vector<nlohmann::json> out;
    nlohmann::json answer = vorn.ask({{"cmd", "texts"}});
    for (const auto& window : answer.value("windows", nlohmann::json::array()))
        for (const auto& text : window.value("texts", nlohmann::json::array())) out.push_back(text);
    return out;
}

// The first reading whose text contains `part`.
inline std::optional<nlohmann::json> driverText(const RunningVorn& vorn, const std::string& part) {
    for (const auto& text : driverTexts(vorn))
        if (text.value("text", "").find(part) != std::string::npos) return text;
    return std::nullopt;
}

// Clicks the middle of the first reading whose text is `text`; false when none shows.
inline bool clickText(const RunningVorn& vorn, const std::string& text) {
    for (const auto& t : driverTexts(vorn)) {
        if (t.value("text", "") != text || !t.contains("frame")) continue;
        const nlohmann::json& f = t["frame"];
        const double x = f[0].get<double>() + f[2].get<double>() / 2, y = f[1].get<double>() + f[3].get<double>() / 2;
        return vorn.ask({{"cmd", "click"}, {"at", {x, y}}}).value("ok", false);
    }
    return false;
}

// Leaves no menu open: an open menu takes the next press for itself (it closes, and the press reaches
// nothing behind it), so a test that clicks to pop a menu up closes the one showing first. The
// driver's `menu` names the menu open (or opens the status menu when none is), and Escape closes it.
inline void closeMenus(const RunningVorn& vorn) {
    if (vorn.ask({{"cmd", "menu"}}).value("ok", false)) vorn.ask({{"cmd", "key"}, {"key", "escape"}});
}

// The alert waiting for its answer, or null.
inline nlohmann::json waitingAlert(const RunningVorn& vorn) { return vorn.ask({{"cmd", "alert"}}).value("alert", nlohmann::json()); }

// The first display's screenshot, written into `dir`; 2 pixels a point unless `scale` says otherwise.
inline std::optional<Bitmap> driverScreenshot(const RunningVorn& vorn, const std::string& dir, double scale = 2) {
    nlohmann::json shot = vorn.ask({{"cmd", "screenshot"}, {"dir", dir}, {"scale", scale}});
    if (shot.value("ok", false) != true || shot["files"].empty()) return std::nullopt;
    auto image = Image::load(shot["files"][0].get<std::string>());
    if (!image) return std::nullopt;
    return image->bitmap();
}

}  // namespace vorn::test
