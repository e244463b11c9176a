#pragma once
// UTF-8 checks and lossy decoding, used wherever the holder turns outside bytes into text.
#include <cstddef>
#include <string>
#include <string_view>

namespace quon {

// The Unicode replacement character U+FFFD as UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// One step of UTF-8 decoding at `pos`: the number of bytes taken and whether they form a well-formed
// character. An ill-formed step covers exactly one maximal subpart (at least one byte), so that a
// decoder replacing each ill-formed step by U+FFFD follows the Unicode Standard's recommendation.
struct Utf8Step {
    std::size_t length;
    bool valid;
};
Utf8Step utf8_step(std::string_view bytes, std::size_t pos);

// True when `bytes` is well-formed UTF-8 throughout.
bool is_valid_utf8(std::string_view bytes);

// `bytes` decoded as UTF-8, each maximal ill-formed subpart replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace quon
