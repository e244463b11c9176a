/*
 * Runs ICU patterns over text, turning UTF-8 into UTF-16 before a search and matched groups back
 * after it. Each search makes its own matcher from the shared compiled pattern, so its state stays
 * local to the call. The plain searches set no time limit and fold an ICU error into an ordinary
 * answer, such as no match or the unchanged text. The searches that take a limit go through
 * eachMatch, which reports running out of time or stack as TimedOut.
 */
#include "VornCore/text/IcuRegex.h"

#include "VornCore/text/IcuString.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <string>

namespace vorn {

struct IcuRegex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

using IcuString::fromUtf8;
using IcuString::toUtf8;

IcuRegex::Match readMatch(icu::RegexMatcher& m, UErrorCode& status) {
    IcuRegex::Match match;
    for (int32_t g = 0; g <= m.groupCount(); ++g) {
        // ICU gives -1 as the start of a group that took no part: "(a)|(b)" on "b" yields "b",
        // absent, "b". A group that matched nothing but took part is an empty string instead.
        if (m.start(g, status) < 0) match.groups.emplace_back(std::nullopt);
        else match.groups.emplace_back(toUtf8(m.group(g, status)));
    }
    return match;
}

// A read-only ICU view of UTF-16 text; nothing is copied.
icu::UnicodeString view16(std::u16string_view text) {
    // The false tells ICU that the buffer may lack a terminating null. The characters stay the
    // caller's and must outlive the returned string.
    return icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size()));
}

// Runs `visit(matcher)` for every match of the pattern in `u` under the step limit; a time-out
// gives TimedOut whatever was found before it.
template <class Visit>
Result<void, IcuRegex::TimedOut> eachMatch(const icu::RegexPattern& pattern, const icu::UnicodeString& u,
                                           std::int32_t limit, Visit visit) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(u, status));
    if (U_FAILURE(status)) return {};
    m->setTimeLimit(limit, status);
    // The visitor shares this status, so an error it meets ends the loop before the next find.
    while (U_SUCCESS(status) && m->find(status) && U_SUCCESS(status)) {
        // A visitor that returns false has seen enough; stopping early counts as success.
        if (!visit(*m, status)) return {};
    }
    // Heavy backtracking can fill the matcher's stack before its time is up, so both ends count as
    // the same answer.
    if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW) return unexpected(IcuRegex::TimedOut{});
    return {};
}

Result<bool, IcuRegex::TimedOut> firstFound(const icu::RegexPattern& pattern, const icu::UnicodeString& u,
                                             std::int32_t limit) {
    bool found = false;
    auto ran = eachMatch(pattern, u, limit, [&](icu::RegexMatcher&, UErrorCode&) {
        // One match settles the question, so the search stops here.
        found = true;
        return false;
    });
    if (!ran) return unexpected(ran.error());
    return found;
}

}  // namespace

IcuRegex::IcuRegex(std::string_view pattern) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    impl_->pattern.reset(icu::RegexPattern::compile(fromUtf8(pattern), 0, parseError, status));
    if (U_FAILURE(status) || !impl_->pattern) std::abort();  // a constant pattern that does not compile is a bug
}

// Leaves the pattern empty. Only tryCompile uses this, and it hands the object out only once the
// pattern is set, so the searches can dereference it unchecked.
IcuRegex::IcuRegex() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<IcuRegex> IcuRegex::tryCompile(std::string_view pattern) {
    // The default constructor is private, out of reach of make_unique, hence the plain new.
    std::unique_ptr<IcuRegex> re(new IcuRegex());
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    re->impl_->pattern.reset(icu::RegexPattern::compile(fromUtf8(pattern), 0, parseError, status));
    if (U_FAILURE(status) || !re->impl_->pattern) return nullptr;
    return re;
}

// Defaulted here rather than in the header because deleting Impl needs its full definition.
IcuRegex::~IcuRegex() = default;

std::vector<IcuRegex::Match> IcuRegex::all(std::string_view text) const {
    std::vector<Match> out;
    icu::UnicodeString u = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(u, status));
    if (U_FAILURE(status)) return out;
    while (m->find(status) && U_SUCCESS(status)) out.push_back(readMatch(*m, status));
    return out;
}

bool IcuRegex::contains(std::string_view text) const {
    icu::UnicodeString u = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(u, status));
    return U_SUCCESS(status) && m->find(status) && U_SUCCESS(status);
}

std::string IcuRegex::removeFirst(std::string_view text) const {
    icu::UnicodeString u = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(u, status));
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString result = m->replaceFirst(icu::UnicodeString(), status);
    // On failure the original bytes come back; on success the text has been through UTF-16, even
    // where nothing matched.
    return U_SUCCESS(status) ? toUtf8(result) : std::string(text);
}

std::string IcuRegex::removeAll(std::string_view text) const {
    icu::UnicodeString u = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(u, status));
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString result = m->replaceAll(icu::UnicodeString(), status);
    return U_SUCCESS(status) ? toUtf8(result) : std::string(text);
}

std::string IcuRegex::replaceAll(std::string_view text, std::string_view replacement) const {
    icu::UnicodeString u = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(u, status));
    if (U_FAILURE(status)) return std::string(text);
    // The replacement is an ICU template: with "(a)(b)" and "$2$1", "ab" becomes "ba". A "$" or
    // backslash meant literally needs a backslash before it, and naming a group the pattern lacks
    // is an error that returns the text unchanged.
    icu::UnicodeString result = m->replaceAll(fromUtf8(replacement), status);
    return U_SUCCESS(status) ? toUtf8(result) : std::string(text);
}

Result<bool, IcuRegex::TimedOut> IcuRegex::containsWithin(std::string_view text, std::int32_t limit) const {
    return firstFound(*impl_->pattern, fromUtf8(text), limit);
}

Result<bool, IcuRegex::TimedOut> IcuRegex::containsWithin(std::u16string_view text, std::int32_t limit) const {
    // The view is a temporary that lasts until firstFound has returned, and the result holds
    // nothing of it.
    return firstFound(*impl_->pattern, view16(text), limit);
}

Result<std::vector<IcuRegex::Match>, IcuRegex::TimedOut> IcuRegex::allWithin(std::string_view text,
                                                                              std::int32_t limit) const {
    icu::UnicodeString u = fromUtf8(text);
    std::vector<Match> out;
    auto ran = eachMatch(*impl_->pattern, u, limit, [&](icu::RegexMatcher& m, UErrorCode& status) {
        out.push_back(readMatch(m, status));
        return true;
    });
    if (!ran) return unexpected(ran.error());
    return out;
}

Result<std::vector<IcuRegex::RangeMatch>, IcuRegex::TimedOut> IcuRegex::rangesWithin(std::u16string_view text,
                                                                                      std::int32_t limit) const {
    icu::UnicodeString u = view16(text);
    std::vector<RangeMatch> out;
    auto ran = eachMatch(*impl_->pattern, u, limit, [&](icu::RegexMatcher& m, UErrorCode& status) {
        RangeMatch match;
        for (int32_t g = 0; g <= m.groupCount(); ++g) {
            // Searching the caller's own UTF-16 units makes these offsets valid in `text` without
            // conversion. For "a(b)" on "xab" the whole match is location 1, length 2, and the
            // group is location 2, length 1.
            int32_t start = m.start(g, status);
            if (U_FAILURE(status) || start < 0) match.groups.emplace_back(std::nullopt);
            else match.groups.emplace_back(Range{start, m.end(g, status) - start});
        }
        out.push_back(std::move(match));
        return true;
    });
    if (!ran) return unexpected(ran.error());
    return out;
}

}  // namespace vorn
