#pragma once
// The order of names in listings: case-insensitive, by the user's locale (ICU collation at
// secondary strength: letters before accents, case ignored), byte order between equal keys never
// used (equal names keep their places in a stable sort).
#include <string_view>

namespace vorn::NameOrder {

// <0, 0 or >0 as `a` sorts before, with or after `b`.
int compare(std::string_view a, std::string_view b);
inline bool less(std::string_view a, std::string_view b) { return compare(a, b) < 0; }

}  // namespace vorn::NameOrder
