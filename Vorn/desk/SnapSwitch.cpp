#include "Vorn/desk/SnapSwitch.h"

#include "Platform/files/UserDefaults.h"
#include "Vorn/desk/KespDoor.h"
#include "Vorn/base/Log.h"
#include "VornCore/layout/SnapPlan.h"

namespace vorn::Snap {

namespace {
constexpr char kCaller[] = "vorn-snap";
}  // namespace

Report apply(bool on) {
    auto& defaults = UserDefaults::standard();
    defaults.setBool("snap.windows", on);
    Report report;
    std::string joined;
    for (const auto& item : SnapPlan::items()) {
        const std::string key = "snap.before." + std::string(item.id);
        const std::string value = on ? std::string(item.snap) : defaults.string(key).value_or(std::string(item.macDefault));
        if (KespDoor::present()) KespDoor::ensureIndex(kCaller);
        // Without the tool nothing runs and the answer says so.
        const KespDoor::Answer answer = KespDoor::ask({"--json", "run", std::string(item.id), "--", value}, kCaller);
        if (on) {
            // The first switch-on's value stays: a second one must not record the snap value.
            if (!defaults.contains(key))
                defaults.setString(key, SnapPlan::restoreValue(answer.output, item.macDefault));
        } else {
            defaults.remove(key);
        }
        report.lines.push_back(std::string(item.id) + " \u2192 " + value + " (" + SnapPlan::verdict(answer.output) + ")");
        joined += (joined.empty() ? "" : "; ") + report.lines.back();
        if (auto why = SnapPlan::failure(answer.output, answer.problem)) report.failed.push_back(std::string(item.id) + ": " + *why);
    }
    Log::info(std::string("snap: ") + (on ? "on" : "off") + " \u2014 " + joined);
    return report;
}

std::vector<std::string> set(bool on) { return apply(on).lines; }

}  // namespace vorn::Snap
