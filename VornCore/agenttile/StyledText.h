#pragma once
// The transcript renderers' output: text in runs whose attributes name roles (a face, a palette or
// accent colour with an alpha) rather than concrete fonts and colours, so the same rendering follows
// a theme change and can be compared as plain text. The view turns roles into fonts and colours when
// it lays the text out. Offsets are UTF-16 code units, the unit the link finder and tokenizer count.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/transcripts/Review.h"

namespace vorn {

struct Face {
    enum class Kind { display, system, code, mono };
    enum class Weight { regular, medium, semibold, bold };
    Kind kind = Kind::system;
    double size = 13;
    Weight weight = Weight::regular;
    bool italic = false;
    static Face display(double size) { return {Kind::display, size, Weight::regular, false}; }
    static Face system(double size, Weight weight = Weight::regular) { return {Kind::system, size, weight, false}; }
    // The code font: the monospaced system font at 11.5 points.
    static Face code() { return {Kind::code, 11.5, Weight::regular, false}; }
    static Face mono(double size, Weight weight = Weight::regular) { return {Kind::mono, size, weight, false}; }
    bool operator==(const Face&) const = default;
};

// A colour by role, taken from the current theme when drawn.
struct Tint {
    enum class Role { text, primary, panel, alert, accent, amber, inkOnAmber };
    Role role = Role::text;
    int accent = 0;  // the accent index for `accent`, counted round the theme's accents
    double alpha = 1;
    static Tint text(double alpha = 1) { return {Role::text, 0, alpha}; }
    static Tint primary(double alpha = 1) { return {Role::primary, 0, alpha}; }
    static Tint panel() { return {Role::panel, 0, 1}; }
    static Tint alert(double alpha = 1) { return {Role::alert, 0, alpha}; }
    static Tint accentN(int n, double alpha = 1) { return {Role::accent, n, alpha}; }
    static Tint amber() { return {Role::amber, 0, 1}; }
    static Tint inkOnAmber() { return {Role::inkOnAmber, 0, 1}; }
    Tint withAlpha(double a) const { return {role, accent, a}; }
    bool operator==(const Tint&) const = default;
};

// One line of a rendered code change that a review note can be attached to.
struct DiffRef {
    std::string path;
    Review::Op op = Review::Op::add;
    std::string text;
    bool operator==(const DiffRef&) const = default;
};

// A paragraph of a text table: its place in the table and the block's look.
struct TableCell {
    int row = 0;
    int column = 0;
    int columns = 1;
    double padding = 4;
    bool header = false;  // header cells have the panel background
    bool operator==(const TableCell&) const = default;
};

struct Paragraph {
    double headIndent = 0;
    double spacing = 3;
    double lineSpacing = 1.5;
    std::optional<TableCell> cell;
    bool operator==(const Paragraph&) const = default;
};

struct StyledAttrs {
    Face face;
    Tint colour;
    double kern = 0;
    std::optional<Tint> background;
    std::optional<Tint> underline;  // single underline in this colour
    std::optional<Paragraph> paragraph;
    std::optional<std::string> copy;  // vornCopy: what a click copies
    std::optional<DiffRef> diff;      // vornDiff
    std::optional<std::string> link;  // vornLink: the absolute URL a click opens
    bool operator==(const StyledAttrs&) const = default;
};

struct StyledRun {
    std::u16string text;
    StyledAttrs attrs;
    bool operator==(const StyledRun&) const = default;
};

class StyledText {
public:
    StyledText() = default;
    StyledText(std::string_view text, const StyledAttrs& attrs) { append(text, attrs); }

    // Appends UTF-8 text; control characters other than line breaks and tabs are left out, so none
    // reaches the text system. Runs with equal attributes merge.
    void append(std::string_view text, const StyledAttrs& attrs);
    void append(const StyledText& other);

    bool empty() const { return runs_.empty(); }
    const std::vector<StyledRun>& runs() const { return runs_; }
    std::int32_t length() const;
    std::u16string utf16() const;
    std::string string() const;

    // The attributes at a UTF-16 offset (the default attributes past the end).
    StyledAttrs at(std::int32_t offset) const;
    // Changes the attributes of the runs within [start, start + length).
    template <class F>
    void apply(std::int32_t start, std::int32_t length, F&& change) {
        split(start);
        split(start + length);
        std::int32_t at = 0;
        for (StyledRun& run : runs_) {
            const auto n = static_cast<std::int32_t>(run.text.size());
            if (at >= start && at + n <= start + length && n > 0) change(run.attrs);
            at += n;
        }
        merge();
    }
    // Replaces [start, start + length) with `text` carrying `attrs`.
    void replace(std::int32_t start, std::int32_t length, std::u16string_view text, const StyledAttrs& attrs);
    void removeLast();

    // One line per run: the text (quoted, escapes for line breaks) and its attributes, for tests.
    std::string dump() const;

    friend bool operator==(const StyledText&, const StyledText&) = default;

private:
    void split(std::int32_t offset);
    void merge();
    std::vector<StyledRun> runs_;
};

}  // namespace vorn
