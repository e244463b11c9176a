#include "Vorn/desk/TileProfileStore.h"

#include <algorithm>
#include <atomic>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Vorn/base/Log.h"
#include "VornCore/desk/TileProfileCoding.h"
#include "VornCore/desk/TileProfileName.h"

namespace vorn::TileProfileStore {

namespace {
std::atomic<bool> failing{false};
}

std::string dir() { return Paths::join(Paths::home(), ".config/vorn/layouts"); }

std::string fileFor(const std::string& name, const std::string& folder) {
    return Paths::join(folder, tileProfileFileStem(name) + ".json");
}

std::vector<std::string> list(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& entry : FileSystem::list(folder)) {
        // The extension is what follows the last dot, when something comes before it.
        size_t dot = entry.rfind('.');
        if (dot == std::string::npos || dot == 0 || entry.substr(dot + 1) != "json") continue;
        // A file whose name no profile could be saved under (a line break, an escape) is not offered:
        // it would bend the list and the menu, and could not be recalled.
        auto name = TileProfileName::checked(entry.substr(0, dot));
        if (!name || *name != entry.substr(0, dot)) continue;
        names.push_back(*name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

Result<void, std::string> save(const TileProfile& profile, const std::string& folder) {
    Paths::makeDirectories(folder);
    auto text = tileProfileFileText(profile);
    Result<void, std::string> outcome;
    if (!text) outcome = unexpected(text.error());
    else outcome = writeFileAtomically(fileFor(profile.name, folder), *text);
    if (!outcome) {
        if (!failing.exchange(true)) Log::warn("profile: not saved (" + outcome.error() + ")");
        return outcome;
    }
    failing = false;
    return {};
}

std::optional<TileProfile> read(const std::string& name, const std::string& folder) {
    auto text = readWholeFile(fileFor(name, folder));
    if (!text) return std::nullopt;
    auto profile = parseTileProfileFile(*text);
    if (!profile) return std::nullopt;
    return std::move(*profile);
}

bool remove(const std::string& name, const std::string& folder) {
    return FileSystem::remove(fileFor(name, folder));
}

}  // namespace vorn::TileProfileStore
