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
        if (m.start(g, status) < 0) match.groups.emplace_back(std::nullopt);
        else match.groups.emplace_back(toUtf8(m.group(g, status)));
    }
    return match;
}

}  // namespace

IcuRegex::IcuRegex(std::string_view pattern) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    impl_->pattern.reset(icu::RegexPattern::compile(fromUtf8(pattern), 0, parseError, status));
    if (U_FAILURE(status) || !impl_->pattern) std::abort();  // a constant pattern that does not compile is a bug
}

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

}  // namespace vorn
