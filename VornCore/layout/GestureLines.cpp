/*
 * Builds event masks and one-line texts from gesture events. The masks and the names go by the
 * same event numbers, and every function works from its arguments alone. A line is put together
 * from a fixed head and optional parts, so which parts appear depends on the event's kind.
 */
#include "VornCore/layout/GestureLines.h"

#include <fmt/format.h>

#include <algorithm>

namespace vorn::GestureLines {

namespace {
constexpr int kMonitorKinds[] = {18, 19, 20, 29, 30, 31, 32, 33, 34};
}

std::string kindName(int type) {
    switch (type) {
        case 18: return "rotate";
        case 19: return "beginGesture";
        case 20: return "endGesture";
        case 29: return "gesture";
        case 30: return "magnify";
        case 31: return "swipe";
        case 32: return "smartMagnify";
        case 33: return "quickLook";
        case 34: return "pressure";
        default: return "type" + std::to_string(type);
    }
}

std::uint64_t monitorMask() {
    std::uint64_t mask = 0;
    // The one is widened to 64 bits before the shift, because kinds 32 to 34 lie past the end of a
    // 32-bit integer.
    for (int kind : kMonitorKinds) mask |= std::uint64_t(1) << kind;
    return mask;
}

std::uint64_t tapMask() { return monitorMask() | (std::uint64_t(1) << 38); }

int down(const Gesture& g) {
    // Only the low three bits count as touching: phases 1, 2 and 8 give two fingers down.
    return int(std::count_if(g.touchPhases.begin(), g.touchPhases.end(), [](int phase) { return (phase & 7) != 0; }));
}

bool countsFingers(int type) { return type == 29 || type == 19 || type == 31; }

std::string line(const std::string& source, const Gesture& g) {
    std::string detail;
    if (g.type == 31 || g.type == 29 || g.type == 19 || g.type == 20)
        detail = fmt::format(" dx={:.2f} dy={:.2f} phase={}", g.dx, g.dy, g.phase);
    // Kind 20 shows its movement but no touch count, since countsFingers leaves it out.
    if (countsFingers(g.type)) detail += " touches=" + std::to_string(g.touchPhases.size());
    return source + " " + kindName(g.type) + detail + " window=" + std::to_string(g.window);
}

std::string fingersLine(int before, int now, const std::vector<int>& touchPhases) {
    std::vector<std::string> phases;
    for (int phase : touchPhases) phases.push_back(std::to_string(phase));
    // Text order puts 16 before 2.
    std::sort(phases.begin(), phases.end());
    std::string joined;
    for (const auto& p : phases) joined += (joined.empty() ? "" : ",") + p;
    return fmt::format("fingers {}→{} phases={}", before, now, joined);
}

std::optional<std::string> rawLine(int rawType, const std::vector<Field>& fields) {
    std::vector<std::string> entries;
    bool unusual = false;
    for (const Field& f : fields) {
        if (f.number < 100 || f.number > 140) continue;
        std::string entry;
        // The integer value wins when both are set; the real one is shown only if the integer is
        // zero.
        if (f.integer != 0) entry = fmt::format("{}={}", f.number, f.integer);
        else if (f.real != 0) entry = fmt::format("{}={:.3f}", f.number, f.real);
        else continue;
        // Fields 101 and 107 are still listed, but cannot bring about a line by themselves.
        if (f.number != 101 && f.number != 107) unusual = true;
        entries.push_back(std::move(entry));
    }
    if (!unusual) return std::nullopt;
    std::string text = "raw type=" + std::to_string(rawType);
    for (const auto& e : entries) text += " " + e;
    return text;
}

std::string summary(const std::map<std::string, int>& seen) {
    if (seen.empty()) return "probe done — nothing arrived";
    std::string text = "probe done —";
    for (const auto& [key, count] : seen) text += fmt::format(" {}={}", key, count);
    return text;
}

}  // namespace vorn::GestureLines
