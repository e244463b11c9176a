#include "Platform/desk/CGSession.h"

#include "Platform/desk/DeskInternals.h"

namespace vorn {

std::optional<CFDictionary> CGSessionCopyCurrentDictionary() {
    auto desk = Desk::current();
    auto& in = desk->internals();
    std::lock_guard lock(in.mutex);
    CFDictionary d{{"kCGSSessionOnConsoleKey", true}, {"kCGSSessionUserIDKey", int64_t(501)}};
    if (in.locked) d["CGSSessionScreenIsLocked"] = true;
    return d;
}

}  // namespace vorn
