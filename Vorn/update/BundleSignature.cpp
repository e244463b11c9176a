/*
 * Signs a bundle folder and checks such a signature, with both sides relying on the same walk of
 * the tree. Signing turns the scanned entries into manifest text, signs exactly that text and
 * stores the text and signature inside the bundle. Verifying goes the other way: the signature is
 * checked over the stored bytes first, and only then is the text parsed and compared with a fresh
 * scan. The scan leaves those two files out, so writing them does not change what a later scan
 * returns.
 */
#include "Vorn/update/BundleSignature.h"

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/files/TreeWalk.h"
#include "Platform/security/Ed25519.h"
#include "Platform/security/SHA256.h"

namespace vorn::BundleSignature {

using BundleManifest::Entry;

Result<std::vector<Entry>, std::string> scan(const std::string& bundle) {
    auto tree = TreeWalk::walk(bundle);
    if (!tree) return unexpected(tree.error());
    std::vector<Entry> out;
    const std::string skip = std::string(BundleManifest::folder);
    for (const auto& e : *tree) {
        // The signature's folder holds the manifest and its signature, nothing else: anything added
        // there after signing would otherwise ride along unchecked.
        if (e.path == skip && e.kind == TreeWalk::Entry::Kind::directory) continue;
        // The added slash makes this a test for paths inside the folder, so a sibling whose name
        // merely starts the same way is scanned normally. A file or link sitting at the folder's
        // own path is refused here, since only a directory passes the line above.
        if (e.path == skip || e.path.rfind(skip + "/", 0) == 0) {
            const bool own = e.path == BundleManifest::manifestName || e.path == BundleManifest::signatureName;
            if (own && e.kind == TreeWalk::Entry::Kind::file) continue;
            return unexpected(e.path + " is not in the signed manifest");
        }
        switch (e.kind) {
            // A directory yields no entry itself; what it contains arrives as further entries of
            // the same walk.
            case TreeWalk::Entry::Kind::directory: break;
            case TreeWalk::Entry::Kind::file: {
                auto digest = SHA256::ofFile(Paths::join(bundle, e.path));
                if (!digest) return unexpected(e.path + " cannot be read");
                out.push_back({Entry::Kind::file, *digest, e.path});
                break;
            }
            // A link is recorded by the hash of its target text, not of the file it points to, so
            // retargeting it changes the entry.
            case TreeWalk::Entry::Kind::link: out.push_back({Entry::Kind::link, SHA256::hex(e.linkTarget), e.path}); break;
            case TreeWalk::Entry::Kind::other: return unexpected(e.path + " is neither a file, a folder nor a link");
        }
    }
    return out;
}

Result<void, std::string> sign(const std::string& bundle, const std::string& privateKey) {
    auto entries = scan(bundle);
    if (!entries) return unexpected(entries.error());
    std::string manifest = BundleManifest::format(*entries);
    auto signature = Ed25519::sign(manifest, privateKey);
    if (!signature) return unexpected(std::string("the private key is not a 64-digit hex Ed25519 key"));
    // Reached only once signing has succeeded, so a bad key leaves the bundle untouched.
    Paths::makeDirectories(Paths::join(bundle, BundleManifest::folder));
    if (auto w = writeFileAtomically(Paths::join(bundle, BundleManifest::manifestName), manifest); !w) return unexpected(w.error());
    if (auto w = writeFileAtomically(Paths::join(bundle, BundleManifest::signatureName), *signature + "\n"); !w)
        return unexpected(w.error());
    return {};
}

Result<void, std::string> verify(const std::string& bundle, const std::string& publicKey) {
    auto manifest = readWholeFile(Paths::join(bundle, BundleManifest::manifestName), 64u << 20, FollowLinks::no);
    if (!manifest) return unexpected(std::string("the bundle has no signed manifest"));
    auto signature = readWholeFile(Paths::join(bundle, BundleManifest::signatureName), 4096, FollowLinks::no);
    if (!signature) return unexpected(std::string("the bundle's manifest carries no signature"));
    std::string sig = *signature;
    while (!sig.empty() && (sig.back() == '\n' || sig.back() == '\r' || sig.back() == ' ')) sig.pop_back();
    if (!Ed25519::verify(*manifest, sig, publicKey))
        return unexpected(std::string("the manifest's signature does not verify under the maker's key"));
    // Parsing waits for the signature check, so the parser sees only text signed with the matching
    // private key.
    auto listed = BundleManifest::parse(*manifest);
    if (!listed) return unexpected(std::string("the signed manifest is malformed"));
    auto found = scan(bundle);
    if (!found) return unexpected(found.error());
    if (auto difference = BundleManifest::difference(*listed, *found)) return unexpected(*difference);
    return {};
}

}  // namespace vorn::BundleSignature
