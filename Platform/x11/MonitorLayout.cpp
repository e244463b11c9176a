/*
 * Reads strut words, puts monitors in display order and works out the part of each that bars leave
 * free. Struts are distances from the edges of the whole screen, not of a monitor, so visibleFrame
 * turns each into a coordinate and moves a side of the monitor's frame inwards only where the band
 * reaches it. Nothing here keeps state or talks to the server.
 */
#include "Platform/x11/MonitorLayout.h"

#include <algorithm>

namespace vorn::x11 {

Strut Strut::fromWords(const uint32_t* words, size_t count) {
    Strut s;
    if (!words || count < 4) return s;
    s.left = words[0];
    s.right = words[1];
    s.top = words[2];
    s.bottom = words[3];
    // With 4 to 11 words only the four distances are read, and meets() then takes each side as
    // reserving its whole edge.
    if (count >= 12) {
        s.partial = true;
        s.leftStart = words[4];
        s.leftEnd = words[5];
        s.rightStart = words[6];
        s.rightEnd = words[7];
        s.topStart = words[8];
        s.topEnd = words[9];
        s.bottomStart = words[10];
        s.bottomEnd = words[11];
    }
    return s;
}

std::vector<Monitor> sortMonitors(std::vector<Monitor> monitors) {
    // Stable, so monitors with the same origin and primary flag, such as mirrored ones, keep the
    // order they came in.
    std::stable_sort(monitors.begin(), monitors.end(), [](const Monitor& a, const Monitor& b) {
        if (a.primary != b.primary) return a.primary;
        if (a.frame.minX() != b.frame.minX()) return a.frame.minX() < b.frame.minX();
        return a.frame.minY() < b.frame.minY();
    });
    return monitors;
}

namespace {

// Whether a reserved span [start, end] along an edge meets the monitor's extent [lo, hi).
bool meets(const Strut& s, double start, double end, double lo, double hi) {
    if (!s.partial) return true;
    // The end is inclusive and hi is not: a span of 0 to 1919 meets a monitor covering 0 to 1920,
    // but not its neighbour starting at 1920.
    return start < hi && end >= lo;
}

}  // namespace

CGRect visibleFrame(const Monitor& monitor, const std::vector<Strut>& struts, CGSize screen) {
    const CGRect& m = monitor.frame;
    double x0 = m.minX(), y0 = m.minY(), x1 = m.maxX(), y1 = m.maxY();
    for (const Strut& s : struts) {
        // A strut counts on a monitor only where its reserved band reaches into the monitor.
        if (s.top > m.minY() && meets(s, s.topStart, s.topEnd, m.minX(), m.maxX())) y0 = std::max(y0, s.top);
        // On a screen 1080 high a bottom strut of 40 gives y1 = 1040. The test for > 0 keeps an
        // absent strut from clipping a monitor that extends past the given screen size.
        if (s.bottom > 0 && screen.height - s.bottom < m.maxY() && meets(s, s.bottomStart, s.bottomEnd, m.minX(), m.maxX()))
            y1 = std::min(y1, screen.height - s.bottom);
        if (s.left > m.minX() && meets(s, s.leftStart, s.leftEnd, m.minY(), m.maxY())) x0 = std::max(x0, s.left);
        if (s.right > 0 && screen.width - s.right < m.maxX() && meets(s, s.rightStart, s.rightEnd, m.minY(), m.maxY()))
            x1 = std::min(x1, screen.width - s.right);
    }
    if (x1 <= x0 || y1 <= y0) return m;  // a strut that would leave nothing is ignored
    return CGRect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace vorn::x11
