/*
 * Builds the session dictionary afresh on each call; the lock key is left out, not false, while
 * unlocked.
 */
#include "Platform/desk/CGSession.h"

#include "Platform/desk/WindowSystem.h"

namespace vorn {

std::optional<CFDictionary> CGSessionCopyCurrentDictionary() {
    CFDictionary d{{"kCGSSessionOnConsoleKey", true}, {"kCGSSessionUserIDKey", int64_t(501)}};
    if (WindowSystem::current()->screenLocked()) d["CGSSessionScreenIsLocked"] = true;
    return d;
}

}  // namespace vorn
