#pragma once
// A title as the ICCCM's WM_NAME holds it, for programs that read only that (xprop, older pagers,
// xdotool): Latin-1 STRING when every character is Latin-1, else COMPOUND_TEXT holding the UTF-8
// text in one ISO 2022 UTF-8 segment (ESC % G … ESC % @), which Xlib decodes. _NET_WM_NAME keeps the
// UTF-8 text beside it for everyone else.
#include <string>
#include <string_view>

namespace vorn::x11 {

struct IcccmText {
    bool latin1 = true;  // STRING; else COMPOUND_TEXT
    std::string bytes;

    static IcccmText fromUtf8(std::string_view utf8);
};

}  // namespace vorn::x11
