// The installer's checks of a downloaded archive, each only after the one before passed: unpacking
// (unsafe entries and escaping links refused), the bundle's signature under the maker's key, its
// assessment (identifier, offered and newer version, a program for this machine) and its ticket.
#include <fmt/format.h>

#include <algorithm>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Platform/files/TreeWalk.h"
#include "Vorn/base/Log.h"
#include "Vorn/update/BundleSignature.h"
#include "Vorn/update/SelfInstaller.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/update/ArchivePaths.h"
#include "VornCore/update/BundleAssessment.h"
#include "VornCore/update/BundleManifest.h"
#include "VornCore/update/InstallFailure.h"
#include "VornCore/update/SwapScript.h"

namespace vorn {

namespace {

// Absolute paths, so the tools do not depend on the PATH the application was started with.
constexpr const char* kUnzip = "/usr/bin/unzip";
constexpr const char* kXcrun = "/usr/bin/xcrun";

std::string trimmed(const std::string& text) { return std::string(UnicodeText::trimWhite(text)); }

std::string message(InstallFailure failure) { return failure.message(); }

}  // namespace

// Works in a fixed order: list the names, extract, inspect the links, pick the bundle. Any failure
// on the way ends it with a message, and success gives the path of the bundle folder inside
// `into`.
Result<std::string, std::string> SelfInstaller::unpack(const std::string& zip, const std::string& into) {
    Paths::makeDirectories(into, 0700);
    // The names first: an absolute name or a ".." step would write outside the folder.
    ToolRun names = run(kUnzip, {"-Z1", zip});
    if (names.code != 0) return unexpected(message(InstallFailure::unpack(names.out)));
    size_t at = 0;
    // Walks the listing line by line, with or without a final newline. For "a\nb" the first pass
    // takes "a" and moves to 2; the second finds no newline, takes "b" up to 3 and moves to 4,
    // which ends the loop.
    while (at < names.out.size()) {
        size_t end = names.out.find('\n', at);
        if (end == std::string::npos) end = names.out.size();
        std::string name = names.out.substr(at, end - at);
        at = end + 1;
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (name.empty()) continue;
        if (!ArchivePaths::safeEntry(name))
            return unexpected(message(InstallFailure::unpack("the archive entry \"" + name + "\" leaves the folder")));
    }
    // The -o flag overwrites without asking; a prompt would have nobody to answer it.
    ToolRun unpacked = run(kUnzip, {"-q", "-o", zip, "-d", into});
    if (unpacked.code != 0) return unexpected(message(InstallFailure::unpack(unpacked.out)));
    // Links are judged after extraction because the listing gives only names, not the targets they
    // point to.
    auto tree = TreeWalk::walk(into);
    if (!tree) return unexpected(message(InstallFailure::unpack(tree.error())));
    for (const auto& e : *tree)
        if (e.kind == TreeWalk::Entry::Kind::link && !ArchivePaths::linkStaysInside(e.path, e.linkTarget))
            return unexpected(message(InstallFailure::unpack("the link \"" + e.path + "\" points outside the archive")));
    // The first top-level bundle in name order; its name also reaches the swap, so only plain names.
    std::vector<std::string> top = FileSystem::list(into);
    // A directory listing has no promised order; sorting makes the choice the same on every run.
    std::sort(top.begin(), top.end());
    for (const auto& name : top) {
        std::string path = Paths::join(into, name);
        if (SwapScript::isBundleName(name) && Paths::isDirectory(path)) return path;
    }
    return unexpected(message(InstallFailure::unpack("no .app inside the archive")));
}

Result<void, std::string> SelfInstaller::assess(const std::string& app, const std::string& feedVersion) {
    auto info = readWholeFile(Paths::join(app, "Info.json"), 1u << 20, FollowLinks::no);
    // An Info.json that cannot be read becomes a default Info and goes through the same refusal
    // check, so it needs no error path of its own.
    BundleAssessment::Info bundle = info ? BundleAssessment::readInfo(*info) : BundleAssessment::Info{};
    if (auto refused = BundleAssessment::refusal(bundle, settings_.bundleIdentifier, settings_.runningVersion, feedVersion))
        return unexpected(message(InstallFailure::gatekeeper(*refused)));
    std::string program = Paths::join(app, "bin/vorn");
    std::string header;
    // Only the first 64 bytes are read, enough for the machine check below. For a missing file, a
    // link or anything but a regular file the header stays empty.
    if (auto file = ReadOnlyFile::at(program, FollowLinks::no); file && file->isRegular()) file->readAt(0, 64, header);
    if (!Paths::isExecutableFile(program) || !BundleAssessment::isProgramFor(header, BundleAssessment::thisMachine()))
        return unexpected(message(InstallFailure::gatekeeper("bin/vorn is not a program for this machine")));
    return {};
}

Result<void, std::string> SelfInstaller::ticket(const std::string& app) {
    // Asking for the tool first separates "no stapler here" from "stapler rejects the bundle". The
    // 127 that run gives when xcrun itself cannot start also counts as the former.
    ToolRun find = run(kXcrun, {"--find", "stapler"});
    if (find.code == 0) {
        ToolRun validate = run(kXcrun, {"stapler", "validate", app});
        if (validate.code == 0) return {};
        return unexpected(message(InstallFailure::gatekeeper("notarization ticket not stapled: " + trimmed(validate.out))));
    }
    // Without the developer tools the signed manifest stands for the stapled ticket.
    auto size = FileSystem::size(Paths::join(app, BundleManifest::manifestName));
    if (size && *size > 0) {
        Log::info(fmt::format("update: stapler unavailable here (xcrun --find exit {}); ticket file present ({} bytes) "
                              "\u2014 staple accepted",
                              find.code, *size));
        return {};
    }
    return unexpected(message(InstallFailure::gatekeeper(
        "notarization ticket not stapled (no ticket file in the bundle; no developer tools here to ask stapler)")));
}

// Runs off the main thread and stops at the first check that fails, returning its message. On
// success it returns the bundle path that installAndRelaunch takes.
Result<std::string, std::string> SelfInstaller::verify(const std::string& zip) {
    std::string feedVersion;
    {
        // Held for the lookup only, so a download starting meanwhile does not wait for the unzip
        // runs. A path that was never offered leaves the version empty, and assess receives it
        // that way.
        std::lock_guard lock(mutex_);
        auto it = offered_.find(zip);
        if (it != offered_.end()) feedVersion = it->second;
    }
    // The layout matters to installAndRelaunch, which goes two parents up from the bundle to find
    // the download folder: D/unpacked/X.app leads back to D.
    auto app = unpack(zip, Paths::join(Paths::parent(zip), "unpacked"));
    if (!app) return app;
    if (settings_.signingKey.empty())
        return unexpected(message(InstallFailure::signature("this build carries no maker's key to check against")));
    // Comes before assess, so Info.json and the program's header are read only after the files on
    // disk have matched the signed manifest.
    if (auto signature = BundleSignature::verify(*app, settings_.signingKey); !signature)
        return unexpected(message(InstallFailure::signature(signature.error())));
    if (auto assessed = assess(*app, feedVersion); !assessed) return unexpected(assessed.error());
    if (auto ticketed = ticket(*app); !ticketed) return unexpected(ticketed.error());
    return *app;
}

}  // namespace vorn
