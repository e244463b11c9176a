/*
 * Stores a subtype and a data1 value in two numbered integer fields of an event and reads them
 * back from those same fields, so writer and readers share the field constants.
 */
#include "Platform/desk/SystemDefinedEvent.h"

namespace vorn {

CGEventRef CGEventCreateSystemDefined(int subtype, int64_t data1, CGEventFlags flags) {
    auto e = CGEventCreate(kCGEventSystemDefined);
    e->flags = flags;
    CGEventSetIntegerValueField(e, kNSEventSubtypeField, subtype);
    CGEventSetIntegerValueField(e, kNSEventData1Field, data1);
    return e;
}

int64_t NSEventSubtype(const CGEventRef& event) { return CGEventGetIntegerValueField(event, kNSEventSubtypeField); }

int64_t NSEventData1(const CGEventRef& event) { return CGEventGetIntegerValueField(event, kNSEventData1Field); }

}  // namespace vorn
