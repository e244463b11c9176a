/*
 * Turns keypress state into decisions from the times and flags passed in; nothing is stored here,
 * so the caller keeps each window's end and hands it back on the next press.
 */
#include "VornCore/agenttile/HailWindows.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace vorn::HailWindows {

double undoSeconds(const nlohmann::json* value) {
    if (!value || !value->is_number()) return 3;
    double v = value->get<double>();
    // Clamping would hand a NaN straight back, so it is caught first; an infinity also gives 3,
    // not 10.
    if (!std::isfinite(v)) return 3;
    return std::clamp(v, 0.0, 10.0);
}

std::string holdFlash(const std::string& name, double seconds) {
    return "SENDING TO " + name + " IN " + std::to_string(static_cast<long long>(std::floor(seconds))) +
           " S \u00B7 ESC TAKES IT BACK";
}

Confirm confirm(bool needsConfirm, const std::optional<std::string>& reason, long long lines,
                const std::optional<Date>& until, Date now) {
    if (!needsConfirm || open(until, now)) return {true, std::nullopt};
    const std::string head = reason ? *reason : "THIS COMMAND HAS " + std::to_string(lines) + " LINES";
    return {false, head + " \u00B7 \u21B5 AGAIN TO SEND AS IS"};
}

Escape escape(bool held, bool fieldEmpty, bool currentValid, const std::optional<Date>& armedUntil, Date now) {
    if (held) return Escape::takeBack;
    if (!fieldEmpty) return Escape::clear;
    if (!currentValid) return Escape::nothing;
    // Reached only with nothing held and an empty field, so Esc on typed text clears it even while
    // the interrupt is armed.
    return open(armedUntil, now) ? Escape::interrupt : Escape::arm;
}

}  // namespace vorn::HailWindows
