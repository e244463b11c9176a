/*
 * Parses the words of a `perf` command and turns them into calls on PerfStill, the config and the
 * snap switch. Bad values for motion, fps and beat are refused with their usage text before
 * anything changes. A verb that is unknown, or that lacks the value it needs, falls through to the
 * still rule at the end, which also answers an empty command with the status.
 */
#include "Vorn/theme/PerfCommand.h"

#include <charconv>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/theme/PerfStill.h"

namespace vorn {

namespace {

constexpr char kSnapKey[] = "snap.windows";
constexpr char kMotionUsage[] = "usage: vorn perf motion low|medium|high";
constexpr char kFpsUsage[] = "usage: vorn perf fps <1-120|off> [WINDOW]";
constexpr char kBeatUsage[] = "usage: vorn perf beat <0.5-60|off>";
constexpr char kStillUsage[] = "usage: vorn perf still on|off|status";

PerfCommand::Reply answer(const nlohmann::json& data) { return {true, 0, data.dump()}; }
PerfCommand::Reply refuse(const char* usage) { return {false, 2, nlohmann::json(usage).dump()}; }

// A whole decimal number (no blanks, no trailing letters), finite, within [low, high].
template <class T>
std::optional<T> rate(const std::string& text, T low, T high) {
    const char* first = text.data();
    const char* last = first + text.size();
    // `from_chars` takes no leading plus, so one is skipped here: "+30" reads as 30, while "++30"
    // is refused.
    if (first != last && *first == '+') ++first;
    T value{};
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // Parsing "30fps" succeeds but stops at the f, which the comparison with `last` catches.
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    // `from_chars` also reads "inf" and "nan", and NaN would slip through both range comparisons.
    if (!std::isfinite(value) || value < low || value > high) return std::nullopt;
    return value;
}

std::optional<std::string> argument(const std::vector<std::string>& args, size_t i) {
    if (i < args.size()) return args[i];
    return std::nullopt;
}

}  // namespace

PerfCommand::PerfCommand(AppConfig& config, SnapSwitch snap) : config_(config), snap_(std::move(snap)) {}

PerfCommand::SnapSwitch PerfCommand::storedSnapSwitch() {
    return [](bool on) {
        UserDefaults::standard().setBool(kSnapKey, on);
        return std::vector<std::string>{};
    };
}

PerfCommand::Reply PerfCommand::run(const std::vector<std::string>& args) const {
    const std::string verb = args.empty() ? "" : args[0];
    auto arg1 = argument(args, 1);

    if (verb == "motion") {
        if (!arg1) return answer(PerfStill::status());
        auto level = parseMotionLevel(*arg1);
        if (!level) return refuse(kMotionUsage);
        // A refused write is logged by the writer; the level still applies for this run.
        (void)config_.setString("perf", "motion", std::string(rawValue(*level)));
        PerfStill::setLevel(*level);
        return answer(PerfStill::status());
    }
    if (verb == "snap") {
        // An empty optional equals neither word, so a missing or different argument just reads the
        // stored setting.
        if (arg1 == "on" || arg1 == "off") {
            bool on = *arg1 == "on";
            // An empty switch is allowed and reports nothing as applied.
            std::vector<std::string> applied = snap_ ? snap_(on) : std::vector<std::string>{};
            return answer({{"snap", on}, {"applied", applied}});
        }
        return answer({{"snap", UserDefaults::standard().boolFor(kSnapKey, false)}});
    }
    // Without a value this is skipped, and the still rule below finds "fps" to be no word of its
    // own and answers with the still usage.
    if (verb == "fps" && arg1) {
        // Stays empty for "off", which `capLoops` takes as the default frame-rate range.
        std::optional<float> fps;
        if (*arg1 != "off") {
            fps = rate<float>(*arg1, 1.0f, 120.0f);
            if (!fps) return refuse(kFpsUsage);
        }
        int capped = PerfStill::capLoops(fps, argument(args, 2));
        return answer({{"capped", capped}, {"fps", *arg1}});
    }
    if (verb == "beat" && arg1) {
        std::optional<double> hz;
        if (*arg1 != "off") {
            hz = rate<double>(*arg1, 0.5, 60.0);
            if (!hz) return refuse(kBeatUsage);
        }
        PerfStill::beat(hz);
        return answer({{"beat", *arg1}});
    }
    if (verb == "solo" && arg1) {
        return answer(PerfStill::solo(*arg1 == "off" ? std::nullopt : arg1));
    }
    if (verb == "steppers" && arg1) {
        // Every word other than "on" switches it off.
        PerfStill::setKeepSteppers(*arg1 == "on");
        // Starts loops that were paused under the old setting, so that the next settle judges them
        // by the new one.
        PerfStill::wake("steppers");
        return answer(PerfStill::status());
    }

    // The still rule: `perf`, `perf status`, `perf on`, `perf still on [ONLY]`, `perf still off`.
    size_t i = verb == "still" ? 1 : 0;
    std::string word = i < args.size() ? args[i] : "status";
    if (word == "on") PerfStill::setStill(true, argument(args, i + 1));
    else if (word == "off") PerfStill::setStill(false, std::nullopt);
    else if (word != "status") return refuse(kStillUsage);
    return answer(PerfStill::status());
}

}  // namespace vorn
