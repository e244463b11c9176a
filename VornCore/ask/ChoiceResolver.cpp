/*
 * Matches a free answer to one position in a list of choices. The answer is lower-cased and
 * stripped first, then tried as cancel, ordinal, yes or no, whole title and part of a title, and
 * the first match decides. An answer that fits nothing gives none, which differs from cancel.
 * Positions found in values and in titles are returned alike, so both lists must describe the same
 * choices in the same order.
 */
#include "VornCore/ask/ChoiceResolver.h"

#include <unicode/uchar.h>

#include <array>
#include <unordered_set>

#include "VornCore/text/UnicodeText.h"

namespace vorn::ChoiceResolver {

namespace U = UnicodeText;

namespace {

bool letterMarkOrDigit(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK)) != 0;
}

// Lower case, outer punctuation and blanks gone, every "computer " taken out.
std::string cleaned(std::string_view answer) {
    const std::string lower = U::lower(answer);
    // Begin at the full size means no letter or digit was seen yet; end follows the last one. An
    // answer of punctuation alone thus becomes empty and resolves to none.
    std::size_t begin = lower.size(), end = 0;
    for (std::size_t i = 0; i < lower.size();) {
        const std::size_t at = i;
        if (letterMarkOrDigit(U::next(lower, i))) {
            if (begin == lower.size()) begin = at;
            end = i;
        }
    }
    std::string text = begin < end ? lower.substr(begin, end - begin) : std::string();
    for (std::size_t at; (at = text.find("computer ")) != std::string::npos;) text.erase(at, 9);
    return text;
}

using Set = std::unordered_set<std::string>;

// The index of a set is the position it picks, so the order of the sets matters.
const std::array<Set, 4>& ordinals() {
    static const std::array<Set, 4> sets = {
        Set{"1", "one", "first", "the first", "first one", "the first one", "option one", "number one"},
        Set{"2", "two", "second", "the second", "second one", "the second one", "option two", "number two"},
        Set{"3", "three", "third", "the third", "third one", "the third one", "option three", "number three"},
        Set{"4", "four", "fourth", "the fourth", "fourth one"}};
    return sets;
}

// Only the list entry is lower-cased, so with lowerCase set the wanted text must already be lower
// case.
std::optional<int> firstOf(const std::vector<std::string>& list, const std::string& wanted, bool lowerCase) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if ((lowerCase ? U::lower(list[i]) : list[i]) == wanted) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace

std::string Answer::describe() const {
    return kind == Case::cancel ? "cancel" : "pick(" + std::to_string(position) + ")";
}

std::optional<Answer> resolve(std::string_view answer, const std::vector<std::string>& values,
                              const std::vector<std::string>& titles) {
    const std::string a = cleaned(answer);
    if (a.empty()) return std::nullopt;
    static const Set cancel = {"cancel", "never mind", "nevermind", "forget it", "stop", "none", "neither"};
    static const Set yes = {"on",   "yes",        "yeah",    "yep",       "true", "enable",
                            "enabled", "turn it on", "turn on", "switch on", "sure", "do it"};
    static const Set no = {"off", "no", "nope", "false", "disable", "disabled", "turn it off", "turn off", "switch off"};
    // Cancel comes first, so a title "None" cannot be picked by saying its name.
    if (cancel.count(a)) return Answer::cancel();
    // An ordinal past the last title picks nothing here: "3" with two titles is tried as title
    // text instead.
    for (std::size_t p = 0; p < ordinals().size(); ++p)
        if (ordinals()[p].count(a) && p < titles.size()) return Answer::pick(static_cast<int>(p));
    // The raw value "true" is preferred over a title "on". If neither is offered, the answer can
    // still match a title such as "Yes".
    if (yes.count(a)) {
        auto at = firstOf(values, "true", false);
        if (!at) at = firstOf(titles, "on", true);
        if (at) return Answer::pick(*at);
    }
    if (no.count(a)) {
        auto at = firstOf(values, "false", false);
        if (!at) at = firstOf(titles, "off", true);
        if (at) return Answer::pick(*at);
    }
    if (auto at = firstOf(titles, a, true)) return Answer::pick(*at);
    // Among "Dark mode" and "Light mode", "dark" picks 0, while "mode" fits both and gives none.
    if (U::characterCount(a) > 3) {
        std::optional<int> only;
        int count = 0;
        for (std::size_t i = 0; i < titles.size(); ++i)
            if (U::contains(U::lower(titles[i]), a)) {
                only = static_cast<int>(i);
                ++count;
            }
        if (count == 1) return Answer::pick(*only);
    }
    return std::nullopt;
}

}  // namespace vorn::ChoiceResolver
