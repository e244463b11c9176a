#pragma once
// The desktop picture of an X display: the root window's background, painted per display (each
// monitor's part filled with its own picture, cropped to cover it), and published as _XROOTPMAP_ID and
// ESETROOT_PMAP_ID, where compositors and transparent terminals read what the desktop shows. Any
// thread may call it.
#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Platform/graphics/Geometry.h"
#include "Platform/x11/X11Connection.h"

namespace vorn::x11 {

class X11DesktopPicture {
public:
    explicit X11DesktopPicture(X11Connection& x) : x_(x) {}

    // Shows the picture at `path` on display `id`; `frames` are the displays' frames (pixels) as they
    // are now, each keeping the picture it was given.
    Result<void, std::string> set(uint32_t id, const std::string& path, const std::map<uint32_t, CGRect>& frames);
    // The picture display `id` shows; empty: none was set.
    std::string of(uint32_t id) const;
    // Takes the pixmap and its properties off the root (the pixmap goes with this connection).
    void drop();

private:
    X11Connection& x_;
    mutable std::mutex mutex_;
    xcb_pixmap_t pixmap_ = 0;
    CGSize pixmapSize_{};
    std::map<uint32_t, std::string> pictures_;
};

}  // namespace vorn::x11
