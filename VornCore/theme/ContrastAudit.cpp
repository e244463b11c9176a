/*
 * Lists the fills of a palette, scores each with the ink that the Ink rule picks, and separates
 * those under the floor from those under AA. The list feeds audit, and both findings and
 * findingLines start from the rows of audit, so a fill added to the list reaches them all.
 */
#include "VornCore/theme/ContrastAudit.h"

#include <fmt/format.h>

#include <cmath>

#include "VornCore/theme/Contrast.h"
#include "VornCore/theme/Ink.h"

namespace vorn::ContrastAudit {

namespace {
std::string hex(const SRGBColour& c) {
    // Truncates instead of rounding, so 0.5 becomes 127 (7f). Components must lie in 0 to 1, since
    // a larger one could print three digits.
    auto byte = [](double v) { return static_cast<int>(std::trunc(v * 255.0)); };
    return fmt::format("#{:02x}{:02x}{:02x}", byte(c.r), byte(c.g), byte(c.b));
}

// Shortest round-trip form with at least one digit after the point ("3.0", "4.07").
std::string decimal(double v) {
    // A point or an exponent, or the letters of inf and nan, mean that nothing is appended; a bare
    // 3 becomes "3.0".
    std::string s = fmt::format("{}", v);
    if (s.find_first_of(".eEni") == std::string::npos) s += ".0";
    return s;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
    return out;
}
}  // namespace

std::vector<std::pair<std::string, SRGBColour>> fills(const Palette& p) {
    const SRGBColour amber = SRGBColour::bytes(255, 176, 0);
    std::vector<std::pair<std::string, SRGBColour>> base{
        {"band", p.band},
        {"primary", p.primary},
        {"alert", p.alert},
        {"amber", amber},
        {"shell", SRGBColour::bytes(139, 147, 168).blended(0.3, p.primary)},
    };
    for (size_t i = 0; i < p.accents.size(); ++i) base.emplace_back("accent" + std::to_string(i), p.accents[i]);

    // The loop walks base while it appends to this copy, because growing the vector being walked
    // would invalidate the iteration. Six accents make 11 base fills, 44 entries with their three
    // variants each, and 50 with the six single states added after the loop, which get no
    // variants.
    auto out = base;
    for (const auto& [name, colour] : base) {
        out.emplace_back(name + "·sheen-lift", colour.blended(0.12, SRGBColour::white()));
        out.emplace_back(name + "·sheen-settle", colour.blended(0.08, SRGBColour::black()));
        out.emplace_back(name + "·pill-lift", colour.blended(0.12, SRGBColour::white()));
    }
    out.emplace_back("amber·breathe-low", amber.blended(0.45, SRGBColour::black()));
    out.emplace_back("amber·pill-breathe-low", amber.blended(0.5, p.ground));
    out.emplace_back("primary·breathe-low", p.primary.blended(0.45, p.band));
    out.emplace_back("term-header+0.38", p.band.blended(0.38, SRGBColour::white()));
    out.emplace_back("term-header+0.2", p.band.blended(0.2, SRGBColour::white()));
    out.emplace_back("term-header-0.25", p.band.blended(0.25, SRGBColour::black()));
    return out;
}

std::vector<Row> audit(const Palette& p) {
    std::vector<Row> rows;
    for (const auto& [name, colour] : fills(p)) {
        bool dark = Ink::prefersDark(p, colour);
        // The ink measured is the one Ink::on would return for this fill: the palette's ground
        // when dark, its text when light.
        double r = Contrast::ratio(Ink::luminance(colour), Ink::luminance(dark ? p.ground : p.text));
        // This rounded ratio is what the floor and AA are compared with later, so 2.996 is stored
        // as 3.0 and does not count as a finding.
        rows.push_back(Row{p.name, name, hex(colour), dark ? "dark" : "light", std::round(r * 100.0) / 100.0});
    }
    return rows;
}

std::vector<Row> findings(const Palette& p) {
    std::vector<Row> out;
    // The temporary vector lives until the loop ends, so its rows can be moved out.
    for (auto& row : audit(p))
        if (row.ratio < floor) out.push_back(std::move(row));
    return out;
}

std::vector<LogLine> findingLines(const Palette& p) {
    std::vector<std::string> below;
    std::vector<std::string> found;
    // A row goes into one list at most, the floor being tested first: 2.5 is found, 3.0 is below
    // AA, and 4.5 is in neither.
    for (const auto& row : audit(p)) {
        if (row.ratio < floor)
            found.push_back(row.fill + " " + row.hex + " " + row.ink + " " + decimal(row.ratio));
        else if (row.ratio < aa)
            below.push_back(row.fill + " " + decimal(row.ratio));
    }
    std::vector<LogLine> lines;
    if (!below.empty())
        lines.push_back({false, "contrast: " + p.name + " — " + std::to_string(below.size()) + " fill(s) below AA " +
                                    decimal(aa) + ":1 (best ink): " + joined(below)});
    // This line is written in either case, as a warning only when something was found.
    if (found.empty())
        lines.push_back({false, "contrast: " + p.name + " — every inked fill clears " + decimal(floor) + ":1"});
    else
        lines.push_back({true, "contrast: " + p.name + " — " + std::to_string(found.size()) + " fill(s) under " +
                                   decimal(floor) + ":1: " + joined(found)});
    return lines;
}

}  // namespace vorn::ContrastAudit
