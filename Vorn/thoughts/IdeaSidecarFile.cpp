/*
 * Loads and saves the sidecar as one whole file and turns failures into log lines, so callers have
 * no error to handle.
 */
#include "Vorn/thoughts/IdeaSidecarFile.h"

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Vorn/base/Log.h"

namespace vorn::IdeaSidecarFile {

IdeaSidecar load(const std::string& path) {
    auto bytes = ReadOnlyFile::readRegular(path);
    if (!bytes && bytes.error().kind == FileReadError::Kind::missing) return {};
    if (bytes)
        if (auto sidecar = IdeaSidecar::decode(*bytes)) return std::move(*sidecar);
    // Reached by a failed read as well as by bytes that do not decode; a missing file has already
    // returned above, without a warning.
    const std::string aside = FileSystem::unusedName(path + ".bad");
    if (auto moved = FileSystem::move(path, aside))
        Log::warn("thoughts: " + path + " could not be read; kept it as " + aside + " and started empty");
    else
        Log::warn("thoughts: " + path + " could not be read, nor moved aside: " + moved.error());
    return {};
}

void save(const IdeaSidecar& sidecar, const std::string& path) {
    auto written = writeFileAtomically(path, sidecar.encode(), {.createParents = 0755});
    if (!written) Log::warn("thoughts: could not save " + path + ": " + written.error());
}

}  // namespace vorn::IdeaSidecarFile
