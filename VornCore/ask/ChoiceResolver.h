#pragma once
// The user's answer to an offered choice: an ordinal, yes or no, a title (whole, or a part of four or
// more characters found in exactly one title), or cancel. Pure.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::ChoiceResolver {

struct Answer {
    enum class Case { pick, cancel };
    Case kind = Case::cancel;
    int position = 0;  // pick, from 0

    static Answer pick(int p) { return {Case::pick, p}; }
    static Answer cancel() { return {Case::cancel, 0}; }
    // "pick(<n>)" or "cancel".
    std::string describe() const;
    bool operator==(const Answer&) const = default;
};

std::optional<Answer> resolve(std::string_view answer, const std::vector<std::string>& values,
                              const std::vector<std::string>& titles);

}  // namespace vorn::ChoiceResolver
