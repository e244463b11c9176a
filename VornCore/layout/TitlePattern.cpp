/*
 * Compiles a length-limited pattern with ICU and searches titles with it under a work limit.
 * Copies of a TitlePattern share one immutable compiled pattern, while each find creates its own
 * matcher. A Budget passed to several find calls is drawn down by the callback, so they are
 * bounded together.
 */
#include "VornCore/layout/TitlePattern.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <fmt/format.h>

namespace vorn {

Result<TitlePattern, std::string> TitlePattern::compile(std::string_view pattern, Case letterCase) {
    if (pattern.size() > maxLength) {
        return tl::unexpected(fmt::format("pattern too long ({} bytes, at most {})", pattern.size(), maxLength));
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    std::shared_ptr<const icu::RegexPattern> compiled(
        icu::RegexPattern::compile(text, letterCase == Case::insensitive ? UREGEX_CASE_INSENSITIVE : 0, where, status));
    if (U_FAILURE(status) || !compiled) {
        return tl::unexpected(fmt::format("pattern does not compile ({} at offset {})", u_errorName(status), where.offset));
    }
    return TitlePattern(std::move(compiled));
}

namespace {

// Called by the engine once per time-limit step; stops the search when the shared budget is spent.
UBool drawDown(const void* context, int32_t /*steps*/) {
    // ICU passes the context as const, but the budget must be changed. Returning false stops the
    // search, so a budget of 1 ends at the first callback.
    auto* budget = static_cast<TitlePattern::Budget*>(const_cast<void*>(context));
    return --budget->steps > 0;
}

}  // namespace

TitlePattern::Outcome TitlePattern::find(std::string_view text, Budget* budget) const {
    if (budget && budget->steps <= 0) return Outcome::timedOut;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string without copying it, so it must outlive the matcher.
    const icu::UnicodeString subject =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(subject, status));
    if (U_FAILURE(status) || !matcher) return Outcome::notFound;
    matcher->setTimeLimit(timeLimit, status);
    if (budget) matcher->setMatchCallback(drawDown, budget, status);
    const bool found = matcher->find(0, status);
    // Both codes are also failures to ICU, so they must be tested before the general check, which
    // would report them as notFound.
    if (status == U_REGEX_TIME_OUT || status == U_REGEX_STOPPED_BY_CALLER) return Outcome::timedOut;
    if (U_FAILURE(status)) return Outcome::notFound;
    return found ? Outcome::found : Outcome::notFound;
}

}  // namespace vorn
