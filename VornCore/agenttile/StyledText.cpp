/*
 * Holds text as a list of runs and edits it by UTF-16 offset. An edit of a range first splits the
 * runs at both ends, so that whole runs can be changed or dropped, then merges neighbours that
 * have become equal. Appending merges into the last run when the attributes match, so the list
 * stays in its shortest form, which the run-by-run equality and the dump depend on. The helpers at
 * the top turn faces, colours and strings into the words the dump prints.
 */
#include "VornCore/agenttile/StyledText.h"

#include <fmt/format.h>

#include "VornCore/text/Utf16Text.h"

namespace vorn {

namespace {

bool isControl(char16_t c) { return (c < 0x20 && c != u'\n' && c != u'\t') || (c >= 0x7f && c <= 0x9f); }

std::string styleNumber(double v) { return fmt::format("{:g}", v); }

std::string faceText(const Face& f) {
    // Both tables are indexed by the enum's value, so their order must follow the declarations of
    // Kind and Weight.
    static const char* kinds[] = {"display", "system", "code", "mono"};
    static const char* weights[] = {"", " medium", " semibold", " bold"};
    return fmt::format("{} {}{}{}", kinds[static_cast<int>(f.kind)], styleNumber(f.size), weights[static_cast<int>(f.weight)],
                       f.italic ? " italic" : "");
}

std::string tintText(const Tint& t) {
    static const char* roles[] = {"text", "primary", "panel", "alert", "accent", "amber", "ink(amber)"};
    std::string out = t.role == Tint::Role::accent ? fmt::format("accent{}", t.accent) : roles[static_cast<int>(t.role)];
    if (t.alpha != 1) out += "@" + styleNumber(t.alpha);
    return out;
}

std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '"') out += "\\\"";
        else out += c;
    }
    return out + "\"";
}

}  // namespace

void StyledText::append(std::string_view text, const StyledAttrs& attrs) {
    std::u16string units = Utf16Text::fromUtf8(text);
    std::erase_if(units, isControl);
    // Text that was empty or held only control characters adds no run. Otherwise empty() would be
    // false without any text, and removeLast would pop from an empty string.
    if (units.empty()) return;
    if (!runs_.empty() && runs_.back().attrs == attrs) runs_.back().text += units;
    else runs_.push_back({std::move(units), attrs});
}

void StyledText::append(const StyledText& other) {
    for (const StyledRun& run : other.runs_) {
        if (!runs_.empty() && runs_.back().attrs == run.attrs) runs_.back().text += run.text;
        else runs_.push_back(run);
    }
}

std::int32_t StyledText::length() const {
    std::size_t n = 0;
    for (const StyledRun& run : runs_) n += run.text.size();
    return static_cast<std::int32_t>(n);
}

std::u16string StyledText::utf16() const {
    std::u16string out;
    for (const StyledRun& run : runs_) out += run.text;
    return out;
}

std::string StyledText::string() const { return Utf16Text::toUtf8(utf16()); }

// Each run covers a half-open range, so an offset on a boundary gets the attributes of the run
// that starts there. A negative offset gets the default ones.
StyledAttrs StyledText::at(std::int32_t offset) const {
    std::int32_t at = 0;
    for (const StyledRun& run : runs_) {
        const auto n = static_cast<std::int32_t>(run.text.size());
        if (offset >= at && offset < at + n) return run.attrs;
        at += n;
    }
    return {};
}

// Cuts the run that contains the offset in two, both halves keeping its attributes: "abcdef" split
// at 2 gives "ab" and "cdef". An offset on a run boundary or outside the text changes nothing.
// Until merge is called, neighbours may have equal attributes.
void StyledText::split(std::int32_t offset) {
    std::int32_t at = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        const auto n = static_cast<std::int32_t>(runs_[i].text.size());
        if (offset > at && offset < at + n) {
            // The tail is copied out before the resize, which would otherwise discard it.
            StyledRun tail{runs_[i].text.substr(static_cast<std::size_t>(offset - at)), runs_[i].attrs};
            runs_[i].text.resize(static_cast<std::size_t>(offset - at));
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            return;
        }
        at += n;
    }
}

void StyledText::merge() {
    std::vector<StyledRun> out;
    for (StyledRun& run : runs_) {
        if (run.text.empty()) continue;
        if (!out.empty() && out.back().attrs == run.attrs) out.back().text += run.text;
        else out.push_back(std::move(run));
    }
    runs_ = std::move(out);
}

// Replacing 2 units at 2 in "abcdef" first makes the runs "ab", "cd" and "ef". The new run goes in
// on reaching "cd", which is dropped, and "ef" at 4 is kept. A length of 0 drops nothing and so
// inserts.
void StyledText::replace(std::int32_t start, std::int32_t length, std::u16string_view text, const StyledAttrs& attrs) {
    split(start);
    split(start + length);
    std::vector<StyledRun> out;
    std::int32_t at = 0;
    bool placed = false;
    for (StyledRun& run : runs_) {
        const auto n = static_cast<std::int32_t>(run.text.size());
        if (!placed && at >= start) {
            out.push_back({std::u16string(text), attrs});
            placed = true;
        }
        if (at < start || at >= start + length) out.push_back(std::move(run));
        at += n;
    }
    // No run begins at or after the start, so the new text goes at the end; this also covers an
    // empty text.
    if (!placed) out.push_back({std::u16string(text), attrs});
    runs_ = std::move(out);
    // An empty replacement has left an empty run, which merge drops, so replacing with nothing
    // deletes the range.
    merge();
}

// Takes off one UTF-16 unit, and the run too once it is empty, so that empty() still tells whether
// there is text.
void StyledText::removeLast() {
    if (runs_.empty()) return;
    runs_.back().text.pop_back();
    if (runs_.back().text.empty()) runs_.pop_back();
}

std::string StyledText::dump() const {
    std::string out;
    for (const StyledRun& run : runs_) {
        const StyledAttrs& a = run.attrs;
        out += quoted(Utf16Text::toUtf8(run.text)) + " " + faceText(a.face) + " " + tintText(a.colour);
        if (a.kern != 0) out += " kern=" + styleNumber(a.kern);
        if (a.background) out += " bg=" + tintText(*a.background);
        if (a.underline) out += " underline=" + tintText(*a.underline);
        if (a.paragraph) {
            const Paragraph& p = *a.paragraph;
            if (p.headIndent > 0) out += " hang=" + styleNumber(p.headIndent);
            if (p.cell)
                out += fmt::format(" cell={},{}/{} pad={}{}", p.cell->row, p.cell->column, p.cell->columns,
                                   styleNumber(p.cell->padding), p.cell->header ? " header" : "");
            // Marks a paragraph that has neither an indent nor a cell, which would otherwise look
            // the same in the dump as no paragraph at all.
            if (!p.cell && p.headIndent <= 0) out += " para";
        }
        if (a.copy) out += " copy=" + quoted(*a.copy);
        if (a.diff) {
            static const char* ops[] = {"add", "del", "ctx"};
            out += fmt::format(" diff={}:{}:{}", ops[static_cast<int>(a.diff->op)], a.diff->path, quoted(a.diff->text));
        }
        if (a.link) out += " link=" + *a.link;
        out += "\n";
    }
    return out;
}

}  // namespace vorn
