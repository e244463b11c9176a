#pragma once
// What a client window is to the window manager, from its EWMH window type, its transient-for and
// its _NET_WM_STATE: whether it is managed at all (docks and desktops are not), the Accessibility
// subrole it shows, whether it floats (never tiled), and its state flags.
#include <string>
#include <vector>

namespace vorn::x11 {

struct WindowKind {
    bool managed = true;
    std::string subrole = "AXStandardWindow";
    bool floats = false;
    bool dock = false;  // a dock or panel: not managed, but its struts narrow the visible frames

    // `types` are the atom names of _NET_WM_WINDOW_TYPE, most wanted first; the first one known counts.
    static WindowKind classify(const std::vector<std::string>& types, bool transient);
    // Every _NET_WM_WINDOW_TYPE atom name `classify` knows.
    static const std::vector<const char*>& knownTypes();
};

struct NetWmState {
    bool fullScreen = false;
    bool hidden = false;
    bool modal = false;
    bool above = false;
    bool demandsAttention = false;
    bool focused = false;  // it has the keys; the manager's to say, never read from a client

    // From the atom names of _NET_WM_STATE; unknown names (and FOCUSED) are ignored.
    static NetWmState fromNames(const std::vector<std::string>& names);
    // The names to write back, in a fixed order.
    std::vector<std::string> names() const;
};

// ICCCM WM_STATE values.
enum class IcccmState : uint32_t { withdrawn = 0, normal = 1, iconic = 3 };

}  // namespace vorn::x11
