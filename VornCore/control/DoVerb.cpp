/*
 * Turns the word of a `do` request into either one action name to run or a refusal that lists the
 * names that may run. The offered names are first cleared of the excluded ones and sorted; the
 * typed word is then compared with the excluded names before the valid ones. `refusalText`
 * flattens a refused result into one reply text.
 */
#include "VornCore/control/DoVerb.h"

#include <algorithm>

namespace vorn::DoVerb {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view trimBlanks(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

}  // namespace

const std::set<std::string>& excluded() {
    static const std::set<std::string> names{"quit"};
    return names;
}

Resolution resolve(std::string_view verb, const std::vector<std::string>& names) {
    Resolution out;
    for (const auto& n : names)
        if (!excluded().count(n)) out.valid.push_back(n);
    std::sort(out.valid.begin(), out.valid.end());
    std::string_view typed = trimBlanks(verb);
    for (const auto& e : excluded()) {
        if (equalsIgnoringCase(typed, e)) {
            out.reason = e + " is hotkey and menu only";
            return out;
        }
    }
    // The name returned is the list's own spelling, not the typed one: with "Show" in the list, "
    // SHOW " runs as "Show". An excluded word has its own reason above, so it does not end as "no
    // action".
    for (const auto& n : out.valid) {
        if (equalsIgnoringCase(typed, n)) {
            Resolution run;
            run.kind = Resolution::Kind::run;
            run.name = n;
            return run;
        }
    }
    out.reason = "no action " + std::string(typed);
    return out;
}

std::string refusalText(const Resolution& refused) {
    std::string out = refused.reason + " \u2014 valid: ";
    for (size_t i = 0; i < refused.valid.size(); ++i) out += (i ? " " : "") + refused.valid[i];
    return out;
}

}  // namespace vorn::DoVerb
