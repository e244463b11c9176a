#include "Vorn/desk/SnapSwitch.h"

#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Vorn/desk/KespDoor.h"
#include "Vorn/shell/Log.h"
#include "VornCore/layout/SnapPlan.h"

namespace vorn::Snap {

namespace {

constexpr char kCaller[] = "vorn-snap";

std::string verdictOf(const std::string& answer) {
    auto doc = nlohmann::json::parse(answer, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return "?";
    auto it = doc.find("verdict");
    return it != doc.end() && it->is_string() ? it->get<std::string>() : "?";
}

}  // namespace

std::vector<std::string> set(bool on) {
    auto& defaults = UserDefaults::standard();
    defaults.setBool("snap.windows", on);
    std::vector<std::string> lines;
    std::string joined;
    for (const auto& item : SnapPlan::items()) {
        const std::string key = "snap.before." + std::string(item.id);
        const std::string value = on ? std::string(item.snap) : defaults.string(key).value_or(std::string(item.macDefault));
        std::string answer;
        if (KespDoor::present()) {
            KespDoor::ensureIndex(kCaller);
            answer = KespDoor::exec({"--json", "run", std::string(item.id), "--", value}, kCaller);
        }
        if (on) {
            // The first switch-on's value stays: a second one must not record the snap value.
            if (!defaults.contains(key))
                defaults.setString(key, SnapPlan::restoreValue(answer, item.macDefault));
        } else {
            defaults.remove(key);
        }
        lines.push_back(std::string(item.id) + " \u2192 " + value + " (" + verdictOf(answer) + ")");
        joined += (joined.empty() ? "" : "; ") + lines.back();
    }
    Log::info(std::string("snap: ") + (on ? "on" : "off") + " \u2014 " + joined);
    return lines;
}

}  // namespace vorn::Snap
