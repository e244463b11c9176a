#pragma once
// Typed readers of Accessibility attributes: each makes one attribute read and turns the raw value
// into a plain value, or into nothing when the call fails, the value is missing or of another type.
// Callable from any thread; none of them logs.
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/AXUIElement.h"
#include "VornCore/layout/Geometry.h"

namespace vorn::AX {

// Every Accessibility message the desk sends to another application gives up after this long: an
// application that hangs must not hold the desk.
inline constexpr float kMessagingTimeout = 0.25f;

std::optional<std::string> string(const AXUIElementRef& element, const std::string& attribute);
std::optional<bool> boolean(const AXUIElementRef& element, const std::string& attribute);
std::optional<AXUIElementRef> element(const AXUIElementRef& element, const std::string& attribute);
// The members of an array that are elements, in order; empty for anything that is not an array.
std::vector<AXUIElementRef> elements(const AXUIElementRef& element, const std::string& attribute);
// Only from a value of the point (size) type: a size is not a point.
std::optional<CGPoint> point(const AXUIElementRef& element, const std::string& attribute);
std::optional<CGSize> size(const AXUIElementRef& element, const std::string& attribute);
// "AXPosition" and then "AXSize" as one frame in desk coordinates; none when either fails.
std::optional<Rect> frame(const AXUIElementRef& element);

// The elements of a value as `elements` reads them: the members of an array that are elements.
std::vector<AXUIElementRef> elementsIn(const CFValue& value);

}  // namespace vorn::AX
