/*
 * Cuts names down for display by searching for separators, and tells rows with the same
 * application name apart by their titles.
 */
#include "VornCore/layout/RailName.h"

#include <array>
#include <map>

#include "VornCore/text/UnicodeText.h"

namespace vorn::RailName {

std::string shortName(std::string_view name) {
    static constexpr std::array<std::string_view, 8> separators{
        " \u2014 ", " \u2013 ", " - ", " | ", " \u00B7 ", ": ", " \u2014", " \u2013"};
    const std::string_view trimmed = UnicodeText::trimSpaces(name);
    std::string_view shortened = trimmed;
    // The order of the list decides, not the position in the text: "a: b - c" is cut at " - " and
    // gives "a: b".
    for (std::string_view sep : separators) {
        const auto at = trimmed.find(sep);
        if (at == std::string_view::npos) continue;
        const std::string_view head = UnicodeText::trimSpaces(trimmed.substr(0, at));
        if (head.empty()) continue;
        shortened = head;
        break;
    }
    return std::string(shortened.empty() ? name : shortened);
}

std::vector<std::string> rowNames(const std::vector<Row>& rows) {
    std::map<std::string, int> count;
    // Counting is finished before any name is chosen, so the first of two equal rows gets its
    // title as well.
    for (const auto& row : rows) ++count[row.app];
    std::vector<std::string> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        const std::string_view title = UnicodeText::trimSpaces(row.title);
        out.push_back(count[row.app] > 1 && !title.empty() ? std::string(title) : row.app);
    }
    return out;
}

}  // namespace vorn::RailName
