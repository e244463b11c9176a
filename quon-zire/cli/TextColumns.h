#pragma once
// Columns of the verbs' text listings.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quon {

// `text` followed by spaces up to `width` Unicode scalar values; longer text is kept whole.
std::string pad_right(std::string_view text, std::size_t width);

// The string elements of a JSON array joined with single spaces (other elements are passed over);
// the empty text for anything but an array.
std::string joined_text_words(const nlohmann::json& words);

// `text` fit for a terminal: control characters (C0, DEL and C1) are written as "\xHH", so that a
// prompt or a command holding escape sequences is shown, not obeyed, by the user's terminal.
std::string terminal_safe(std::string_view text);

// The value as compact JSON text ("null" for null, a string keeps its quotes).
std::string compact_json(const nlohmann::json& value);

}  // namespace quon
