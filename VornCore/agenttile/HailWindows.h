#pragma once
// The prompt line's timed windows, with the time passed in: the hold before a prompt goes (the
// take-back window), the confirm window of text that needs a second Return, the Esc arming that
// turns a second Esc into an interrupt, and the Control-C pair that ends a session.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/transcripts/IsoDate.h"

namespace vorn::HailWindows {

// "hail.undoSeconds": a number limited to 0…10 (negative gives 0); 3 when absent or not a number.
double undoSeconds(const nlohmann::json* value);
// "SENDING TO <NAME> IN <whole seconds> S · ESC TAKES IT BACK".
std::string holdFlash(const std::string& name, double seconds);

inline constexpr double kConfirmSeconds = 5;
inline constexpr double kEscSeconds = 2;
inline constexpr double kCtrlCSeconds = 1;

// A window open until a time: `open(now)` while now is before the end.
inline bool open(const std::optional<Date>& until, Date now) { return until && now < *until; }
inline Date after(Date now, double seconds) {
    return now + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

// Return on text that needs confirming: send when the window is open, else open it and flash.
struct Confirm {
    bool send = false;
    std::optional<std::string> flash;
};
Confirm confirm(bool needsConfirm, const std::optional<std::string>& reason, long long lines,
                const std::optional<Date>& until, Date now);

// Esc, first case that applies.
enum class Escape { takeBack, clear, interrupt, arm, nothing };
Escape escape(bool held, bool fieldEmpty, bool currentValid, const std::optional<Date>& armedUntil, Date now);

// Control-C: a second press within a second asks to end the session.
inline bool ctrlCEnds(const std::optional<Date>& last, Date now) {
    return last && now - *last < std::chrono::seconds(1) && now >= *last;
}

}  // namespace vorn::HailWindows
