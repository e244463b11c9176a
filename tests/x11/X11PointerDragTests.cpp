// Where a client's own title-bar drag puts its window as the pointer moves: the edge dragged follows
// the pointer, the opposite one stays, and the size is fitted to the client's hints from the edge
// that does not move.
#include "Platform/x11/X11PointerDrag.h"

#include <gtest/gtest.h>

namespace vorn::x11 {
namespace {

TEST(X11PointerDragFrames, EachDirectionMovesItsEdgesAndKeepsTheOthers) {
    SizeHints cells;  // at least 100 × 80, in steps of 10 over no base
    cells.min = CGSize{100, 80};
    cells.increment = CGSize{10, 10};
    struct Case {
        const char* what;
        uint32_t direction;
        SizeHints hints;
        CGPoint pointer;  // from (500, 400)
        CGRect frame;     // from (200, 150, 400, 300)
    };
    const Case cases[] = {
        {"move", 8, {}, {530, 380}, {230, 130, 400, 300}},
        {"move, hints do not matter", 8, cells, {503, 397}, {203, 147, 400, 300}},
        {"right edge", 3, {}, {560, 450}, {200, 150, 460, 300}},
        {"bottom edge", 5, {}, {560, 450}, {200, 150, 400, 350}},
        {"left edge: the right one stays", 7, {}, {450, 400}, {150, 150, 450, 300}},
        {"top edge: the bottom one stays", 1, {}, {500, 340}, {200, 90, 400, 360}},
        {"top-left corner", 0, {}, {520, 430}, {220, 180, 380, 270}},
        {"bottom-right corner", 4, {}, {540, 420}, {200, 150, 440, 320}},
        // The hints snap the size down to the grid, measured from the edge that stays.
        {"left edge in cells", 7, cells, {453, 400}, {160, 150, 440, 300}},
        {"top edge in cells", 1, cells, {500, 333}, {200, 90, 400, 360}},
        // Past the opposite edge a window keeps its least size there, never turned inside out.
        {"left edge past the right", 7, cells, {1200, 400}, {500, 150, 100, 300}},
        {"top edge past the bottom", 1, cells, {500, 1000}, {200, 370, 400, 80}},
        {"right edge past the left", 3, {}, {-300, 400}, {200, 150, 1, 300}},
    };
    for (const Case& c : cases) {
        X11PointerDrag::Drag drag;
        drag.direction = c.direction;
        drag.from = CGPoint{500, 400};
        drag.frame = CGRect(200, 150, 400, 300);
        drag.hints = c.hints;
        EXPECT_EQ(X11PointerDrag::frameAt(drag, c.pointer), c.frame) << c.what;
    }
}

}  // namespace
}  // namespace vorn::x11
