#pragma once
// Which desk action a `do` request may run, and under which name: any hot-key action by its name,
// ignoring case and surrounding blanks, except the ones kept to the hot key and the menu (quitting).
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::DoVerb {

const std::set<std::string>& excluded();

struct Resolution {
    enum class Kind { run, refused };
    Kind kind = Kind::refused;
    std::string name;                // run: the canonical action name
    std::string reason;              // refused
    std::vector<std::string> valid;  // refused: the names that may run, in code-point order
    bool operator==(const Resolution&) const = default;
};

Resolution resolve(std::string_view verb, const std::vector<std::string>& names);

// The refusal's reply text: the reason, " — valid: " and the valid names joined by spaces.
std::string refusalText(const Resolution& refused);

}  // namespace vorn::DoVerb
