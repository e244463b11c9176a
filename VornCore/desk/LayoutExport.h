#pragma once
// The layout export ("layout.json") that tells outside readers where every tile and resize bar is:
// built from what the window manager arranged, written compactly with sorted keys, "/" escaped, and
// every coordinate a whole number truncated toward zero.
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

struct LayoutExport {
    struct Frame {
        uint32_t id = 0;
        std::string app;  // "" when the window is no longer managed
        double x = 0, y = 0, w = 0, h = 0;
        bool centre = false;
    };
    struct Bar {
        int64_t tag = 0;
        bool horizontal = false;
        double x = 0, y = 0, w = 0, h = 0;
    };
    // One display that has an arrangement.
    struct Display {
        std::string key;
        std::string name;
        std::string layout;  // "dwindle" or "masterCenter"
        double x = 0, y = 0, w = 0, h = 0;  // the arrangement's area
        std::vector<Frame> frames;
        std::vector<Bar> bars;
    };

    std::vector<Display> displays;  // in the manager's display order
    std::string layout;             // the main display's current kind; "" without a main display

    std::string text() const;
};

// A coordinate as written: truncated toward zero; 0 for a value that is not finite, the nearest end
// of the range for one beyond a 64-bit integer.
int64_t exportCoordinate(double v);

}  // namespace vorn
