#pragma once
// The signature of a bundle folder: its signed manifest (every file's and link's SHA-256, the
// CodeSignature folder excepted) and the manifest's Ed25519 signature. The release tool signs; the
// installer verifies, strictly, under the maker's public key.
#include <string>
#include <vector>

#include "VornCore/Result.h"
#include "VornCore/update/BundleManifest.h"

namespace vorn::BundleSignature {

// The bundle's entries as they are on disk, the CodeSignature folder left out; refused for entries
// other than files, folders and links, and for anything in that folder but the manifest and its
// signature.
Result<std::vector<BundleManifest::Entry>, std::string> scan(const std::string& bundle);
// Writes CodeSignature/Manifest and CodeSignature/Signature.
Result<void, std::string> sign(const std::string& bundle, const std::string& privateKey);
// The reason the bundle fails: an unreadable or unsigned manifest, a signature that does not verify
// under `publicKey`, or a file missing, changed or not listed.
Result<void, std::string> verify(const std::string& bundle, const std::string& publicKey);

}  // namespace vorn::BundleSignature
