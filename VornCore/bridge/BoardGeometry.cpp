/*
 * Computes positions and sizes for the bridge board by plain arithmetic. Frame::of comes first: it
 * derives the column edges and floors from the board size, and the other layout functions read
 * them from the Frame. Functions that take a y place their part below what the caller has already
 * laid out. Spacing numbers recur across functions, so a changed row height or threshold has to be
 * followed through the places that share it.
 */
#include "VornCore/bridge/BoardGeometry.h"

#include <algorithm>
#include <cmath>

namespace vorn::BoardGeometry {

Frame Frame::of(double width, double height) {
    Frame f;
    f.W = width;
    f.H = height;
    // The left column stays at 360 until the width passes 1000. A board of 1200 by 800 gives Lw
    // 432, P 284, colW 137, floor 732, X0 546 and C 636.
    f.Lw = std::max(0.36 * width, 360.0);
    f.P = f.Lw - 148;
    f.colW = (f.P - 10) / 2;
    f.floor = height - 68;
    f.footY = height - 28;
    f.Rx = f.Lw + 8;
    f.X0 = f.Rx + 106;
    f.C = width - f.X0 - 18;
    return f;
}

Pads pads(const Frame& f, size_t agents, bool recoverable) {
    Pads p;
    p.needed = static_cast<int>((agents + 1) / 2);
    // On a compact board linkControl puts the recover pill beside the link pill, so one control
    // row is enough; a taller board gives it a second row of 34.
    p.reserve = f.compact() ? 34 : (recoverable ? 68 : 34);
    p.maxRows = static_cast<int>(std::trunc((f.floor - 102 - p.reserve - 104) / 34));
    // At least one row is shown, even with no agents or when the space makes maxRows negative.
    // With floor 732 and a reserve of 34, 492 / 34 leaves room for 14.
    p.shown = std::max(std::min(p.needed, p.maxRows), 1);
    return p;
}

// offset counts scrolled rows, not pads: index 5 with offset 1 is row 2, right column, at y 136. A
// row before the offset lands above 102, so callers pick the visible range.
Rect padRect(const Frame& f, size_t index, int offset) {
    const int r = static_cast<int>(index / 2);
    const double c = static_cast<double>(index % 2);
    return {30 + c * (f.colW + 10), 102 + 34.0 * (r - offset), f.colW, 26};
}

LinkControl linkControl(const Frame& f, bool linkOpen, bool recoverable) {
    if (!f.compact()) return {linkOpen ? "HIDE DERODADODE" : "LAUNCH DERODADODE", f.P, false};
    if (linkOpen) return recoverable ? LinkControl{"HIDE STREAM", f.colW, true} : LinkControl{"HIDE DERODADODE", f.P, false};
    return recoverable ? LinkControl{"DERODADODE", f.colW, true} : LinkControl{"LAUNCH DERODADODE", f.P, false};
}

std::string recoverPillText(bool beside, size_t lost, size_t recoverable) {
    if (beside) return "RECOVER \u00B7 " + std::to_string(lost >= 1 ? lost : recoverable);
    if (lost >= 1) return "RECOVER \u00B7 " + std::to_string(lost) + " LOST IN RESTART";
    return "RECOVER \u00B7 " + std::to_string(recoverable);
}

// The fractions of each table add up to 1, so the columns fill C; a new column must take its share
// from the others. The 6 points taken off each width are the gap to the next.
std::vector<Column> rosterColumns(const Frame& f) {
    static const std::vector<std::pair<const char*, double>> wide{
        {"AGENT", 0.18}, {"TITLE", 0.27}, {"STATUS", 0.17}, {"CTX", 0.10}, {"RAM", 0.15}, {"UP", 0.13}};
    static const std::vector<std::pair<const char*, double>> narrow{{"AGENT", 0.40}, {"STATUS", 0.36}, {"CTX", 0.24}};
    const auto& table = f.C >= 520 ? wide : narrow;
    std::vector<Column> out;
    double before = 0;
    for (const auto& [caption, fraction] : table) {
        out.push_back({caption, f.X0 + f.C * before, f.C * fraction - 6});
        before += fraction;
    }
    return out;
}

Roster roster(const Frame& f, size_t agents, bool recoverable) {
    Roster r;
    const double rows = static_cast<double>(std::max<size_t>(agents, 1));
    // The smaller of the space available and the height the agents need. Five agents need 262, and
    // (262 - 148) / 22 gives back 5 rows.
    r.bottom = std::min(f.floor - 124 - (recoverable ? 48 : 0), 22 * rows + 152);
    r.shown = std::max(static_cast<int>(std::trunc((r.bottom - 148) / 22)), 1);
    return r;
}

bool rosterBarSingle(const Frame& f) { return f.C < 280; }

std::string fleetCaption(const Frame& f, const std::string& gigabytes) {
    return std::string(f.C < 420 ? "FLEET " : "FLEET MEMORY ") + gigabytes + " GB";
}

RecoverRows recoverRows(const Frame& f, double y) {
    RecoverRows r;
    r.ry = y + 26;
    r.n = std::clamp(static_cast<int>(std::trunc((f.floor - r.ry - 12 - 119) / 22)), 1, 3);
    r.wide = f.C >= 420;
    r.a = (r.wide ? 0.3 : 0.44) * f.C;
    r.b = (r.wide ? 0.22 : 0.28) * f.C;
    // The last column takes the remainder, so the three always add up to C.
    r.c = f.C - r.a - r.b;
    return r;
}

std::string recoverBarText(const Frame& f, size_t recoverable, size_t lost) {
    if (lost == 0) {
        std::string t = "RECOVERABLE \u00B7 " + std::to_string(recoverable);
        if (f.C >= 420) t += " \u00B7 LOST WITHOUT /EXIT";
        return t;
    }
    std::string t = "LOST IN RESTART \u00B7 " + std::to_string(lost);
    // The test also guards the unsigned subtraction from wrapping. Five recoverable with two lost
    // reads "(+3 OLDER)".
    if (f.C >= 420 && recoverable > lost) t += " (+" + std::to_string(recoverable - lost) + " OLDER)";
    return t;
}

Banner banner(const Frame& f) {
    Banner b;
    b.label = f.C >= 420;
    b.answer = f.C >= 300;
    const double s = b.label ? 150 : 0;
    const double e = b.answer ? 80 : 0;
    b.textX = f.X0 + 16 + s;
    // Dropping the label below 420 frees 150 points, so the text box grows there: 158 wide at C
    // 420, 307 at 419.
    b.textW = std::max(40.0, f.C - 32 - s - e);
    return b;
}

Feed feed(const Frame& f, double y, double hailH) {
    Feed out;
    out.top = y + 34;
    // A hail field of 34 moves the bottom from footY - 40 to footY - 52, which can cost the feed a
    // line.
    out.bottom = hailH > 0 ? f.footY - 10 - hailH - 8 : f.floor;
    out.lines = std::max(static_cast<int>(std::trunc((out.bottom - out.top) / 17)), 0);
    out.stamps = f.C >= 380;
    return out;
}

double hailReserve(bool selectedHasHolder, bool linkOpen) { return selectedHasHolder && !linkOpen ? 34 : 0; }

// frame may be null when only the answer matters, and it is left untouched on false. The height is
// the tightest of three limits: a room of 232 with P 284 gives 170.4.
bool scannerFits(const Frame& f, double y, Rect* frame) {
    const double room = f.footY - 26 - y - 14;
    if (room < 80 || f.P < 160) return false;
    if (frame) *frame = {30, y + 10, f.P, std::min({room, 0.6 * f.P, 260.0})};
    return true;
}

}  // namespace vorn::BoardGeometry
