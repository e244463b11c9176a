#pragma once
// What a write that was cut short leaves behind: writeFileAtomically writes to a temporary beside
// the file and renames it into place, so a program killed in between leaves the temporary for good.
#include <string>

namespace vorn {

// Removes the temporaries a write of `path` left behind when the program was killed during it (the
// regular files of this user named as writeFileAtomically names them, in `path`'s folder); answers
// how many went. Only for a start, before this program writes `path`.
int removeStaleTemporaries(const std::string& path);

}  // namespace vorn
