/*
 * Reads the words of `show` in one pass into a ShowArguments value, whose action tells the caller
 * which other fields count. parse hands placement words to placementNamed and pid lists to pids.
 * Both tolerate bad input, so a refusal comes only from an unknown flag, a flag without its value
 * or a missing path.
 */
#include "VornCore/control/ShowArguments.h"

#include <limits>

#include "VornCore/control/VerbWords.h"

namespace vorn {

std::string_view placementName(DocPlacement placement) {
    switch (placement) {
    case DocPlacement::left: return "left";
    case DocPlacement::below: return "below";
    case DocPlacement::above: return "above";
    // Leaves the switch so that the return below serves right and also any value outside the enum.
    case DocPlacement::right: break;
    }
    return "right";
}

DocPlacement placementNamed(std::string_view word) {
    if (word == "left") return DocPlacement::left;
    if (word == "below") return DocPlacement::below;
    if (word == "above") return DocPlacement::above;
    return DocPlacement::right;
}

std::vector<int32_t> ShowArguments::pids(std::string_view list) {
    std::vector<int32_t> out;
    size_t start = 0;
    // With `<=` the empty piece after a trailing comma is still visited once, then start passes
    // the size and the loop ends. whole refuses empty pieces, so "12,,x,34" gives 12 and 34.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        auto n = VerbWords::whole(list.substr(start, comma - start));
        if (n && *n >= std::numeric_limits<int32_t>::min() && *n <= std::numeric_limits<int32_t>::max())
            out.push_back(int32_t(*n));
        start = comma + 1;
    }
    return out;
}

ShowArguments ShowArguments::parse(const std::vector<std::string>& words) {
    ShowArguments out;
    // The returned copy keeps the path, placement and anchors read so far; only action and refusal
    // change.
    auto refuse = [&out](std::string text) {
        out.action = Action::refused;
        out.refusal = std::move(text);
        return out;
    };
    if (words.empty()) return refuse(usage);
    bool havePath = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "--close") {
            out.action = Action::close;
            return out;
        }
        if (w == "--recent") {
            out.action = Action::recent;
            return out;
        }
        if (w == "--back") {
            out.action = Action::back;
            return out;
        }
        if (w.rfind("--placement=", 0) == 0) {
            out.placement = placementNamed(std::string_view(w).substr(12));
        } else if (w == "--placement") {
            if (i + 1 >= words.size()) return refuse("--placement needs right|left|below|above");
            // Advancing i consumes the value, which would otherwise be read as a path on the next
            // turn.
            out.placement = placementNamed(words[++i]);
        } else if (w.rfind("--anchors=", 0) == 0) {
            out.anchors = pids(std::string_view(w).substr(10));
        } else if (w == "--anchors") {
            if (i + 1 >= words.size()) return refuse("--anchors needs a pid list");
            out.anchors = pids(words[++i]);
        } else if (!w.empty() && w[0] == '-') {
            return refuse("unknown flag '" + w + "'");
        } else if (!havePath) {
            // The first plain word is the path; later plain words are ignored.
            out.path = w;
            havePath = true;
        }
    }
    if (!havePath) return refuse(usage);
    out.action = Action::show;
    return out;
}

}  // namespace vorn
