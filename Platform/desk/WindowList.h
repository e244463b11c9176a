#pragma once
// The window server's window list (CGWindowListCopyWindowInfo): one dictionary per window, front to
// back, with the window number, layer, bounds, alpha, owner and title, filtered by the options.
#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/desk/CFValue.h"

namespace vorn {

struct WindowListEntry;

using CGWindowID = uint32_t;
inline constexpr CGWindowID kCGNullWindowID = 0;

using CGWindowListOption = uint32_t;
inline constexpr CGWindowListOption kCGWindowListOptionAll = 0;
inline constexpr CGWindowListOption kCGWindowListOptionOnScreenOnly = 1;
inline constexpr CGWindowListOption kCGWindowListOptionOnScreenAboveWindow = 2;
inline constexpr CGWindowListOption kCGWindowListOptionOnScreenBelowWindow = 4;
inline constexpr CGWindowListOption kCGWindowListOptionIncludingWindow = 8;
inline constexpr CGWindowListOption kCGWindowListExcludeDesktopElements = 16;

inline constexpr const char* kCGWindowNumber = "kCGWindowNumber";
inline constexpr const char* kCGWindowLayer = "kCGWindowLayer";
inline constexpr const char* kCGWindowBounds = "kCGWindowBounds";
inline constexpr const char* kCGWindowAlpha = "kCGWindowAlpha";
inline constexpr const char* kCGWindowOwnerPID = "kCGWindowOwnerPID";
inline constexpr const char* kCGWindowOwnerName = "kCGWindowOwnerName";
inline constexpr const char* kCGWindowName = "kCGWindowName";
inline constexpr const char* kCGWindowIsOnscreen = "kCGWindowIsOnscreen";
inline constexpr const char* kCGWindowSharingState = "kCGWindowSharingState";
inline constexpr const char* kCGWindowStoreType = "kCGWindowStoreType";
inline constexpr const char* kCGWindowMemoryUsage = "kCGWindowMemoryUsage";

// Absent when the window server cannot give the list (the desk can be told to refuse it).
std::optional<CFArray> CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow);

// Every window of the list (what kCGWindowListOptionAll describes), front to back, as the window
// server's own entries rather than dictionaries, written over `into`, whose storage serves again on
// the next read; false, and `into` left alone, when the window server cannot give the list.
bool readWindowList(std::vector<WindowListEntry>& into);

// The bounds dictionary ("X", "Y", "Width", "Height") read as a rectangle; absent when it is not a
// dictionary or lacks a key (CGRectMakeWithDictionaryRepresentation).
std::optional<CGRect> CGRectMakeWithDictionaryRepresentation(const CFValue& value);

}  // namespace vorn
