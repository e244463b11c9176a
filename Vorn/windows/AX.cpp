/*
 * Reads single Accessibility attributes and hands them on as checked C++ values. The readers of
 * one attribute go through copy, which folds a null element and a failed call into an empty
 * result, and then compare the value's Core Foundation type before extracting anything. frame
 * builds on point and size.
 */
#include "Vorn/windows/AX.h"

#include "Vorn/windows/FrameConversion.h"

namespace vorn::AX {
namespace {

std::optional<CFValue> copy(const AXUIElementRef& element, const std::string& attribute) {
    if (!element) return std::nullopt;
    CFValue value;
    if (AXUIElementCopyAttributeValue(element, attribute, &value) != kAXErrorSuccess) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> string(const AXUIElementRef& element, const std::string& attribute) {
    auto value = copy(element, attribute);
    if (!value || CFGetTypeID(*value) != CFStringGetTypeID()) return std::nullopt;
    return *value->string();
}

std::optional<bool> boolean(const AXUIElementRef& element, const std::string& attribute) {
    auto value = copy(element, attribute);
    // Only a real CFBoolean passes: a number 0 or 1 has another type id and gives nothing rather
    // than false or true.
    if (!value || CFGetTypeID(*value) != CFBooleanGetTypeID()) return std::nullopt;
    return CFBooleanGetValue(*value);
}

std::optional<AXUIElementRef> element(const AXUIElementRef& of, const std::string& attribute) {
    auto value = copy(of, attribute);
    // A value of the element type may still hold a null reference; that counts as missing, so a
    // returned element is never null.
    if (!value || CFGetTypeID(*value) != AXUIElementGetTypeID() || !*value->element()) return std::nullopt;
    return *value->element();
}

std::vector<AXUIElementRef> elements(const AXUIElementRef& of, const std::string& attribute) {
    auto value = copy(of, attribute);
    if (!value) return {};
    return elementsIn(*value);
}

std::vector<AXUIElementRef> elementsIn(const CFValue& value) {
    std::vector<AXUIElementRef> out;
    if (CFGetTypeID(value) != CFArrayGetTypeID()) return out;
    for (const CFValue& member : *value.array())
        if (CFGetTypeID(member) == AXUIElementGetTypeID() && *member.element()) out.push_back(*member.element());
    return out;
}

std::optional<CGPoint> point(const AXUIElementRef& element, const std::string& attribute) {
    auto value = copy(element, attribute);
    CGPoint p;
    // Points and sizes share the AXValue type id, so that check alone would let a size through;
    // AXValueGetValue fails when the wrapped kind is not CGPoint.
    if (!value || CFGetTypeID(*value) != AXValueGetTypeID() || !AXValueGetValue(*value, AXValueType::CGPoint, &p))
        return std::nullopt;
    return p;
}

std::optional<CGSize> size(const AXUIElementRef& element, const std::string& attribute) {
    auto value = copy(element, attribute);
    CGSize s;
    if (!value || CFGetTypeID(*value) != AXValueGetTypeID() || !AXValueGetValue(*value, AXValueType::CGSize, &s))
        return std::nullopt;
    return s;
}

std::optional<Rect> frame(const AXUIElementRef& element) {
    auto position = point(element, "AXPosition");
    // Returning here skips the AXSize read, sparing a second message to an application that may
    // already have used up its time-out on the first.
    if (!position) return std::nullopt;
    auto extent = size(element, "AXSize");
    if (!extent) return std::nullopt;
    return FrameConversion::rect(*position, *extent);
}

}  // namespace vorn::AX
