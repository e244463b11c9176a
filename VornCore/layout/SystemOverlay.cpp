#include "VornCore/layout/SystemOverlay.h"

#include <set>
#include <string>

#include "VornCore/text/UnicodeText.h"

namespace vorn::SystemOverlay {

namespace {

const std::set<std::string, std::less<>>& systemBundles() {
    static const std::set<std::string, std::less<>> bundles{
        "com.apple.SystemSettings", "com.apple.systempreferences", "com.apple.SystemInformation",
        "com.apple.installer"};
    return bundles;
}

const std::set<std::string, std::less<>>& systemOwners() {
    static const std::set<std::string, std::less<>> owners{"system settings", "system preferences",
                                                           "system information"};
    return owners;
}

}  // namespace

bool matches(std::optional<std::string_view> title, std::optional<std::string_view> bundle) {
    if (bundle && systemBundles().contains(*bundle)) return true;
    if (!title) return false;
    const std::string t = UnicodeText::lower(*title);
    // Only a title that begins with "install" names an installer: one that merely contains the word
    // ("npm install" in a terminal) is an ordinary window and must tile.
    return t.find("about this mac") != std::string::npos || t.find("about my mac") != std::string::npos ||
           t.starts_with("force quit") || t.starts_with("install");
}

bool blocksMouseFocus(std::optional<std::string_view> owner, std::optional<std::string_view> title,
                      std::optional<std::string_view> bundle) {
    return matches(title, bundle) || (owner && systemOwners().contains(UnicodeText::lower(*owner)));
}

}  // namespace vorn::SystemOverlay
