#pragma once
// A compiled ICU regular expression over UTF-8 text. Build one per pattern once (a function-local
// static) and share it: matching takes no lock and keeps no state in the pattern.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/Result.h"

namespace vorn {

class IcuRegex {
public:
    struct Match {
        std::vector<std::optional<std::string>> groups;  // [0] is the whole match; absent: did not take part
    };

    // Where a match or group lies in the text as UTF-16 code units, the unit text ranges count in.
    struct Range {
        std::int32_t location = 0;
        std::int32_t length = 0;
        bool operator==(const Range&) const = default;
    };
    struct RangeMatch {
        std::vector<std::optional<Range>> groups;  // [0] is the whole match; absent: did not take part
    };
    // A search on outside text ran past its limit and was given up.
    struct TimedOut {};
    // Limits are in steps of ICU's match engine (about ten thousand engine operations each, in the
    // order of a millisecond). This one is ample for a linear scan of several megabytes and stops a
    // pattern that backtracks without end within about a second.
    static constexpr std::int32_t outsideTextLimit = 1000;

    // The pattern must compile; these are constants of the program.
    explicit IcuRegex(std::string_view pattern);
    // A pattern that comes from elsewhere: none when it does not compile.
    static std::unique_ptr<IcuRegex> tryCompile(std::string_view pattern);
    ~IcuRegex();
    IcuRegex(const IcuRegex&) = delete;
    IcuRegex& operator=(const IcuRegex&) = delete;

    bool contains(std::string_view text) const;
    std::vector<Match> all(std::string_view text) const;
    // The text with the first match removed.
    std::string removeFirst(std::string_view text) const;
    // The text with every match removed.
    std::string removeAll(std::string_view text) const;
    // The text with every match replaced by a template ("$1" names the first group).
    std::string replaceAll(std::string_view text, std::string_view replacement) const;

    // Searches that give up after `limit` engine steps; for text from outside the program.
    Result<bool, TimedOut> containsWithin(std::string_view text, std::int32_t limit) const;
    Result<bool, TimedOut> containsWithin(std::u16string_view text, std::int32_t limit) const;
    Result<std::vector<Match>, TimedOut> allWithin(std::string_view text, std::int32_t limit) const;
    // Every match with its groups as UTF-16 ranges.
    Result<std::vector<RangeMatch>, TimedOut> rangesWithin(std::u16string_view text, std::int32_t limit) const;

private:
    IcuRegex();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vorn
