#include "VornCore/update/InstallFailure.h"

namespace vorn {

namespace {

// The first 16 characters (digests are ASCII; anything else is cut at a byte, which is harmless for
// a message that only shows it).
std::string first16(const std::string& text) { return text.substr(0, 16); }

}  // namespace

std::string InstallFailure::message() const {
    switch (kind) {
        case Kind::download: return "Download failed \u2014 " + reason;
        case Kind::checksum:
            return "Checksum mismatch. Expected " + first16(expected) + "\u2026, got " + first16(got) +
                   "\u2026. The download was not what the feed promised, so nothing was installed.";
        case Kind::unpack: return "Could not unpack the download \u2014 " + reason + ". Nothing was installed.";
        case Kind::signature: return "Signature check failed \u2014 " + reason + ". Nothing was installed.";
        case Kind::gatekeeper: return "Gatekeeper rejected the download \u2014 " + reason + ". Nothing was installed.";
        case Kind::notWritable:
            return reason + " is not writable without an administrator. Download from " + host +
                   " and replace the app by hand.";
    }
    return reason;
}

}  // namespace vorn
