#pragma once
// Where the parts of the document viewer's 28-point title strip go for a width and its texts: the two
// caps, the pills from the right (COPY, size, kind; an empty one takes no room), the fitted name, the
// folder path only while 60 points of bar remain beside it, and the bar only when 16 points are left.
#include <functional>
#include <utility>

#include "VornCore/geometry/Rect.h"

namespace vorn::ChromeStripLayout {

struct Input {
    double width = 0;
    double copyPill = 0, sizePill = 0, kindPill = 0;  // measured pill widths, 0 for an empty label
    bool hasName = false;
    // The fitted name's (width, height) for the room given.
    std::function<std::pair<double, double>(double room)> fitName;
    double emptyNameHeight = 0;
    bool hasPath = false;
    double pathWidth = 0, pathHeight = 0;  // the path's info text measured
};

struct Frames {
    Rect leftCap, endCap, copy, size, kind, name, path, bar;
    double nameRoom = 0;  // the room the name was fitted to (before the 2-point margin)
};

Frames place(const Input& input);
// The area around the COPY pill that counts as a click on it.
Rect copyHitArea(const Rect& copyPill);

}  // namespace vorn::ChromeStripLayout
