#pragma once
// A region of a view that reports the pointer entering, leaving and moving inside it (hover).
#include <any>
#include <cstdint>

#include "Platform/graphics/Geometry.h"

namespace vorn {

class View;

// NSTrackingArea.Options bits.
namespace TrackingOption {
inline constexpr uint32_t mouseEnteredAndExited = 0x01;
inline constexpr uint32_t mouseMoved = 0x02;
inline constexpr uint32_t cursorUpdate = 0x04;
inline constexpr uint32_t activeWhenFirstResponder = 0x10;
inline constexpr uint32_t activeInKeyWindow = 0x20;
inline constexpr uint32_t activeInActiveApp = 0x40;
inline constexpr uint32_t activeAlways = 0x80;
inline constexpr uint32_t assumeInside = 0x100;
inline constexpr uint32_t inVisibleRect = 0x200;
inline constexpr uint32_t enabledDuringMouseDrag = 0x400;
}  // namespace TrackingOption

class TrackingArea {
public:
    // `rect` in the owner's coordinates (ignored with inVisibleRect: the owner's bounds are used).
    TrackingArea(CGRect rect, uint32_t options, View* owner, std::any userInfo = {})
        : rect_(rect), options_(options), owner_(owner), userInfo_(std::move(userInfo)) {}

    CGRect rect() const { return rect_; }
    uint32_t options() const { return options_; }
    View* owner() const { return owner_; }
    const std::any& userInfo() const { return userInfo_; }

private:
    CGRect rect_;
    uint32_t options_;
    View* owner_;
    std::any userInfo_;
};

}  // namespace vorn
