#include "VornCore/text/LinkDetector.h"

#include "VornCore/text/Utf16Text.h"


namespace vorn::LinkDetector {

std::vector<Detected> detect(std::u16string_view text) {
    // One pass, two alternatives: group 1 a scheme-led link, group 2 a bare "www." host. Both stop at
    // white space and at the characters that never appear unescaped in a link. Each quantifier runs
    // over a class disjoint from what follows it, so the pass stays linear in the text.
    static const IcuRegex pattern(
        R"((?i)\b((?:https?|ftp)://[^\s<>"{}|\\^`]+|mailto:[^\s<>"{}|\\^`@]+@[^\s<>"{}|\\^`]+))"
        R"(|(?<![\w.@/-])(www\.[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+(?:[/?#][^\s<>"{}|\\^`]*)?))");
    std::vector<Detected> found;
    // A search that runs out of time finds nothing rather than hanging the caller.
    const auto matches = pattern.rangesWithin(text, IcuRegex::outsideTextLimit);
    if (!matches) return found;
    for (const IcuRegex::RangeMatch& m : *matches) {
        const IcuRegex::Range whole = *m.groups[0];
        const std::string matched = Utf16Text::toUtf8(text.substr(static_cast<std::size_t>(whole.location),
                                                                  static_cast<std::size_t>(whole.length)));
        Detected d{whole, std::nullopt};
        d.url = m.groups[1] ? Url::parse(matched) : Url::parse("http://" + matched);
        found.push_back(std::move(d));
    }
    return found;
}

}  // namespace vorn::LinkDetector
