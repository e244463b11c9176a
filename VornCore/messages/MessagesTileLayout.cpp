/*
 * Computes the tile's frames in one pass from the card's size and the switches. The left column is
 * stacked from the top down, the right one from the reply field up, so a strip that is shown lifts
 * those above it and shortens the thread.
 */
#include "VornCore/messages/MessagesTileLayout.h"

#include <algorithm>
#include <cmath>

namespace vorn {

MessagesTileLayout MessagesTileLayout::compute(const Input& in) {
    MessagesTileLayout o;
    const double W = in.width, H = in.height;
    const double L = std::min(0.34 * W, 320.0);
    o.listWidth = L;
    o.header = {14, 4, W / 2, 24};
    o.info = {W / 2, 8, W / 2 - 14, 20};
    o.switcher = {10, 36, L - 4, 24};
    const double s = in.switcher ? 30 : 0;
    o.search = {10, 36 + s, L - 4, 24};
    const double f = in.search ? 30 : 0;
    o.list = {8, 36 + s + f, L, H - 36 - 8 - s - f};
    const double X = L + 16, R = W - X - 8;
    const double h = std::max(std::ceil(in.replyWanted), 32.0);
    o.replyHeight = h;
    o.reply = {X, H - 12 - h, R - 40, h};
    o.emoji = {X + R - 34, H - 44, 32, 32};
    const double b = in.staged ? 34 : 0;
    o.staged = {X, o.reply.y - b, R, b};
    const double q = in.quoting ? 26 : 0;
    o.replyBar = {X, o.staged.y - q, R - 40, q};
    const double t = in.typing ? 18 : 0;
    o.typing = {X + 16, o.replyBar.y - t, R - 32, t};
    o.counter = {X + R - 130, o.reply.y - 15, 124, 14};
    // The 20 is the 12 under the reply field plus a gap of 8: with H 600, h 32 and no strips, the
    // thread ends at 548 and the field starts at 556.
    o.thread = {X, 36, R, H - 36 - 20 - h - b - q - t};
    o.empty = {X, (H - 36) / 2 + 36 - 40, R, 60};
    o.privacy = {0, H / 2 - 12, W, 24};
    o.lightbox = {4, 32, W - 8, H - 36};
    return o;
}

}  // namespace vorn
