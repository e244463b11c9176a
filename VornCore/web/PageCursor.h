#pragma once
// The pointer shape a page asks for, as a CSS cursor keyword, in the kit's cursor names: a link's
// "pointer" is the pointing hand, "text" the I-beam, and so on; a shape the kit has no cursor for
// (and "auto", "default", "none") is the arrow.
#include <string>

namespace vorn::PageCursor {

std::string named(const std::string& cssKeyword);

}  // namespace vorn::PageCursor
