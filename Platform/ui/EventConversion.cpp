/*
 * Translates a Core Graphics event into the kit's own Event. Fields common to the types are copied
 * first, then the scroll, gesture and key branches add what belongs to their type. Characters are
 * not read from the source event but looked up by key code in a fixed table. fromCGEvent is the
 * entry for unfiltered events: it turns away null and unsupported ones before eventFrom
 * dereferences them.
 */
#include "Platform/ui/EventConversion.h"

#include "Platform/desk/AppKitEvents.h"

#include <map>

#include "Platform/desk/NSEventModifierFlags.h"

namespace vorn::EventConversion {

namespace {

// Characters of the printable keys of the US layout: (unshifted, shifted) by virtual key code.
const std::map<uint16_t, std::pair<const char*, const char*>>& usLayout() {
    static const std::map<uint16_t, std::pair<const char*, const char*>> keys = {
        {0, {"a", "A"}},   {1, {"s", "S"}},   {2, {"d", "D"}},   {3, {"f", "F"}},   {4, {"h", "H"}},
        {5, {"g", "G"}},   {6, {"z", "Z"}},   {7, {"x", "X"}},   {8, {"c", "C"}},   {9, {"v", "V"}},
        {11, {"b", "B"}},  {12, {"q", "Q"}},  {13, {"w", "W"}},  {14, {"e", "E"}},  {15, {"r", "R"}},
        {16, {"y", "Y"}},  {17, {"t", "T"}},  {18, {"1", "!"}},  {19, {"2", "@"}},  {20, {"3", "#"}},
        {21, {"4", "$"}},  {22, {"6", "^"}},  {23, {"5", "%"}},  {24, {"=", "+"}},  {25, {"9", "("}},
        {26, {"7", "&"}},  {27, {"-", "_"}},  {28, {"8", "*"}},  {29, {"0", ")"}},  {30, {"]", "}"}},
        {31, {"o", "O"}},  {32, {"u", "U"}},  {33, {"[", "{"}},  {34, {"i", "I"}},  {35, {"p", "P"}},
        {37, {"l", "L"}},  {38, {"j", "J"}},  {39, {"'", "\""}}, {40, {"k", "K"}},  {41, {";", ":"}},
        {42, {"\\", "|"}}, {43, {",", "<"}},  {44, {"/", "?"}},  {45, {"n", "N"}},  {46, {"m", "M"}},
        {47, {".", ">"}},  {50, {"`", "~"}},  {49, {" ", " "}},  {36, {"\r", "\r"}}, {48, {"\t", "\t"}},
        {53, {"\x1b", "\x1b"}}, {51, {"\x7f", "\x7f"}},
    };
    return keys;
}

}  // namespace

Event eventFrom(const CGEventRef& event) {
    const CGEvent& cg = *event;
    auto field = [&event](CGEventField f) { return CGEventGetIntegerValueField(event, f); };
    Event e;
    // A plain cast works because EventType uses the system's raw numbers.
    e.type = static_cast<EventType>(cg.type);
    e.deskLocation = cg.location;
    e.modifierFlags = cg.flags & NSEventModifierFlagDeviceIndependentFlagsMask;
    e.rawModifierFlags = cg.flags;
    e.timestamp = cg.timestamp;
    int64_t under = field(kCGMouseEventWindowUnderMousePointer);
    // Zero or a negative number becomes 0, which leaves the application to find the window from
    // the location.
    e.windowNumber = under > 0 ? uint32_t(under) : 0;
    e.clickCount = int(field(kCGMouseEventClickState));
    e.buttonNumber = int(field(kCGMouseEventButtonNumber));
    if (e.type == EventType::scrollWheel) {
        e.hasPreciseScrollingDeltas = field(kCGScrollWheelEventIsContinuous) != 0;
        e.scrollingDeltaY = double(field(kCGScrollWheelEventDeltaAxis1));
        e.scrollingDeltaX = double(field(kCGScrollWheelEventDeltaAxis2));
        // The event's own deltas win over the integer fields, which can't hold fractions. Both
        // axes are replaced together: fields of 3 and 1 with own deltas of 2.5 and 0 give 2.5 and
        // 0.
        if (cg.deltaY != 0 || cg.deltaX != 0) {
            e.scrollingDeltaY = cg.deltaY;
            e.scrollingDeltaX = cg.deltaX;
        }
        e.phase = int(field(kCGScrollWheelEventScrollPhase));
        e.momentumPhase = int(field(kCGScrollWheelEventMomentumPhase));
        e.isDirectionInvertedFromDevice = field(kVornScrollWheelEventInvertedFromDevice) != 0;
    }
    // The ranges cover 18 to 20 and 29 to 34. The scroll wheel, 22, lies between them, so the
    // phase set above is not overwritten.
    if ((e.type >= EventType::rotate && e.type <= EventType::endGesture) ||
        (e.type >= EventType::gesture && e.type <= EventType::pressure)) {
        e.deltaX = cg.deltaX;
        e.deltaY = cg.deltaY;
        e.phase = cg.phase;
        e.touchPhases = cg.touchPhases;
    }
    if (e.isKey()) {
        e.keyCode = CGKeyCode(field(kCGKeyboardEventKeycode));
        e.isARepeat = field(kCGKeyboardEventAutorepeat) != 0;
        auto it = usLayout().find(e.keyCode);
        // Keys missing from the table, such as the arrows, keep empty strings and are told apart
        // by keyCode. Shift alone picks the second column: code 18 with Shift gives "!" as
        // characters and "1" as charactersIgnoringModifiers.
        if (it != usLayout().end() && e.type != EventType::flagsChanged) {
            bool shift = e.modifierFlags & NSEventModifierFlagShift;
            e.charactersIgnoringModifiers = it->second.first;
            e.characters = shift ? it->second.second : it->second.first;
        }
    }
    return e;
}

std::optional<Event> fromCGEvent(const CGEventRef& event) {
    if (!event || !appKitHasEventFor(event->type)) return std::nullopt;
    return eventFrom(event);
}

}  // namespace vorn::EventConversion
