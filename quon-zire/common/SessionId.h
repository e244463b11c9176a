#pragma once
// Session identifiers: the stem of every file of a session.
#include <string_view>

namespace quon {

inline constexpr std::size_t kMaxSessionIdLength = 16;

// True for 1 to 16 ASCII hexadecimal digits of either case. Only such an identifier is ever used to
// build a path, so an identifier can never name a file outside the sessions directory.
bool is_session_id(std::string_view id);

}  // namespace quon
