#pragma once
// The holder's one JSON text writer. Every JSON text the holder sends or prints goes through it, so
// that all of them share one layout: compact, object keys in ascending byte order, fixed string
// escapes, integers apart from doubles, doubles in shortest round-trip form, non-finite numbers as null.
#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quon-zera/Result.h"

namespace quon {

// The deepest nesting of arrays and objects that the holder writes or reads.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Appends the compact text of `value` to `out`:
// - no white space; object members in ascending byte order of their keys (the order the holder's
//   JSON value keeps them in);
// - strings quoted, `"` and `\` escaped with a backslash, U+0008/09/0A/0C/0D as \b \t \n \f \r, the
//   other characters below U+0020 as \u00xx (lower-case hex), everything else as UTF-8; bytes that
//   are not well-formed UTF-8 become U+FFFD, one per maximal ill-formed subpart;
// - integers in plain decimal, doubles as write_json_double lays them out, non-finite doubles as null.
// Fails, leaving `out` as it was, for values that JSON cannot express (binary or discarded values)
// and for nesting deeper than kMaxJsonDepth.
Result<void, std::string> write_json(const nlohmann::json& value, std::string& out);

// Appends the shortest decimal text that reads back to `value`, laid out as Ryu prints it: a whole
// value keeps a zero fraction (2.0, 1000000000000000.0), magnitudes from 1e16 up and below 1e-5 take
// an exponent (1e16, 1.5e-7), everything else is plain (0.001234). Non-finite values give null.
void write_json_double(double value, std::string& out);

}  // namespace quon
