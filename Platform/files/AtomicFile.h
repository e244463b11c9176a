#pragma once
// Reading whole files, and writing files that must never be seen half-written: the bytes go to a
// temporary name in the same folder, are flushed, and the temporary is renamed over the target.
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "Platform/files/ReadOnlyFile.h"
#include "VornCore/Result.h"

namespace vorn {

struct AtomicWriteOptions {
    mode_t mode = 0644;
    // Keep the mode of the file being replaced, when there is one.
    bool keepExistingMode = false;
    // Create missing parent folders with this mode (0 = do not create them).
    mode_t createParents = 0;
};

// On failure the refusal names the path and the reason; the target is untouched.
Result<void, std::string> writeFileAtomically(const std::string& path, std::string_view bytes,
                                              const AtomicWriteOptions& options = {});

// The whole of a regular file of at most `cap` bytes, or the reason it could not be read; the file is
// opened without blocking, so a FIFO or a device in its place is refused at once.
Result<std::string, std::string> readWholeFile(const std::string& path, std::uint64_t cap = ReadOnlyFile::defaultCap,
                                               FollowLinks links = FollowLinks::yes);

}  // namespace vorn
