/*
 * Turns the first word into one operation on SoftVolume, with no word counting as `status`. Fixed
 * words are tried first, then a number, and anything left over gets the usage text. Level and mute
 * changes report whether they took effect: false becomes a notFound refusal, true the status read
 * after the change.
 */
#include "Vorn/control/VolumeCommand.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Vorn/instruments/SoftVolume.h"

namespace vorn::VolumeCommand {

namespace {

constexpr const char* kUsage = "usage: vorn volume [status|up|down|mute|0-100|on|off|restart]";
constexpr const char* kNothingToDo =
    "the output has its own volume control (or soft volume is off) \u2014 nothing to do";

// A decimal number from 0 to 100: digits with an optional fraction, nothing else.
std::optional<double> percent(const std::string& w) {
    // The length limit and the character check leave strtod only plain digits and dots, so signs,
    // exponents and words such as `nan` never reach it.
    if (w.empty() || w.size() > 16) return std::nullopt;
    size_t dots = 0, digits = 0;
    for (char c : w) {
        if (c == '.') ++dots;
        else if (c >= '0' && c <= '9') ++digits;
        else return std::nullopt;
    }
    // `50` and `0.5` pass; `.5`, `5.`, `1.2.3` and a lone dot do not.
    if (dots > 1 || digits == 0 || w.front() == '.' || w.back() == '.') return std::nullopt;
    double v = std::strtod(w.c_str(), nullptr);
    if (v < 0 || v > 100) return std::nullopt;
    return v;
}

}  // namespace

CommandResult run(const std::vector<std::string>& words, SoftVolume& volume) {
    std::string sub = words.empty() ? "status" : words[0];
    auto answer = [&](bool done) {
        if (!done) return CommandResult::refusal(ReplyCode::notFound, kNothingToDo);
        return CommandResult::success(volume.status());
    };
    if (sub == "status") return CommandResult::success(volume.status());
    if (sub == "on" || sub == "off") {
        volume.setEnabled(sub == "on");
        return CommandResult::success(volume.status());
    }
    if (sub == "mute") return answer(volume.toggleMute());
    // One step is a sixteenth, and its sign gives the direction.
    if (sub == "up" || sub == "down") return answer(volume.nudge(sub == "up" ? 0.0625f : -0.0625f));
    if (sub == "restart") {
        if (!volume.running())
            return CommandResult::refusal(ReplyCode::notFound, "soft volume is not running \u2014 nothing to rebuild");
        volume.rebuildSoon("asked", 0);
        return CommandResult::success(volume.status());
    }
    // Percent becomes a fraction: `37.5` sets 0.375.
    if (auto n = percent(sub)) return answer(volume.set(float(*n / 100.0), true));
    return CommandResult::refusal(ReplyCode::usage, kUsage);
}

}  // namespace vorn::VolumeCommand
