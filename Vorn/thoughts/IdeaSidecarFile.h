#pragma once
// The sidecar file (~/Library/Application Support/Vorn/thoughts.json for the store). Reading never
// fails; a file that is there but cannot be read or decoded is moved aside to "<path>.bad" (or the
// next free name after it) so that the next save does not erase what it held.
#include <string>

#include "VornCore/ideas/IdeaSidecar.h"

namespace vorn::IdeaSidecarFile {

IdeaSidecar load(const std::string& path);
// Writes atomically, creating the folder; a failure is logged and leaves the old file in place.
void save(const IdeaSidecar& sidecar, const std::string& path);

}  // namespace vorn::IdeaSidecarFile
