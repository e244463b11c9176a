#pragma once
// The desk state file's text: compact, keys sorted, optional members left out, the embedded profile's
// `savedAt` as seconds since 2001. Reading is strict: a missing required member, a wrong type or a
// window id out of range fails the whole file; unknown members are ignored.
#include <string>
#include <string_view>

#include "VornCore/Result.h"
#include "VornCore/desk/PersistedState.h"

namespace vorn {

// Fails (writes nothing) when a number is not finite.
Result<std::string, std::string> encodePersistedState(const PersistedState& state);
Result<PersistedState, std::string> decodePersistedState(std::string_view text);

}  // namespace vorn
