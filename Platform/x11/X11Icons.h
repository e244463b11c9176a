#pragma once
// Applications' own icons on an X display: the pictures a client gives its windows (_NET_WM_ICON), the
// one that fits drawn at the size asked; else the icon its application's desktop entry names, from the
// desktop's icon theme. A client with neither has none (the workspace shows its plate).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Image.h"
#include "Platform/x11/DesktopIcons.h"
#include "Platform/x11/X11Connection.h"

namespace vorn::x11 {

class X11Icons {
public:
    X11Icons(X11Connection& x, DesktopIcons::Places places) : x_(x), desktop_(std::move(places)) {}

    // The icon of the application showing `windows`, `pixels` a side.
    std::optional<Image> icon(const std::vector<uint32_t>& windows, int pixels) const;
    // The icon theme the desktop's settings name (empty: none).
    void setTheme(const std::string& theme) { desktop_.setTheme(theme); }

private:
    X11Connection& x_;
    DesktopIcons desktop_;
};

}  // namespace vorn::x11
