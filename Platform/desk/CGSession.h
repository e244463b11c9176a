#pragma once
// The window server's login session as Core Graphics reports it.
#include <optional>

#include "Platform/desk/CFValue.h"

namespace vorn {

// The session dictionary; "CGSSessionScreenIsLocked" is present while the screen is locked.
std::optional<CFDictionary> CGSessionCopyCurrentDictionary();

}  // namespace vorn
