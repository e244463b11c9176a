#pragma once
// The window server's window list read into plain entries for the desk's rules: any thread.
#include <optional>
#include <vector>

#include "Platform/desk/WindowList.h"
#include "VornCore/windows/ListedWindow.h"

namespace vorn {

// The list for `option`, front to back; absent when the window server refuses it. Fields that are
// missing or of another type are left absent (bounds missing a key are absent as a whole).
std::optional<std::vector<ListedWindow>> listedWindows(CGWindowListOption option);

}  // namespace vorn
