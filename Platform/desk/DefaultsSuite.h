#pragma once
// Another domain's user defaults (NSUserDefaults(suiteName:)), as a dictionary of its keys. The
// desk serves the Dock's domain, "com.apple.dock" ("orientation", "autohide", "tilesize"); any other
// suite cannot be opened.
#include <optional>
#include <string>

#include "Platform/desk/CFValue.h"

namespace vorn {

std::optional<CFDictionary> copyDefaultsSuite(const std::string& suiteName);

}  // namespace vorn
