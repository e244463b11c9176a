#pragma once
// The displays of an X screen from its RandR monitors: the primary first, then left to right and top
// to bottom (the server lists them in its own order), and each one's visible frame: the monitor less
// the struts that docks and bars reserve on its edges (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/CGGeometry.h"
#include "Platform/x11/Edid.h"

namespace vorn::x11 {

struct Monitor {
    uint32_t id = 0;  // the RandR output, else a number made from the monitor's name atom
    std::string name;
    CGRect frame;     // root coordinates = desk coordinates
    bool primary = false;
    std::optional<Edid> edid;           // what the monitor says of itself; none: no or a bad EDID
    std::string uuid;                   // the EDID's UUID, made once when the EDID is read
    std::optional<double> refreshRate;  // from its CRTC's mode; none: not known
};

struct Strut {
    double left = 0, right = 0, top = 0, bottom = 0;
    // Where along its edge each side reserves (start, end inclusive); the whole edge when absent.
    double leftStart = 0, leftEnd = 0, rightStart = 0, rightEnd = 0;
    double topStart = 0, topEnd = 0, bottomStart = 0, bottomEnd = 0;
    bool partial = false;

    // From the 12 words of _NET_WM_STRUT_PARTIAL or the 4 of _NET_WM_STRUT; anything shorter is none.
    static Strut fromWords(const uint32_t* words, size_t count);
};

std::vector<Monitor> sortMonitors(std::vector<Monitor> monitors);

// `screen` is the root window's size: struts are measured from the screen's edges.
CGRect visibleFrame(const Monitor& monitor, const std::vector<Strut>& struts, CGSize screen);

}  // namespace vorn::x11
