/*
 * Keeps the folder of saved pastes from growing without end: one sweep runs at once and the loop
 * repeats it, each sweep deleting what PasteCache judges expired.
 */
#include "Vorn/agenttile/PasteFolder.h"

#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Vorn/base/Log.h"

namespace vorn::PasteFolder {
namespace {

void pruneAndLog() {
    const std::int64_t removed = prune(path(), PasteCache::keep, std::chrono::system_clock::now());
    if (removed > 0) Log::info("pastes: removed " + std::to_string(removed) + " older than 7 days");
}

}  // namespace

std::string path() {
    const std::string dir = Paths::join(Paths::caches(), "pastes");
    Paths::makeDirectories(dir);
    return dir;
}

std::int64_t prune(const std::string& dir, std::chrono::seconds keep, std::chrono::system_clock::time_point now) {
    std::int64_t removed = 0;
    for (const std::string& name : FileSystem::list(dir)) {
        const std::string file = Paths::join(dir, name);
        const auto facts = FileSystem::attributes(file);
        // An entry whose attributes can't be read is skipped; the rest are judged by name, file
        // type and age.
        if (!facts || !PasteCache::expired(name, facts->regular, facts->modified, now, keep)) continue;
        // Only deletions that succeed count, and a file that stays is tried again in the next
        // sweep.
        if (FileSystem::remove(file)) ++removed;
    }
    return removed;
}

void startPruning(RunLoop& loop) {
    pruneAndLog();
    loop.every(pruneIntervalSeconds, pruneAndLog);
}

}  // namespace vorn::PasteFolder
