/*
 * Checks session identifiers character by character against fixed ASCII sets and length limits,
 * refusing the empty string in each case.
 */
#include "VornCore/agents/SessionIds.h"

namespace vorn::SessionIds {

namespace {
// Spelled out as ranges, so the answer does not change with the C locale and bytes of non-ASCII
// characters are refused.
bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
}  // namespace

bool isHolderId(std::string_view id) {
    if (id.empty() || id.size() > 16) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

bool isShortHolderId(std::string_view id) {
    if (id.size() != 8) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool isAgentSessionId(std::string_view id) {
    if (id.empty() || id.size() > 128 || !isAlnum(id.front())) return false;
    for (char c : id)
        if (!isAlnum(c) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

}  // namespace vorn::SessionIds
