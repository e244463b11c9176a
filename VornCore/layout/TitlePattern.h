#pragma once
// A regular expression over window titles (case-insensitive unless asked otherwise), with bounded
// cost: the pattern's length is capped, and every search gives up after a fixed amount of matching
// work, so a pattern that backtracks catastrophically cannot freeze the caller.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "VornCore/Result.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace vorn {

class TitlePattern {
public:
    // Longest pattern accepted, in UTF-8 bytes.
    static constexpr std::size_t maxLength = 256;
    // Work allowed per search, in ICU's time-limit steps (each some thousands of engine steps).
    static constexpr int timeLimit = 50;

    enum class Outcome { found, notFound, timedOut };

    // Matching work shared by several searches, in time-limit steps: a search that would spend more
    // than is left stops as timed out, so a batch of searches is bounded as a whole.
    struct Budget {
        int steps = 0;
    };

    // Whether letters match their other case too (the find panel's searches) or only themselves
    // (the configuration's placement rules).
    enum class Case { insensitive, sensitive };

    // The compiled pattern, or the reason it was refused ("… too long …" or the compiler's error).
    static Result<TitlePattern, std::string> compile(std::string_view pattern, Case letterCase = Case::insensitive);

    // Whether the expression matches anywhere in `text`, within `timeLimit` and, when given, within
    // what is left of `budget` (which the search draws down).
    Outcome find(std::string_view text, Budget* budget = nullptr) const;

private:
    explicit TitlePattern(std::shared_ptr<const icu::RegexPattern> pattern) : pattern_(std::move(pattern)) {}
    std::shared_ptr<const icu::RegexPattern> pattern_;
};

}  // namespace vorn
