// vorn-sign: the release tool for update bundles.
//   vorn-sign keygen                      a new Ed25519 key pair: "private <hex>" and "public <hex>"
//   vorn-sign sign <bundle> <key file>    writes the bundle's CodeSignature (the key file holds the
//                                         private key's hex digits)
//   vorn-sign verify <bundle> <public>    checks a signed bundle as the installer does
//   vorn-sign digest <archive>            the archive's SHA-256, for the feed's "sha256"
// The archive itself is made with zip: (cd <folder> && zip -qry Vorn.zip Vorn.app).
#include <cstdio>
#include <string>

#include "Platform/files/AtomicFile.h"
#include "Platform/security/Ed25519.h"
#include "Platform/security/SHA256.h"
#include "Vorn/update/BundleSignature.h"
#include "VornCore/text/UnicodeText.h"

using namespace vorn;

namespace {

int usage() {
    std::fputs("usage: vorn-sign keygen | sign <bundle> <key file> | verify <bundle> <public key> | digest <archive>\n",
               stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string verb = argv[1];
    if (verb == "keygen" && argc == 2) {
        auto pair = Ed25519::generate();
        std::printf("private %s\npublic %s\n", pair.privateKey.c_str(), pair.publicKey.c_str());
        return 0;
    }
    if (verb == "sign" && argc == 4) {
        auto key = readWholeFile(argv[3], 4096);
        if (!key) {
            std::fprintf(stderr, "vorn-sign: %s\n", key.error().c_str());
            return 1;
        }
        auto signedBundle = BundleSignature::sign(argv[2], std::string(UnicodeText::trimWhite(*key)));
        if (!signedBundle) {
            std::fprintf(stderr, "vorn-sign: %s\n", signedBundle.error().c_str());
            return 1;
        }
        return 0;
    }
    if (verb == "verify" && argc == 4) {
        auto checked = BundleSignature::verify(argv[2], argv[3]);
        if (!checked) {
            std::fprintf(stderr, "vorn-sign: %s\n", checked.error().c_str());
            return 1;
        }
        std::puts("ok");
        return 0;
    }
    if (verb == "digest" && argc == 3) {
        auto digest = SHA256::ofFile(argv[2]);
        if (!digest) {
            std::fprintf(stderr, "vorn-sign: cannot read %s\n", argv[2]);
            return 1;
        }
        std::puts(digest->c_str());
        return 0;
    }
    return usage();
}
