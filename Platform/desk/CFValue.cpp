/*
 * Reads, builds and compares the variant behind CFValue. The type tag comes from the alternative
 * held, and readers of a mistyped value get null, an absent result, false or Illegal instead of an
 * exception. Comparison relies on that tag: once two values share one, the matching readers can be
 * dereferenced.
 */
#include "Platform/desk/CFValue.h"

#include "Platform/desk/AXUIElement.h"

namespace vorn {

CFTypeID CFValue::typeID() const {
    // The numbers follow the order of the alternatives in v_, so the two must be changed together.
    switch (v_.index()) {
        case 0: return CFTypeID::Null;
        case 1: return CFTypeID::Boolean;
        case 2:
        case 3: return CFTypeID::Number;
        case 4: return CFTypeID::String;
        // An empty element reference reports Null, although isNull() is false for it.
        case 5: return std::get<AXUIElementRef>(v_) ? CFTypeID::AXUIElement : CFTypeID::Null;
        case 6: return CFTypeID::AXValue;
        case 7: return CFTypeID::Array;
        default: return CFTypeID::Dictionary;
    }
}

const CFArray* CFValue::array() const {
    // The pointer is borrowed: it lasts only while this value or a copy of it holds the array.
    auto p = std::get_if<std::shared_ptr<const CFArray>>(&v_);
    return p ? p->get() : nullptr;
}

const CFDictionary* CFValue::dictionary() const {
    auto p = std::get_if<std::shared_ptr<const CFDictionary>>(&v_);
    return p ? p->get() : nullptr;
}

std::optional<double> CFValue::number() const {
    if (auto i = std::get_if<int64_t>(&v_)) return double(*i);
    if (auto d = std::get_if<double>(&v_)) return *d;
    return std::nullopt;
}

std::optional<int64_t> CFValue::integer() const {
    if (auto i = std::get_if<int64_t>(&v_)) return *i;
    // The fraction is dropped towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (auto d = std::get_if<double>(&v_)) return int64_t(*d);
    return std::nullopt;
}

bool CFBooleanGetValue(const CFValue& value) {
    auto b = value.boolean();
    // A value that is not a boolean reads as false, so the caller cannot tell it from a real
    // false.
    return b && *b;
}

CFValue AXValueCreate(AXValueType type, const void* value) {
    AXValue a;
    a.type = type;
    // The type decides how the untyped pointer is read, so it must match what value points at. An
    // unlisted type gives a null value without reading the pointer.
    switch (type) {
        case AXValueType::CGPoint: a.rect.origin = *static_cast<const CGPoint*>(value); break;
        case AXValueType::CGSize: a.rect.size = *static_cast<const CGSize*>(value); break;
        case AXValueType::CGRect: a.rect = *static_cast<const CGRect*>(value); break;
        default: return CFValue();
    }
    return CFValue(a);
}

AXValueType AXValueGetType(const CFValue& value) {
    auto a = value.axValue();
    return a ? a->type : AXValueType::Illegal;
}

bool AXValueGetValue(const CFValue& value, AXValueType type, void* out) {
    auto a = value.axValue();
    // On a mismatch out is left untouched, so callers must check the result before using it.
    if (!a || a->type != type || !out) return false;
    switch (type) {
        case AXValueType::CGPoint: *static_cast<CGPoint*>(out) = a->rect.origin; return true;
        case AXValueType::CGSize: *static_cast<CGSize*>(out) = a->rect.size; return true;
        case AXValueType::CGRect: *static_cast<CGRect*>(out) = a->rect; return true;
        default: return false;
    }
}

bool CFEqual(const CFValue& a, const CFValue& b) {
    if (a.typeID() != b.typeID()) return false;
    switch (a.typeID()) {
        case CFTypeID::Null: return true;
        case CFTypeID::Boolean: return *a.boolean() == *b.boolean();
        // Both sides are compared as doubles, so the integer 2 equals 2.0.
        case CFTypeID::Number: return a.number() == b.number();
        case CFTypeID::String: return *a.string() == *b.string();
        // Neither reference is empty here, because an empty one has type Null and was settled
        // above.
        case CFTypeID::AXUIElement: return sameElement(*a.element(), *b.element());
        case CFTypeID::AXValue: return a.axValue()->type == b.axValue()->type && a.axValue()->rect == b.axValue()->rect;
        case CFTypeID::Array: {
            auto& x = *a.array();
            auto& y = *b.array();
            if (x.size() != y.size()) return false;
            for (size_t i = 0; i < x.size(); ++i)
                if (!CFEqual(x[i], y[i])) return false;
            return true;
        }
        case CFTypeID::Dictionary: {
            auto& x = *a.dictionary();
            auto& y = *b.dictionary();
            if (x.size() != y.size()) return false;
            // With equal sizes and unique keys, finding each key of x in y is enough; y cannot
            // hold an extra one.
            for (auto& [k, v] : x) {
                auto it = y.find(k);
                if (it == y.end() || !CFEqual(v, it->second)) return false;
            }
            return true;
        }
    }
    return false;
}

}  // namespace vorn
