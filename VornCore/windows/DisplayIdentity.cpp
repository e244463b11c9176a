#include "VornCore/windows/DisplayIdentity.h"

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

}  // namespace vorn::DisplayIdentity
