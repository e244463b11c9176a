// Moving the focused tile one step up, down, left or right: it trades places with the nearest tile
// whose centre lies that way, within a cone of the direction. The tile never leaves its workspace.
#include <fmt/format.h>

#include <cmath>

#include "Vorn/base/Log.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/MoveFocusedTile.h"
#include "Vorn/windows/SwapTiles.h"

namespace vorn {
namespace {

// Picks a swap partner from the display's last arrangement and lays that display out again.
// moveFocusedTile measures from centre to centre, lets inDirection reject tiles outside the cone,
// keeps the nearest of the rest and hands the pair to swapTiles. With no focused window, no
// arrangement yet or no tile that way, nothing moves.
constexpr double kDeadZone = 8;
constexpr double kCone = 1.6;

// y grows downwards, so up is a negative dy. The cones overlap near the diagonals: a centre 300 to
// the right and 400 below passes for right (400 <= 480) and for down (300 <= 640).
bool inDirection(int direction, double dx, double dy) {
    switch (direction) {
    case 0: return dy < -kDeadZone && std::abs(dx) <= kCone * std::abs(dy);
    case 1: return dy > kDeadZone && std::abs(dx) <= kCone * std::abs(dy);
    case 2: return dx < -kDeadZone && std::abs(dy) <= kCone * std::abs(dx);
    case 3: return dx > kDeadZone && std::abs(dy) <= kCone * std::abs(dx);
    default: return false;
    }
}

}  // namespace

void moveFocusedTile(DeskCore& desk, int direction) {
    if (direction < 0 || direction > 3 || !desk.focused) return;
    const WindowID id = *desk.focused;
    DisplayState* d = desk.display(id);
    if (!d || !d->lastArrangement) return;
    const FrameMap& frames = d->lastArrangement->frames;
    auto mine = frames.find(id);
    if (mine == frames.end()) return;
    static const char* const words[] = {"up", "down", "left", "right"};
    static const char* const places[] = {"above", "below", "left of", "right of"};
    std::optional<WindowID> best;
    double bestDistance = 0;
    for (const auto& [other, frame] : frames) {
        if (other == id) continue;
        const double dx = frame.midX() - mine->second.midX(), dy = frame.midY() - mine->second.midY();
        if (!inDirection(direction, dx, dy)) continue;
        const double distance = dx * dx + dy * dy;
        // Squared distances order the same as real ones, and on a tie the tile met first stays.
        if (!best || distance < bestDistance) {
            best = other;
            bestDistance = distance;
        }
    }
    if (!best) {
        Log::info(fmt::format("⇢ nothing {} the focused tile", places[direction]));
        return;
    }
    swapTiles(d->currentSpace(), id, *best);
    Log::info(fmt::format("⇄ #{} ↔ #{} (nav {})", id, *best, words[direction]));
    desk.applyLayout(*d, true, true);
}

}  // namespace vorn
