#pragma once
// The script that swaps an installed bundle for a verified new one once the running program has
// gone. Every value reaches it as a positional argument, never inside its text:
//   sh swap.sh <pid> <bundle> <new bundle> <download folder> [<wait limit in 0.2 s steps>]
// It waits for the pid to go (at most the limit, 600 steps = 120 s by default, then stops without
// swapping), moves the old bundle aside, copies the new one in (moving the old one back when the
// copy fails), starts the bundle's bin/vorn in a session of its own and removes the download folder.
#include <string>

namespace vorn::SwapScript {

std::string text();
// The default wait limit, in 0.2 s polls.
inline constexpr int waitPolls = 600;
// Whether an archive's top-level entry may be taken as the new bundle: letters, digits, blanks,
// ".", "_" and "-" ending in ".app".
bool isBundleName(const std::string& name);

}  // namespace vorn::SwapScript
