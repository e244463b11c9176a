/*
 * Turns the mode read off the screen and a wanted mode into a timed key plan, then words the
 * result. The plan comes first; its press times and check time are for the caller to carry out,
 * and the mode read at that check goes into the flash and the log line. When no mode could be
 * read, the caller has a separate log text built from the screen. No state is kept between these
 * steps.
 */
#include "VornCore/agenttile/ModePlan.h"

#include "VornCore/agents/SessionControls.h"

namespace vorn::ModePlan {

Plan plan(const std::optional<std::string>& read, const std::string& target) {
    Plan p;
    // A missing reading and a pair without a press count end alike: kind keeps its default,
    // unreadable, and no press times are set.
    auto n = read ? SessionControls::presses(*read, target) : std::nullopt;
    if (!n) {
        p.flash = "MODE \u00B7 CAN'T READ THE CURRENT MODE";
        return p;
    }
    if (*n < 1) {
        p.kind = Plan::Kind::already;
        p.flash = "MODE \u00B7 ALREADY " + SessionControls::label(target);
        return p;
    }
    p.kind = Plan::Kind::press;
    p.presses = *n;
    p.flash = "MODE \u2192 " + SessionControls::label(target) + "\u2026";
    for (int k = 0; k < *n; ++k) p.pressAt.push_back(0.25 * k);
    // Presses go 0.25 seconds apart, starting at 0. Three presses go at 0, 0.25 and 0.5, and the
    // check follows at 0.75 + 0.8 = 1.55.
    p.checkAt = 0.25 * *n + 0.8;
    return p;
}

std::string checkFlash(const std::optional<std::string>& now, const std::string& target) {
    if (!now) return "MODE \u00B7 NOW UNKNOWN";
    if (*now == target) return "MODE \u00B7 " + SessionControls::label(target);
    return "MODE \u00B7 NOW " + SessionControls::label(*now);
}

std::string checkLog(const std::string& first, const std::string& target, int presses,
                     const std::optional<std::string>& now) {
    return "link: mode " + first + " \u2192 " + target + " in " + std::to_string(presses) +
           " press(es), screen reads " + now.value_or("nothing");
}

std::string unreadableLog(const std::string& target, const std::optional<std::string>& screen) {
    std::string tail = "(no screen)";
    if (screen) {
        std::vector<std::string> lines;
        size_t start = 0;
        const std::string& s = *screen;
        // An empty screen passes once, yields no line and leaves an empty tail, unlike a missing
        // screen, which logs "(no screen)".
        while (start <= s.size()) {
            size_t end = s.find('\n', start);
            if (end == std::string::npos) end = s.size();
            std::string line = s.substr(start, end - start);
            if (line.find_first_not_of(" \t\r") != std::string::npos) lines.push_back(line);
            start = end + 1;
        }
        if (lines.size() > 4) lines.erase(lines.begin(), lines.end() - 4);
        tail.clear();
        for (const auto& l : lines) tail += (tail.empty() ? "" : " \u23CE ") + l;
    }
    return "link: mode \u2192 " + target + " \u2014 no mode footer on screen; last lines: " + tail;
}

}  // namespace vorn::ModePlan
