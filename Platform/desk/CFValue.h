#pragma once
// The values that cross the simulated Accessibility interface and window list: the stand-in for
// CFTypeRef. A value is null, a boolean, a number, a string, an Accessibility element, an
// Accessibility value (point, size or rectangle), an array or a dictionary. Readers check the type
// first, exactly as code on the Mac checks CFGetTypeID, so a mistyped value is seen as such.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/desk/CGGeometry.h"

namespace vorn {

struct AXUIElement;
using AXUIElementRef = std::shared_ptr<AXUIElement>;

enum class AXValueType : int { Illegal = 0, CGPoint = 1, CGSize = 2, CGRect = 3 };

struct AXValue {
    AXValueType type = AXValueType::Illegal;
    CGRect rect;  // a point uses origin, a size uses size
};

class CFValue;
using CFArray = std::vector<CFValue>;
using CFDictionary = std::map<std::string, CFValue>;

enum class CFTypeID : int { Null = 0, Boolean, Number, String, Array, Dictionary, AXUIElement, AXValue };

class CFValue {
public:
    CFValue() = default;
    CFValue(bool b) : v_(b) {}
    CFValue(int v) : v_(int64_t(v)) {}
    CFValue(int64_t v) : v_(v) {}
    CFValue(uint32_t v) : v_(int64_t(v)) {}
    CFValue(double v) : v_(v) {}
    CFValue(const char* s) : v_(std::string(s)) {}
    CFValue(std::string s) : v_(std::move(s)) {}
    CFValue(AXUIElementRef e) : v_(std::move(e)) {}
    CFValue(AXValue a) : v_(a) {}
    CFValue(CFArray a) : v_(std::make_shared<const CFArray>(std::move(a))) {}
    CFValue(CFDictionary d) : v_(std::make_shared<const CFDictionary>(std::move(d))) {}

    CFTypeID typeID() const;
    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }

    const bool* boolean() const { return std::get_if<bool>(&v_); }
    const std::string* string() const { return std::get_if<std::string>(&v_); }
    const AXUIElementRef* element() const { return std::get_if<AXUIElementRef>(&v_); }
    const AXValue* axValue() const { return std::get_if<AXValue>(&v_); }
    const CFArray* array() const;
    const CFDictionary* dictionary() const;
    // A number read as a double (integers too); absent for any other type.
    std::optional<double> number() const;
    // A number read as an integer; a double is truncated. Absent for any other type.
    std::optional<int64_t> integer() const;

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, AXUIElementRef, AXValue,
                 std::shared_ptr<const CFArray>, std::shared_ptr<const CFDictionary>>
        v_;
};

inline CFTypeID CFGetTypeID(const CFValue& value) { return value.typeID(); }
inline CFTypeID CFStringGetTypeID() { return CFTypeID::String; }
inline CFTypeID CFBooleanGetTypeID() { return CFTypeID::Boolean; }
inline CFTypeID CFNumberGetTypeID() { return CFTypeID::Number; }
inline CFTypeID CFArrayGetTypeID() { return CFTypeID::Array; }
inline CFTypeID CFDictionaryGetTypeID() { return CFTypeID::Dictionary; }
inline CFTypeID AXUIElementGetTypeID() { return CFTypeID::AXUIElement; }
inline CFTypeID AXValueGetTypeID() { return CFTypeID::AXValue; }

bool CFBooleanGetValue(const CFValue& value);

// AXValueCreate with a point, size or rectangle. `value` points at a CGPoint, CGSize or CGRect.
CFValue AXValueCreate(AXValueType type, const void* value);
inline CFValue AXValueCreate(CGPoint p) { return AXValueCreate(AXValueType::CGPoint, &p); }
inline CFValue AXValueCreate(CGSize s) { return AXValueCreate(AXValueType::CGSize, &s); }
inline CFValue AXValueCreate(CGRect r) { return AXValueCreate(AXValueType::CGRect, &r); }
AXValueType AXValueGetType(const CFValue& value);
// Writes the value into `out` when it is an Accessibility value of exactly `type`; false otherwise.
bool AXValueGetValue(const CFValue& value, AXValueType type, void* out);

// Elements compare by what they stand for (application, window, button...), not by object, like CFEqual.
bool CFEqual(const CFValue& a, const CFValue& b);

}  // namespace vorn
