#pragma once
// Which paths of an update archive are safe to unpack: no absolute names, no ".." steps, and no link
// whose target leaves the unpacked tree.
#include <optional>
#include <string>

namespace vorn::ArchivePaths {

// Whether an archive entry's name stays inside the folder it is unpacked into.
bool safeEntry(const std::string& name);
// Whether a link at `linkPath` (relative to the tree's root) pointing at `target` stays inside the tree.
bool linkStaysInside(const std::string& linkPath, const std::string& target);

}  // namespace vorn::ArchivePaths
