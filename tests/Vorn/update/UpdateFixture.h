#pragma once
// Update bundles for the installer's tests: a bundle folder laid out as an install (bin/vorn a real
// program of this machine, Info.json, a helper link), signed with a key pair of the test's own, and
// zipped with the system's zip.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/security/Ed25519.h"
#include "Platform/security/SHA256.h"
#include "Vorn/update/BundleSignature.h"
#include "support/TestSupport.h"

namespace vorn::test {

struct UpdateBundle {
    Ed25519::KeyPair key = Ed25519::generate();

    // `<parent>/<name>` laid out as an install of `version`.
    static void layOut(const std::string& bundle, const std::string& version,
                       const std::string& identifier = "com.telvane.vorn") {
        Paths::makeDirectories(Paths::join(bundle, "bin"));
        Paths::makeDirectories(Paths::join(bundle, "Helpers"));
        std::filesystem::copy_file("/bin/true", Paths::join(bundle, "bin/vorn"),
                                   std::filesystem::copy_options::overwrite_existing);
        ::chmod(Paths::join(bundle, "bin/vorn").c_str(), 0755);
        (void)writeFileAtomically(Paths::join(bundle, "Info.json"),
                                  R"({"CFBundleIdentifier":")" + identifier + R"(","CFBundleShortVersionString":")" + version + "\"}");
        (void)writeFileAtomically(Paths::join(bundle, "Helpers/kesp"), "#!/bin/sh\necho '{}'\n");
        std::error_code ec;
        std::filesystem::create_symlink("../bin/vorn", Paths::join(bundle, "Helpers/vorn-app"), ec);
    }

    // Zips everything in `folder` into `zip` (links kept as links).
    static bool zipFolder(const std::string& folder, const std::string& zip) {
        ProcessSpec spec;
        spec.argv = {"/usr/bin/zip", "-qry", zip, "."};
        spec.workingDirectory = folder;
        return ChildProcess::runSync(spec).succeeded();
    }

    // A signed Vorn.app of `version` in a fresh staging folder, zipped into `zip`; `tamper` runs
    // after signing and before zipping.
    bool make(const std::string& staging, const std::string& zip, const std::string& version,
              const std::function<void(const std::string& app)>& tamper = nullptr) {
        std::string app = Paths::join(staging, "Vorn.app");
        layOut(app, version);
        if (!BundleSignature::sign(app, key.privateKey)) return false;
        if (tamper) tamper(app);
        return zipFolder(staging, zip);
    }
};

}  // namespace vorn::test
