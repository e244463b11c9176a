#pragma once
// Mouse cursors: a named shape, set directly or pushed on a stack and popped back.
#include <string>

namespace vorn {

class Cursor {
public:
    static Cursor arrow() { return Cursor("arrow"); }
    static Cursor pointingHand() { return Cursor("pointingHand"); }
    static Cursor iBeam() { return Cursor("iBeam"); }
    static Cursor crosshair() { return Cursor("crosshair"); }
    static Cursor openHand() { return Cursor("openHand"); }
    static Cursor closedHand() { return Cursor("closedHand"); }
    static Cursor resizeLeftRight() { return Cursor("resizeLeftRight"); }
    static Cursor resizeUpDown() { return Cursor("resizeUpDown"); }
    static Cursor operationNotAllowed() { return Cursor("operationNotAllowed"); }

    // The cursor of a shape name ("pointingHand", "iBeam"…), as cursor rectangles name them.
    static Cursor named(std::string name) { return Cursor(std::move(name)); }

    const std::string& name() const { return name_; }
    friend bool operator==(const Cursor&, const Cursor&) = default;

    // Makes this the current cursor.
    void set() const;
    // Saves the current cursor and makes this one current.
    void push() const;
    // Back to the cursor saved by the last push (nothing when none was pushed).
    static void pop();
    static Cursor current();
    static size_t stackDepth();
    // The arrow, with nothing pushed (tests).
    static void reset();

private:
    explicit Cursor(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

}  // namespace vorn
