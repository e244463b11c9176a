#pragma once
// A compiled ICU regular expression over UTF-8 text. Build one per pattern once (a function-local
// static) and share it: matching takes no lock and keeps no state in the pattern.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class IcuRegex {
public:
    struct Match {
        std::vector<std::optional<std::string>> groups;  // [0] is the whole match; absent: did not take part
    };

    // The pattern must compile; these are constants of the program.
    explicit IcuRegex(std::string_view pattern);
    ~IcuRegex();
    IcuRegex(const IcuRegex&) = delete;
    IcuRegex& operator=(const IcuRegex&) = delete;

    bool contains(std::string_view text) const;
    std::vector<Match> all(std::string_view text) const;
    // The text with the first match removed.
    std::string removeFirst(std::string_view text) const;
    // The text with every match removed.
    std::string removeAll(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vorn
