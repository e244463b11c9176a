#pragma once
// The signed manifest of a bundle ("CodeSignature/Manifest"): one line per file and symbolic link of
// the bundle (the CodeSignature folder itself excepted), sorted by path:
//   file <sha-256 of the contents> <relative path>
//   link <sha-256 of the link's target text> <relative path>
// The Ed25519 signature over the manifest's bytes sits beside it ("CodeSignature/Signature", 128 hex
// digits). Verification is strict: a listed entry missing or changed, or an entry not listed, fails.
#include <optional>
#include <string>
#include <vector>

namespace vorn::BundleManifest {

struct Entry {
    enum class Kind { file, link };
    Kind kind = Kind::file;
    std::string digest;  // 64 lower-case hex digits
    std::string path;    // relative, "/"-separated
    bool operator==(const Entry&) const = default;
};

inline constexpr const char* folder = "CodeSignature";
inline constexpr const char* manifestName = "CodeSignature/Manifest";
inline constexpr const char* signatureName = "CodeSignature/Signature";

// The manifest text of the entries (sorted by path); entries whose path holds a line break or is
// empty are left out, so that they fail verification as unlisted.
std::string format(std::vector<Entry> entries);
// None when a line is malformed or a path repeats.
std::optional<std::vector<Entry>> parse(const std::string& text);
// The first difference between the signed entries and those found in the bundle, as a reason
// ("<path> was changed", "<path> is missing", "<path> is not in the signed manifest"); none when
// they agree.
std::optional<std::string> difference(const std::vector<Entry>& listed, const std::vector<Entry>& found);

}  // namespace vorn::BundleManifest
