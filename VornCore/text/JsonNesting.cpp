/*
 * Keeps string, escape and bracket state between calls, one character at a time.
 */
#include "VornCore/text/JsonNesting.h"

namespace vorn {

void JsonNesting::feed(char c) {
    if (inString_) {
        // Uses up the escaped character, so \" leaves the string open.
        if (escaped_) escaped_ = false;
        else if (c == '\\') escaped_ = true;
        else if (c == '"') inString_ = false;
    } else if (c == '"') {
        inString_ = true;
    } else if (c == '{' || c == '[') {
        ++depth_;
    } else if (c == '}' || c == ']') {
        --depth_;
    }
}

}  // namespace vorn
