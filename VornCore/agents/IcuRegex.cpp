/*
 * Wraps ICU regular expressions for UTF-8 callers: text is converted to UTF-16 on the way in, and
 * matches or edited text are converted back. The pattern is compiled once in the constructor, and
 * each call creates its own matcher from it, so no match position carries over between calls.
 */
#include "VornCore/agents/IcuRegex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <string>

namespace vorn {

struct IcuRegex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Group 0 is the whole match. A group that took no part has a negative start and is stored as
// none, which keeps every later group at its own index and apart from a group that matched empty
// text.
IcuRegex::Match readMatch(icu::RegexMatcher& m, UErrorCode& status) {
    IcuRegex::Match match;
    for (int32_t g = 0; g <= m.groupCount(); ++g) {
        if (m.start(g, status) < 0) match.groups.emplace_back(std::nullopt);
        else match.groups.emplace_back(utf8(m.group(g, status)));
    }
    return match;
}

}  // namespace

IcuRegex::IcuRegex(std::string_view pattern) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    impl_->pattern.reset(icu::RegexPattern::compile(unicode(pattern), 0, parseError, status));
    if (U_FAILURE(status) || !impl_->pattern) std::abort();  // a constant pattern that does not compile is a bug
}

// Impl is complete at this point, so impl_ can be destroyed together with the pattern it owns.
IcuRegex::~IcuRegex() = default;

std::vector<IcuRegex::Match> IcuRegex::all(std::string_view text) const {
    std::vector<Match> out;
    // The matcher refers to this string instead of copying it, so the string must outlive the
    // matcher; a temporary would not do.
    icu::UnicodeString u = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(u, status));
    if (U_FAILURE(status)) return out;
    while (m->find(status) && U_SUCCESS(status)) out.push_back(readMatch(*m, status));
    return out;
}

bool IcuRegex::contains(std::string_view text) const {
    icu::UnicodeString u = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(u, status));
    return U_SUCCESS(status) && m->find(status) && U_SUCCESS(status);
}

// Replaces the first match with an empty string; on an ICU error the caller gets the input back
// unchanged.
std::string IcuRegex::removeFirst(std::string_view text) const {
    icu::UnicodeString u = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(u, status));
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString result = m->replaceFirst(icu::UnicodeString(), status);
    return U_SUCCESS(status) ? utf8(result) : std::string(text);
}

std::string IcuRegex::removeAll(std::string_view text) const {
    icu::UnicodeString u = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(u, status));
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString result = m->replaceAll(icu::UnicodeString(), status);
    return U_SUCCESS(status) ? utf8(result) : std::string(text);
}

}  // namespace vorn
