#pragma once
// How deep a place in a JSON text lies, found by reading the text character by character without
// parsing it: brackets count only outside strings, and a backslash in a string escapes what follows.
namespace vorn {

class JsonNesting {
public:
    // Takes the next character of the text.
    void feed(char c);
    // Objects and arrays open at this point: 1 inside the top-level object.
    int depth() const { return depth_; }
    bool inString() const { return inString_; }
    // Forgets a pending escape: a line feed ends it, since JSON strings hold no raw line feed.
    void endLine() { escaped_ = false; }

private:
    int depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
};

}  // namespace vorn
