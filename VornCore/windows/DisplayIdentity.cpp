#include "VornCore/windows/DisplayIdentity.h"

#include <map>
#include <set>

namespace vorn::DisplayIdentity {

std::string key(const DisplayFacts& screen, int64_t ordinal) {
    std::string byOrdinal = "ordinal:" + std::to_string(ordinal);
    if (!screen.displayNumber) return byOrdinal;
    if (screen.serial != 0 && screen.serial != 0xFFFFFFFFu) {
        return "vms:" + std::to_string(screen.vendor) + ":" + std::to_string(screen.model) + ":" +
               std::to_string(screen.serial);
    }
    if (screen.uuid) return "uuid:" + *screen.uuid;
    if (!screen.localizedName.empty()) return "name:" + screen.localizedName;
    if (screen.builtin) return "builtin";
    return byOrdinal;
}

std::vector<std::string> keys(std::span<const DisplayFacts> screens) {
    std::vector<std::string> plain;
    plain.reserve(screens.size());
    for (size_t i = 0; i < screens.size(); ++i) plain.push_back(key(screens[i], static_cast<int64_t>(i)));

    // A suffixed key must not take the plain key of another screen (a monitor may well be named
    // "DELL:2"), so every plain key is reserved before any suffix is handed out.
    std::set<std::string> taken(plain.begin(), plain.end());
    std::set<std::string> seen;
    std::map<std::string, int> lastSuffix;
    std::vector<std::string> out;
    out.reserve(plain.size());
    for (const std::string& k : plain) {
        if (seen.insert(k).second) {
            out.push_back(k);
            continue;
        }
        int& n = lastSuffix.try_emplace(k, 1).first->second;
        std::string candidate;
        do {
            candidate = k + ":" + std::to_string(++n);
        } while (taken.count(candidate) != 0);
        taken.insert(candidate);
        out.push_back(std::move(candidate));
    }
    return out;
}

}  // namespace vorn::DisplayIdentity
