#pragma once
// Shortens an application or window name for the side rail: "Inbox — Mail" becomes "Inbox".
#include <string>
#include <string_view>
#include <vector>

namespace vorn::RailName {

// The trimmed text before the first of " — ", " – ", " - ", " | ", " · ", ": ", " —", " –" (tried in
// that order) that has text before it; the trimmed name when none has; `name` unchanged when that is
// empty.
std::string shortName(std::string_view name);

// The words of rows listed together, from each window's application name and title: the
// application's name, but a window's own title where two or more rows share that name (two xterms
// read by their titles, not "XTerm" twice) and the title says anything.
struct Row {
    std::string app;
    std::string title;
};
std::vector<std::string> rowNames(const std::vector<Row>& rows);

}  // namespace vorn::RailName
