/*
 * Holds styled text as a list of runs. All text enters through the first append, so no run is
 * empty and neighbouring runs differ in attributes.
 */
#include "Platform/graphics/AttributedString.h"

#include "Platform/graphics/TextLayout.h"

namespace vorn {

AttributedString::AttributedString(std::string text, TextAttributes attributes) {
    append(std::move(text), std::move(attributes));
}

void AttributedString::append(std::string text, TextAttributes attributes) {
    if (text.empty()) return;
    // Adding "b" after "a" with equal attributes leaves one run, "ab".
    if (!runs_.empty() && runs_.back().attributes == attributes) runs_.back().text += text;
    else runs_.push_back({std::move(text), std::move(attributes)});
}

void AttributedString::append(const AttributedString& other) {
    for (const TextRun& r : other.runs_) append(r.text, r.attributes);
}

bool AttributedString::isEmpty() const { return runs_.empty(); }

std::string AttributedString::string() const {
    std::string s;
    for (const TextRun& r : runs_) s += r.text;
    return s;
}

Size AttributedString::size() const {
    // Empty text has no line height either, and no layout is made for it.
    if (runs_.empty()) return {0, 0};
    return TextLayout(*this).size();
}

}  // namespace vorn
